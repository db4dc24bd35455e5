#include <string>

#include "core/patch_names.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"
#include "tool/patch_place.h"
#include "tool/set_names_lines.h"

namespace bw {

int NamesCommand(const std::vector<std::string>& files, bool printout, ToolOutput& output) {
    std::string line;
    for (const std::string& file : files) {
        SetStream stream;
        const InputRead set = ReadSetInput(file, Reading::Convert, stream);
        if (printout) {
            if (!set.ok()) {
                output.fileFailed(file, InputReason(set));
                continue;
            }
            for (const std::string& printed : SetNamesPrintout(stream, file)) output.line(printed);
            continue;
        }
        const std::string shownFile = EscapedPath(file);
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
        PatchData data;
        const InputRead patch = ReadPatchInput(file, Reading::Convert, data);
        if (!patch.ok()) {
            output.fileFailed(file, InputReason(set));
            continue;
        }
        output.line(shownFile + "\t-\t" + ShownName(data));
    }
    return output.exitStatus();
}

}  // namespace bw
