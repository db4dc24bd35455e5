#pragma once

#include <cstdint>
#include <vector>

#include "core/patch.h"
#include "files/codecs/byte_source.h"
#include "files/codecs/dump_walk.h"
#include "files/codecs/file_error.h"

namespace bw {

inline constexpr int kPatchFileBytes = 468;  // two messages: 256 and 192 data bytes

struct PatchFileRead {
    FileError error = FileError::None;
    FileForm form = FileForm::Raw;  // the command shows "RAW" for raw files
    PatchData data{};               // meaningful only without error
};

// Reads one patch from `source`: raw (bytes 1..448) or the System Exclusive walk over the D-50's
// data messages (DumpWalk). Reads nothing after the last data byte but one look-ahead byte, and no
// more than `limit` bytes. Fails as DumpWalk fails.
PatchFileRead ReadPatchFile(ByteSource& source, std::size_t limit = kReadLimit);

// Replaces `out` with the 468-byte file of `data` (messages at 00-00-00 and 00-02-00). Refuses
// data holding a byte of 80h or above with NotSevenBit and leaves `out` empty. Both messages
// carry `device`.
FileError WritePatchFile(const PatchData& data, std::vector<std::uint8_t>& out,
                         std::uint8_t device = 0x00);

}  // namespace bw
