/*
 * Reads a dump into memory and writes it out anew, either converted as a whole or cut down to one
 * patch of a set. Both commands first make sure that the output is not the input, and write only
 * after the read has succeeded, so a failed read leaves the output unwritten. Failures are
 * reported through the ToolOutput, which also supplies the exit status.
 */
#include <optional>
#include <span>
#include <vector>

#include "files/codecs/bulk_dump.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"
#include "tool/dump_output.h"

namespace bw {

namespace {

// A file that is no set because it holds one patch, as Save Patch writes it (addresses from
// 00-00-00) or as raw data of less than two patches, rather than a set cut short.
bool HoldsSinglePatch(const InputName& file, const InputRead& setRead) {
    // A file that could not be opened or read says nothing about its content, so it is not read
    // again as a patch.
    if (!setRead.contentFailed()) return false;
    PatchData data;
    std::optional<std::uint32_t> first;
    const InputRead patch = ReadPatchInput(file, Reading::Convert, data,
                                           [&](const DumpSurvey& s) { first = s.firstAddress(); });
    if (!patch.ok()) return false;
    // Raw data has no addresses, so the size decides: 895 bytes count as a single patch, 896 (2 *
    // 448) as a set cut short.
    if (patch.form == FileForm::Raw) return patch.fileSize < std::uint64_t{2} * kPatchBytes;
    // With no address seen, the empty optional compares unequal to 0 and the answer is false.
    return first == 0u;
}

}  // namespace

int ConvertCommand(const InputName& in, const std::string& out, bool patch, bool patchesOnly,
                   ToolOutput& output) {
    if (!OutputIsNotInput(in, out, output)) return output.exitStatus();
    if (patch) {
        PatchData data;
        const InputRead read = ReadPatchInput(in, Reading::Convert, data);
        if (!read.ok()) {
            output.fileFailed(in.path, InputReason(read));
        } else {
            WritePatchOutput(in, out, data, output);
        }
        return output.exitStatus();
    }
    SetStream stream;
    ReverbArea reverb;
    // Extent::Load ends the read at the patches, so the reverb area is not looked for and the
    // plain set is written below.
    const InputRead read = ReadSetInput(in, Reading::Convert, stream, {},
                                        patchesOnly ? Extent::Load : Extent::Convert, &reverb);
    if (!read.ok()) {
        output.fileFailed(in.path, InputReason(read));
        return output.exitStatus();
    }
    // A Bulk Dump stays whole: its reverb types after the 112 messages of the patches.
    if (read.reverb == ReverbFound::Complete) {
        std::vector<std::uint8_t> bytes;
        const FileError encoded = WriteBulkDump(stream, reverb, bytes);
        WriteEncodedOutput(in, out, encoded, bytes, output);
        return output.exitStatus();
    }
    if (WriteSetOutput(in, out, stream, output) && read.reverb == ReverbFound::Incomplete) {
        output.fileNote(
            in.path, "the reverb area was incomplete and not written (" + ReverbReason(read) + ")");
    }
    return output.exitStatus();
}

int ExtractCommand(const InputName& set, int index, const std::string& out, ToolOutput& output) {
    if (!OutputIsNotInput(set, out, output)) return output.exitStatus();
    SetStream stream;
    const InputRead read = ReadSetInput(set, Reading::Convert, stream);
    if (!read.ok()) {
        // Reads the input a second time, only to give a clearer reason; standard input allows this
        // because its bytes are kept in a copy.
        output.fileFailed(set.path, HoldsSinglePatch(set, read) ? "holds a single patch, not a set"
                                                                : InputReason(read));
        return output.exitStatus();
    }
    PatchData data;
    const auto bytes = PatchBytesOf(stream, index);
    std::copy(bytes.begin(), bytes.end(), data.begin());
    WritePatchOutput(set, out, data, output);
    return output.exitStatus();
}

}  // namespace bw
