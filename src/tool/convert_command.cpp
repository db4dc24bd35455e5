#include <filesystem>
#include <span>
#include <vector>

#include "files/access/file_access.h"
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

int ConvertCommand(const std::string& in, const std::string& out, bool patch, ToolOutput& output) {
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
    const InputRead read = ReadSetInput(in, Reading::Convert, stream);
    if (!read.ok()) {
        output.fileFailed(in, InputReason(read));
        return output.exitStatus();
    }
    const FileError error = SaveSetFile(std::filesystem::path(out), stream);
    if (error != FileError::None) output.fileFailed(out, DescribeFileError(error));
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
