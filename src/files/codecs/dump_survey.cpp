/*
 * Forwards each read to the wrapped source, then runs the delivered bytes through a state machine
 * that only counts. observe() tracks the place in the current message and gathers its header, sum
 * and data count; endMessage() settles the tallies at the F7h. This state outlives a read, so a
 * message may straddle buffers.
 */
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

void DumpSurvey::endMessage() {
    inMessage_ = false;
    if (!data_) {
        // Bytes 1 and 3 say whose it is, as far as the message has them.
        if (place_ < 2 || header_[1] != kRolandId) {
            ++otherMaker_;
        } else if (place_ < 4 || header_[3] != kD50ModelId) {
            ++otherRoland_;
        } else {
            ++handshake_;
        }
        return;
    }
    if (place_ < kDataSetHeaderBytes) return;  // short of a header: the reader fails on it
    // The byte before this F7h was the checksum, so the message carried one data byte less.
    ++complete_;
    // The checksum brings a sound sum to a multiple of 128: address 03-60-00 and data 01h give
    // 100, plus checksum 28 makes 128.
    if (sum_ % 128 != 0) ++wrongChecksums_;
    nextAddress_ = (address_ + (dataBytes_ > 0 ? dataBytes_ - 1 : 0)) % kAddressSpace;
}

void DumpSurvey::observe(std::uint8_t byte) {
    ++bytesRead_;
    if (bytesRead_ == 1) {
        systemExclusive_ = byte == kSysExStart;
    } else if (!systemExclusive_) {
        return;
    }
    // Tested ahead of the framing, so a real-time byte inside a message moves neither place_ nor
    // the sum.
    if (byte >= kFirstRealTime) {
        ++realTime_;
        return;
    }
    if (!inMessage_) {
        if (byte != kSysExStart) return;  // the reader fails on it
        inMessage_ = true;
        place_ = 1;
        data_ = false;
        address_ = 0;
        sum_ = 0;
        dataBytes_ = 0;
        return;
    }
    if (byte == kSysExEnd) {
        endMessage();
        return;
    }
    if (place_ < kDataSetHeaderBytes) {
        header_[place_] = byte;
        ++place_;
        // Five bytes seen means the command at index 4 has just been stored; a message ending
        // sooner stays a non-data one.
        if (place_ == 5) data_ = IsD50DataMessage(header_[1], header_[3], header_[4]);
        if (place_ == kDataSetHeaderBytes && data_) {
            ++messages_;
            devices_.set(header_[2]);
            commands_.set(header_[4]);
            address_ = header_[5] * 16384u + header_[6] * 128u + header_[7];
            sum_ = static_cast<unsigned>(header_[5] + header_[6] + header_[7]);
            if (!firstAddress_) firstAddress_ = address_;
            // messages_ already includes this message, so the jump is numbered from 1; later jumps
            // leave it alone.
            if (nextAddress_ && *nextAddress_ != address_ && firstJump_ == 0) {
                firstJump_ = messages_;
            }
        }
        return;
    }
    ++place_;
    if (data_) {
        sum_ += byte;
        ++dataBytes_;
    }
}

}  // namespace bw
