/*
 * Prints the patch names in each input, either as the set printout or as tab-separated records of
 * file, place and name. Each input is read into fresh buffers and its lines are written before the
 * next is fetched. One that fails is reported and passed over, so the others are still handled and
 * the exit status tells of it.
 */
#include <string>

#include "core/patch_names.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"
#include "tool/patch_place.h"
#include "tool/set_names_lines.h"

namespace bw {

int NamesCommand(InputList& files, bool printout, ToolOutput& output) {
    std::string line;
    while (const std::optional<InputEntry> entry = files.next()) {
        if (ReportedFailure(*entry, output)) continue;
        const InputName& file = entry->input;
        // For output lines only: fileFailed escapes the path itself, so it gets the raw one, or
        // backslashes would be doubled twice.
        const std::string shownFile = EscapedPath(file.path);
        SetStream stream;
        if (printout) {
            const InputRead set = ReadSetInput(file, Reading::Convert, stream);
            if (!set.ok()) {
                output.fileFailed(file.path, InputReason(set));
                continue;
            }
            for (const std::string& printed : SetNamesPrintout(stream, shownFile)) {
                output.line(printed);
            }
            continue;
        }
        PatchData data;
        bool isSet = false;
        const InputRead read = ReadSetOrPatchInput(file, stream, data, isSet);
        if (!read.ok()) {
            output.fileFailed(file.path, InputReason(read));
            continue;
        }
        if (!isSet) {
            // A single patch has no place in a set; the "-" keeps the record at three columns.
            output.line(shownFile + "\t-\t" + ShownName(data));
            continue;
        }
        for (int p = 0; p < kSetPatches; ++p) {
            line = shownFile;
            line += '\t';
            line += PatchPlace(p);
            line += '\t';
            line += ShownName(PatchBytesOf(stream, p));
            output.line(line);
        }
    }
    return output.exitStatus();
}

}  // namespace bw
