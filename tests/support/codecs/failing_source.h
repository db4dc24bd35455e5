#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "files/codecs/byte_source.h"

namespace bw::fixtures {

// Hands out the first `failAt` bytes, then reports a read error on every read.
class FailingSource final : public ByteSource {
  public:
    FailingSource(std::span<const std::uint8_t> bytes, std::size_t failAt)
        : memory_(bytes), left_(failAt) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        if (left_ == 0) return std::nullopt;
        const auto got = memory_.read(buffer.first(std::min(buffer.size(), left_)));
        left_ -= *got;
        return got;
    }

  private:
    MemorySource memory_;
    std::size_t left_;
};

}  // namespace bw::fixtures
