#include <filesystem>
#include <span>
#include <vector>

#include "files/access/file_access.h"
#include "files/codecs/bulk_dump.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"

namespace bw {

namespace {

// OUT through the window's save, by the name's own bytes as given.
void WritePatch(const PatchData& data, const std::string& out, ToolOutput& output) {
    const FileError error = SavePatchFile(std::filesystem::path(out), data);
    if (error != FileError::None) output.fileFailed(out, DescribeFileError(error));
}

}  // namespace

int ConvertCommand(const std::string& in, const std::string& out, bool patch, bool patchesOnly,
                   ToolOutput& output) {
    if (patch) {
        PatchData data;
        const InputRead read = ReadPatchInput(in, Reading::Convert, data);
        if (!read.ok()) {
            output.fileFailed(in, InputReason(read));
        } else {
            WritePatch(data, out, output);
        }
        return output.exitStatus();
    }
    SetStream stream;
    ReverbArea reverb;
    const InputRead read = ReadSetInput(in, Reading::Convert, stream, {},
                                        patchesOnly ? Extent::Load : Extent::Convert, &reverb);
    if (!read.ok()) {
        output.fileFailed(in, InputReason(read));
        return output.exitStatus();
    }
    // A Bulk Dump stays whole: its reverb types after the 112 messages of the patches.
    FileError error = FileError::None;
    if (read.reverb == ReverbFound::Complete) {
        std::vector<std::uint8_t> bytes;
        error = WriteBulkDump(stream, reverb, bytes);
        if (error == FileError::None) error = SaveFileAtomically(std::filesystem::path(out), bytes);
    } else {
        error = SaveSetFile(std::filesystem::path(out), stream);
    }
    if (error != FileError::None) {
        output.fileFailed(out, DescribeFileError(error));
    } else if (read.reverb == ReverbFound::Incomplete) {
        output.fileNote(
            in, "the reverb area was incomplete and not written (" + ReverbReason(read) + ")");
    }
    return output.exitStatus();
}

int ExtractCommand(const std::string& set, int index, const std::string& out, ToolOutput& output) {
    SetStream stream;
    const InputRead read = ReadSetInput(set, Reading::Convert, stream);
    if (!read.ok()) {
        output.fileFailed(set, InputReason(read));
        return output.exitStatus();
    }
    PatchData data;
    const auto bytes = PatchBytesOf(stream, index);
    std::copy(bytes.begin(), bytes.end(), data.begin());
    WritePatch(data, out, output);
    return output.exitStatus();
}

}  // namespace bw
