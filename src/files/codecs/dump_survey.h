#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "files/codecs/byte_source.h"

namespace bw {

// Passes a source's bytes on unchanged and describes the System Exclusive messages among them, as
// the dump walk takes them: each from an F0h to the next F7h, the D-50's data messages with their
// header, data and checksum, every other message stepped over, real-time bytes (F8h..FFh) set
// aside. It reports only; whether a file loads stays the reader's verdict. Counts cover exactly
// the bytes read through it.
class DumpSurvey final : public ByteSource {
  public:
    // `source` must outlive the survey.
    explicit DumpSurvey(ByteSource& source) : source_(source) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;

    std::size_t bytesRead() const { return bytesRead_; }
    bool systemExclusive() const { return systemExclusive_; }
    // Data messages begun (their header read), and those read to their F7h.
    std::size_t messages() const { return messages_; }
    std::size_t completeMessages() const { return complete_; }
    std::size_t wrongChecksums() const { return wrongChecksums_; }
    std::size_t realTimeBytes() const { return realTime_; }
    // Messages stepped over, read to their F7h: the D-50's own that carry no data (its handshake
    // and requests), other Roland models', and those of other makers or universal ones.
    std::size_t handshakeMessages() const { return handshake_; }
    std::size_t otherRolandMessages() const { return otherRoland_; }
    std::size_t otherMakerMessages() const { return otherMaker_; }
    // The device IDs and command bytes of the data messages, in rising order.
    std::vector<std::uint8_t> devices() const { return List(devices_); }
    std::vector<std::uint8_t> commands() const { return List(commands_); }
    // Starts the device IDs afresh, for the next of several sets read through it.
    void forgetDevices() { devices_.reset(); }
    // The first data message's address as a1 * 16384 + a2 * 128 + a3, once its header is read.
    std::optional<std::uint32_t> firstAddress() const { return firstAddress_; }
    // The number (from 1) of the first data message whose address does not follow on from the
    // one before it and its data bytes; 0 when every address follows on.
    std::size_t firstAddressJump() const { return firstJump_; }

  private:
    static std::vector<std::uint8_t> List(const std::bitset<256>& seen);
    void observe(std::uint8_t byte);
    void endMessage();

    ByteSource& source_;
    std::size_t bytesRead_ = 0;
    bool systemExclusive_ = false;
    std::size_t messages_ = 0;
    std::size_t complete_ = 0;
    std::size_t wrongChecksums_ = 0;
    std::size_t realTime_ = 0;
    std::size_t handshake_ = 0;
    std::size_t otherRoland_ = 0;
    std::size_t otherMaker_ = 0;
    std::bitset<256> devices_;
    std::bitset<256> commands_;
    std::optional<std::uint32_t> firstAddress_;
    std::size_t firstJump_ = 0;

    bool inMessage_ = false;
    std::size_t place_ = 0;  // bytes of the current message seen, real-time bytes not counted
    std::array<std::uint8_t, 8> header_{};
    bool data_ = false;  // the current message is a data message
    std::uint32_t address_ = 0;
    unsigned sum_ = 0;  // address and data bytes so far, the checksum included
    std::size_t dataBytes_ = 0;
    std::optional<std::uint32_t> nextAddress_;  // where the message after a complete one belongs
};

}  // namespace bw
