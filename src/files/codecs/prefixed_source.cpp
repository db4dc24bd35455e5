/*
 * Hands out a short saved prefix, then passes every read on to the underlying source.
 */
#include "files/codecs/prefixed_source.h"

#include <algorithm>
#include <cstring>

namespace bw {

PrefixedSource::PrefixedSource(std::span<const std::uint8_t> prefix, ByteSource& rest)
    : size_(std::min(prefix.size(), kMaxPrefix)), rest_(rest) {
    std::copy_n(prefix.begin(), size_, prefix_.begin());
}

std::optional<std::size_t> PrefixedSource::read(std::span<std::uint8_t> buffer) {
    if (pos_ == size_) return rest_.read(buffer);
    // A request reaching past the prefix comes back short: with 8 bytes left, asking for 20 gives
    // 8.
    const std::size_t n = std::min(buffer.size(), size_ - pos_);
    std::memcpy(buffer.data(), prefix_.data() + pos_, n);
    pos_ += n;
    return n;
}

}  // namespace bw
