/*
 * Converts one patch between PatchData and its file bytes: reading lets the dump walk fill the
 * result's own array, and writing splits the patch into two addressed messages.
 */
#include "files/codecs/patch_file.h"

#include <span>

#include "files/codecs/data_set.h"

namespace bw {

namespace {
constexpr std::size_t kFirstMessageBytes = 256;
}

PatchFileRead ReadPatchFile(ByteSource& source, std::size_t limit) {
    PatchFileRead result;
    const DumpRead read = ReadDump(source, result.data, {}, limit);
    result.error = read.error;
    result.form = read.form;
    return result;
}

FileError WritePatchFile(const PatchData& data, std::vector<std::uint8_t>& out,
                         std::uint8_t device) {
    out.clear();
    if (!IsSevenBit(data)) return FileError::NotSevenBit;
    out.reserve(kPatchFileBytes);
    const std::span<const std::uint8_t> cells(data);
    FileError error = WriteDataSet(0x00, 0x00, 0x00, cells.first(kFirstMessageBytes), out, device);
    if (error == FileError::None) {
        // Address bytes count to 128, so 256 bytes on from 00-00-00 is 00-02-00.
        error = WriteDataSet(0x00, 0x02, 0x00, cells.subspan(kFirstMessageBytes), out, device);
    }
    // The first message may already be in `out`.
    if (error != FileError::None) out.clear();
    return error;
}

}  // namespace bw
