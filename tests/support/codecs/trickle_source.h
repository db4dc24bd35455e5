#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "files/codecs/byte_source.h"

namespace bw::fixtures {

// Hands out at most `most` bytes per read, as a pipe may: chunk edges fall everywhere.
class TrickleSource final : public ByteSource {
  public:
    TrickleSource(std::span<const std::uint8_t> bytes, std::size_t most)
        : memory_(bytes), most_(most) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        return memory_.read(buffer.first(std::min(buffer.size(), most_)));
    }

  private:
    MemorySource memory_;
    std::size_t most_;
};

}  // namespace bw::fixtures
