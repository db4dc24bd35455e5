#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "files/codecs/byte_source.h"

namespace bw {

// Passes a source's bytes on unchanged and describes the System Exclusive messages among them, as
// the dump walk steps through them: 8 header bytes after each F7h, the byte before an F7h taken as
// the checksum, real-time bytes (F8h..FFh) set aside. It reports only; whether a file loads stays
// the reader's verdict. Counts cover exactly the bytes read through it.
class DumpSurvey final : public ByteSource {
  public:
    // `source` must outlive the survey.
    explicit DumpSurvey(ByteSource& source) : source_(source) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;

    std::size_t bytesRead() const { return bytesRead_; }
    bool systemExclusive() const { return systemExclusive_; }
    // Messages begun (header bytes read), and those read to their F7h.
    std::size_t messages() const { return messages_; }
    std::size_t completeMessages() const { return complete_; }
    std::size_t wrongChecksums() const { return wrongChecksums_; }
    std::size_t realTimeBytes() const { return realTime_; }
    // The header bytes seen at each place, in rising order.
    std::vector<std::uint8_t> devices() const { return List(devices_); }
    std::vector<std::uint8_t> models() const { return List(models_); }
    std::vector<std::uint8_t> commands() const { return List(commands_); }
    // The first message's address as a1 * 16384 + a2 * 128 + a3, once its header is read.
    std::optional<std::uint32_t> firstAddress() const { return firstAddress_; }
    // The number (from 1) of the first message whose address does not follow on from the one
    // before it and its data bytes; 0 when every address follows on.
    std::size_t firstAddressJump() const { return firstJump_; }

  private:
    static std::vector<std::uint8_t> List(const std::bitset<256>& seen);
    void observe(std::uint8_t byte);

    ByteSource& source_;
    std::size_t bytesRead_ = 0;
    bool systemExclusive_ = false;
    std::size_t messages_ = 0;
    std::size_t complete_ = 0;
    std::size_t wrongChecksums_ = 0;
    std::size_t realTime_ = 0;
    std::bitset<256> devices_;
    std::bitset<256> models_;
    std::bitset<256> commands_;
    std::optional<std::uint32_t> firstAddress_;
    std::size_t firstJump_ = 0;

    int headerPlace_ = 0;  // header bytes of the current message seen; 8 once in its data
    std::uint32_t address_ = 0;
    unsigned sum_ = 0;  // address and data bytes so far, the checksum included
    std::size_t dataBytes_ = 0;
    std::optional<std::uint32_t> nextAddress_;  // where the message after a complete one belongs
};

}  // namespace bw
