#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/patch.h"
#include "files/codecs/dump_walk.h"
#include "files/codecs/file_error.h"

namespace bw {

// The D-50's Bulk Dump: the patch memory, then the reverb types 17 to 32, whose addresses go on
// from the patches' at 03-60-00. The window keeps the patches only; the tool keeps both.
inline constexpr std::uint32_t kReverbAddress = 0x03 * 16384 + 0x60 * 128;  // 03-60-00
inline constexpr std::size_t kReverbBytes = 6016;
inline constexpr std::size_t kBulkDumpFileBytes = 36048;  // 136 messages, the last of 128 bytes

using ReverbArea = std::array<std::uint8_t, kReverbBytes>;

enum class ReverbFound {
    None,        // the data end with the patches, or go on elsewhere than 03-60-00
    Complete,    // all 6,016 bytes read
    Incomplete,  // the area starts at 03-60-00 but is cut off or fails
};

// What a walk found after the set stream.
struct AfterSet {
    ReverbFound reverb = ReverbFound::None;
    FileError reverbError = FileError::None;  // why an area is incomplete
    // With `toMessageEnd`: None when the message that holds the last data byte (of a Bulk Dump,
    // the last reverb byte) was read to its F7h, else why not, and whether the walk stopped
    // inside a message.
    FileError cutOff = FileError::None;
    bool cutInsideMessage = false;
};

// After `walk` has read the set stream from a System Exclusive dump: when the data go on and the
// first further byte lies at 03-60-00, reads the next 6,016 data bytes into `area` by the same
// rules and limit. With `toMessageEnd` it reads on to the F7h of the message holding the last
// data byte. `area` holds zeros unless the area is complete.
AfterSet ReadAfterSet(DumpWalk& walk, ReverbArea& area, bool toMessageEnd);

// Replaces `out` with the 36,048-byte Bulk Dump of `stream` and `area`: the set file, then the
// area in messages of 256 data bytes from 03-60-00 on (the last of 128), every message with
// device ID `device`. Refuses bytes of 80h and above with NotSevenBit, leaving `out` empty.
FileError WriteBulkDump(const SetStream& stream, const ReverbArea& area,
                        std::vector<std::uint8_t>& out, std::uint8_t device = 0x00);

}  // namespace bw
