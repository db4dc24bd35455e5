#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/codecs/byte_source.h"
#include "support/codecs/reference_walk.h"

namespace bw::fixtures {

// Hands out `bytes` in pieces of the sizes a plan gives, as a pipe, a network file system or a
// failing disk may, and fails a read where the plan says so (and every read after it). The plan
// is the input's own last 16 bytes, taken from the last one back and then round again: a reader
// stops at the end of the data, so bytes a fuzzer appends to a dump shape the pieces without
// changing what is read. A plan byte of FFh fails the read; one below C0h gives a piece of that
// many bytes plus one; the others (b - BFh) KiB. No piece is larger than what was asked for.
class ChunkedSource final : public ByteSource {
  public:
    explicit ChunkedSource(std::span<const std::uint8_t> bytes)
        : memory_(bytes), plan_(bytes.last(std::min<std::size_t>(bytes.size(), 16))) {}

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        if (failedAt_) return std::nullopt;
        std::size_t piece = buffer.size();
        if (!plan_.empty()) {
            const std::uint8_t step = plan_[plan_.size() - 1 - next_++ % plan_.size()];
            if (step == 0xFF) {
                failedAt_ = memory_.consumed();
                return std::nullopt;
            }
            piece = step < 0xC0 ? std::size_t{step} + 1 : std::size_t{step - 0xBFu} * 1024;
        }
        return memory_.read(buffer.first(std::min(buffer.size(), piece)));
    }
    std::size_t consumed() const { return memory_.consumed(); }
    // How many bytes had been handed out when a read failed; nullopt while none has.
    std::optional<std::size_t> failedAt() const { return failedAt_; }

  private:
    MemorySource memory_;
    std::span<const std::uint8_t> plan_;
    std::size_t next_ = 0;
    std::optional<std::size_t> failedAt_;
};

// What a reader must have made of `file` read through `source`, by the reference walk: the walk
// of the whole file when no read failed. When one failed after n bytes, ReadFailed with zero cells
// and the form the first byte gives, and only if the walk of those n bytes alone ran out of them:
// a reader never asks for a byte it does not need. Nullopt when the walk did not run out.
inline std::optional<WalkOutcome> ChunkedExpectation(std::span<const std::uint8_t> file,
                                                     std::size_t cellCount, std::size_t limit,
                                                     const ChunkedSource& source) {
    if (!source.failedAt()) return ReferenceWalk(file, cellCount, limit);
    const std::size_t at = *source.failedAt();
    WalkOutcome walk = ReferenceWalk(file.first(at), cellCount, limit);
    // A System Exclusive walk reads one byte past its last cell; at the end of the bytes it
    // succeeds, where the reader had to ask for that byte.
    const bool ranOut = walk.error == FileError::Truncated ||
                        (walk.error == FileError::None && walk.form == FileForm::SystemExclusive &&
                         walk.consumed == at);
    if (!ranOut) return std::nullopt;
    walk.error = FileError::ReadFailed;
    std::fill(walk.cells.begin(), walk.cells.end(), 0);
    walk.consumed.reset();
    return walk;
}

// For the fuzz targets: aborts with what differs when `actual`, a reader's result through
// `source`, is not what ChunkedExpectation says, or when the reader took more than the limit
// allows.
inline void HoldChunkedReadToWalk(std::span<const std::uint8_t> file, std::size_t cellCount,
                                  std::size_t limit, const ChunkedSource& source,
                                  const WalkOutcome& actual) {
    const std::optional<WalkOutcome> expected = ChunkedExpectation(file, cellCount, limit, source);
    if (!expected) {
        std::fprintf(stderr, "limit %zu, in pieces: a read past %zu bytes the walk did not need\n",
                     limit, *source.failedAt());
        std::abort();
    }
    const std::string differs = Disagreement(*expected, actual);
    if (!differs.empty()) {
        std::fprintf(stderr, "limit %zu, in pieces: %s\n", limit, differs.c_str());
        std::abort();
    }
    if (source.consumed() > limit + 1) std::abort();
}

}  // namespace bw::fixtures
