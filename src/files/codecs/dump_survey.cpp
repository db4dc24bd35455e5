#include "files/codecs/dump_survey.h"

#include "files/codecs/data_set.h"

namespace bw {

namespace {
constexpr std::uint8_t kFirstRealTime = 0xF8;
constexpr std::uint32_t kAddressSpace = 128 * 128 * 128;
}  // namespace

std::optional<std::size_t> DumpSurvey::read(std::span<std::uint8_t> buffer) {
    const auto got = source_.read(buffer);
    if (got) {
        for (std::size_t i = 0; i < *got && i < buffer.size(); ++i) observe(buffer[i]);
    }
    return got;
}

std::vector<std::uint8_t> DumpSurvey::List(const std::bitset<256>& seen) {
    std::vector<std::uint8_t> values;
    for (unsigned v = 0; v < 256; ++v) {
        if (seen[v]) values.push_back(static_cast<std::uint8_t>(v));
    }
    return values;
}

void DumpSurvey::observe(std::uint8_t byte) {
    ++bytesRead_;
    if (bytesRead_ == 1) {
        systemExclusive_ = byte == kSysExStart;
        if (!systemExclusive_) return;
        messages_ = 1;
        headerPlace_ = 1;
        return;
    }
    if (!systemExclusive_) return;
    if (byte >= kFirstRealTime) {
        ++realTime_;
        return;
    }
    if (headerPlace_ < kDataSetHeaderBytes) {
        if (headerPlace_ == 0) ++messages_;
        switch (headerPlace_) {
            case 2:
                devices_.set(byte);
                break;
            case 3:
                models_.set(byte);
                break;
            case 4:
                commands_.set(byte);
                break;
            default:
                break;
        }
        if (headerPlace_ >= 5) address_ = address_ * 128 + (byte & 0x7F);
        sum_ += headerPlace_ >= 5 ? byte : 0;
        if (++headerPlace_ == kDataSetHeaderBytes) {
            if (!firstAddress_) firstAddress_ = address_;
            if (nextAddress_ && *nextAddress_ != address_ && firstJump_ == 0) {
                firstJump_ = messages_;
            }
        }
        return;
    }
    if (byte != kSysExEnd) {
        sum_ += byte;
        ++dataBytes_;
        return;
    }
    // The byte before this F7h was the checksum, so the message carried one data byte less.
    ++complete_;
    if (sum_ % 128 != 0) ++wrongChecksums_;
    nextAddress_ = (address_ + (dataBytes_ > 0 ? dataBytes_ - 1 : 0)) % kAddressSpace;
    headerPlace_ = 0;
    address_ = 0;
    sum_ = 0;
    dataBytes_ = 0;
}

}  // namespace bw
