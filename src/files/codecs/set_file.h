#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/patch.h"
#include "files/codecs/byte_source.h"
#include "files/codecs/dump_walk.h"
#include "files/codecs/file_error.h"

namespace bw {

inline constexpr int kSetMessages = 112;
inline constexpr int kSetMessageDataBytes = 256;
inline constexpr int kSetFileBytes = 29792;  // 112 messages of 266 bytes from 02-00-00

// Progress in patch counts k, for the window's progress fill.
using SetProgress = std::function<void(int k)>;

// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the stream, see below
struct SetFileRead {
    FileError error = FileError::None;
    FileForm form = FileForm::Raw;
    // The set read; all zeros after an error. Left unset here, since the reader writes every
    // byte and zeroing it first misses the set load's goal (files_bench); SetFileRead{} gives
    // zeros.
    SetStream stream;
};

// Reads the set stream of 64 patches from a raw or System Exclusive dump in `source`.
// Form: raw takes the first 28,672 bytes; System Exclusive takes the data of the D-50's data
// messages over the stream as a whole, stepping over every other message and skipping real-time
// bytes (DumpWalk). Nothing after the last data byte is read but one look-ahead byte, and no more
// than `limit` bytes.
// Progress: `progress(k)` in System Exclusive gives k = patches filled so far, each time it
// changes (0 first, 64 last; it steps back by one where a message ends on a patch boundary); in
// raw, k = the patch just read, 0..63.
// Failure: as DumpWalk fails (Truncated, BadFraming, StatusByte, OutsideMessage, OverReadLimit,
// ReadFailed).
SetFileRead ReadSetFile(ByteSource& source, const SetProgress& progress = {},
                        std::size_t limit = kReadLimit);

// Replaces `out` with the 29,792-byte file of `stream`; `progress(k)` after each message, k =
// patches written completely so far. Refuses a stream holding a byte of 80h or above with
// NotSevenBit, leaving `out` empty and reporting no progress. Every message carries `device`.
FileError WriteSetFile(const SetStream& stream, std::vector<std::uint8_t>& out,
                       const SetProgress& progress = {}, std::uint8_t device = 0x00);

}  // namespace bw
