/*
 * Picks the device ID a written file carries and parses one given as text; both results stay
 * within 00h to kHighestDeviceId.
 */
#include "tool/device_id.h"

namespace bw {

namespace {

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

}  // namespace

std::uint8_t KeptDeviceId(std::span<const std::uint8_t> devices) {
    if (devices.size() == 1 && devices.front() <= kHighestDeviceId) return devices.front();
    return 0x00;
}

std::optional<std::uint8_t> ParseDeviceId(std::string_view text) {
    if (text.size() != 2) return std::nullopt;
    const std::optional<int> high = HexDigit(text[0]);
    const std::optional<int> low = HexDigit(text[1]);
    if (!high || !low) return std::nullopt;
    // "0f" gives 0 * 16 + 15 = 15 and passes; "10" gives 16, one too high, and is refused.
    const int value = *high * 16 + *low;
    if (value > kHighestDeviceId) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

}  // namespace bw
