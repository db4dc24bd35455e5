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
        SetStream stream;
        const InputRead set = ReadSetInput(file, Reading::Convert, stream);
        const std::string shownFile = EscapedPath(file.path);
        if (printout) {
            if (!set.ok()) {
                output.fileFailed(file.path, InputReason(set));
                continue;
            }
            for (const std::string& printed : SetNamesPrintout(stream, shownFile)) {
                output.line(printed);
            }
            continue;
        }
        if (set.ok()) {
            for (int p = 0; p < kSetPatches; ++p) {
                line = shownFile;
                line += '\t';
                line += PatchPlace(p);
                line += '\t';
                line += ShownName(PatchBytesOf(stream, p));
                output.line(line);
            }
            continue;
        }
        // Only a file whose content is not a set may be a single patch; one that could not be
        // read as a whole says nothing about what it holds.
        if (!set.contentFailed()) {
            output.fileFailed(file.path, InputReason(set));
            continue;
        }
        PatchData data;
        const InputRead patch = ReadPatchInput(file, Reading::Convert, data);
        if (!patch.ok()) {
            output.fileFailed(file.path, InputReason(patch.contentFailed() ? set : patch));
            continue;
        }
        output.line(shownFile + "\t-\t" + ShownName(data));
    }
    return output.exitStatus();
}

}  // namespace bw
