#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace bw {

// A forward-only stream of a file's bytes, as the readers consume it.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to buffer.size() next bytes into `buffer`. Returns how many were read, 0 at the end
    // of the stream, or nullopt on a read error. Never reads more than `buffer` holds.
    virtual std::optional<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
};

// Bytes held in memory; for tests and fuzzers. Keeps a view: `bytes` must outlive the source.
class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;
    // How many bytes have been handed out so far.
    std::size_t consumed() const { return pos_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace bw
