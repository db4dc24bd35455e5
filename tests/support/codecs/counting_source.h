#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "files/codecs/byte_source.h"

namespace bw::fixtures {

// Passes another source's bytes on and counts them, so a test can tell how far a reader went and
// how much it asked for at once. `inner` must outlive it.
class CountingSource final : public ByteSource {
  public:
    explicit CountingSource(ByteSource& inner) : inner_(inner) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        largestRequest_ = std::max(largestRequest_, buffer.size());
        const auto got = inner_.read(buffer);
        if (got) bytes_ += *got;
        return got;
    }
    std::size_t bytes() const { return bytes_; }
    std::size_t largestRequest() const { return largestRequest_; }

  private:
    ByteSource& inner_;
    std::size_t bytes_ = 0;
    std::size_t largestRequest_ = 0;
};

}  // namespace bw::fixtures
