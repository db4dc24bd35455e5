#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace bw {

inline constexpr std::uint8_t kHighestDeviceId = 0x0F;  // MIDI basic channel 16

// The device ID a written file keeps, from the device IDs of the D-50 data messages its set or
// patch was read from (DumpSurvey::devices(), each once): that one when all carried the same and
// it is 00h..0Fh, else 00h (also when none was seen, as for a raw file).
std::uint8_t KeptDeviceId(std::span<const std::uint8_t> devices);

// The value of --device-id: exactly two hex digits, either case, 00 to 0F; nullopt otherwise.
std::optional<std::uint8_t> ParseDeviceId(std::string_view text);

}  // namespace bw
