#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/codecs/file_error.h"

namespace bw::fixtures {

// What a reader made of a file: the oracle's answer, and the readers' for comparison.
struct WalkOutcome {
    FileError error = FileError::None;
    FileForm form = FileForm::Raw;
    std::vector<std::uint8_t> cells;      // all zeros after a failure
    std::optional<std::size_t> consumed;  // bytes taken from the file; compared on success only
};

// A second reader, written apart from the real one and as plainly as possible: one byte at a
// time, the file as one stream, no buffers, no fast paths. It fills `cellCount` cells from
// `file` the way the patch and set readers must, reading no more than `limit` bytes. For
// fuzzers and tests that hold the readers to it.
WalkOutcome ReferenceWalk(std::span<const std::uint8_t> file, std::size_t cellCount,
                          std::size_t limit);

// Empty when `actual` agrees with `expected`, else what differs, e.g. "error: 3, not 0".
std::string Disagreement(const WalkOutcome& expected, const WalkOutcome& actual);

}  // namespace bw::fixtures
