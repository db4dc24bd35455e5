#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "files/codecs/byte_source.h"

namespace bw {

// A source whose first bytes were already taken from `rest` (to tell a file's kind from them):
// hands those out again, then reads on from `rest`. Fails only as `rest` fails.
class PrefixedSource final : public ByteSource {
  public:
    static constexpr std::size_t kMaxPrefix = 16;

    // Keeps up to kMaxPrefix bytes of `prefix`; `rest` must outlive the source.
    PrefixedSource(std::span<const std::uint8_t> prefix, ByteSource& rest);
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;

  private:
    std::array<std::uint8_t, kMaxPrefix> prefix_{};
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    ByteSource& rest_;
};

}  // namespace bw
