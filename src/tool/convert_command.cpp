#include <filesystem>
#include <span>
#include <vector>

#include "files/access/atomic_save.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"

namespace bw {

namespace {

// OUT through the window's atomic save, by the name's own bytes as given.
bool Save(const std::string& out, const std::vector<std::uint8_t>& bytes, ToolOutput& output) {
    const FileError error = SaveFileAtomically(std::filesystem::path(out), bytes);
    if (error != FileError::None) {
        output.fileFailed(out, DescribeFileError(error));
        return false;
    }
    return true;
}

bool WritePatch(const PatchData& data, const std::string& out, ToolOutput& output) {
    std::vector<std::uint8_t> bytes;
    const FileError error = WritePatchFile(data, bytes);
    if (error != FileError::None) {
        output.fileFailed(out, DescribeFileError(error));
        return false;
    }
    return Save(out, bytes, output);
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
    std::vector<std::uint8_t> bytes;
    const FileError error = WriteSetFile(stream, bytes);
    if (error != FileError::None) {
        output.fileFailed(out, DescribeFileError(error));
    } else {
        Save(out, bytes, output);
    }
    return output.exitStatus();
}

int ExtractCommand(const std::string& set, int bank, int slot, const std::string& out,
                   ToolOutput& output) {
    SetStream stream;
    const InputRead read = ReadSetInput(set, Reading::Convert, stream);
    if (!read.ok()) {
        output.fileFailed(set, InputReason(read));
        return output.exitStatus();
    }
    PatchData data;
    const auto first = std::span<const std::uint8_t>(stream).subspan(
        static_cast<std::size_t>(bank * kSlots + slot) * kPatchBytes, kPatchBytes);
    std::copy(first.begin(), first.end(), data.begin());
    WritePatch(data, out, output);
    return output.exitStatus();
}

}  // namespace bw
