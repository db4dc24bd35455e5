/*
 * Copies the next bytes of the view and advances past them, so a drained view answers 0, never
 * nullopt.
 */
#include "files/codecs/byte_source.h"

#include <algorithm>
#include <cstring>

namespace bw {

std::optional<std::size_t> MemorySource::read(std::span<std::uint8_t> buffer) {
    const std::size_t n = std::min(buffer.size(), bytes_.size() - pos_);
    if (n > 0) std::memcpy(buffer.data(), bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}

}  // namespace bw
