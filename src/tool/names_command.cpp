/*
 * Prints the names of the patches in each input, one line a patch, or a set's printout when asked.
 * RunNames turns down options that conflict, wraps the inputs in an InputList and hands over to
 * NamesCommand, which takes entries until the list ends. Without --printout a file is tried as all
 * its sets first, if that was asked, and then as one set or a single patch. A file that cannot be
 * read is reported and the loop moves on to the next.
 */
#include <string>

#include "core/patch_names.h"
#include "tool/command.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"
#include "tool/patch_place.h"
#include "tool/set_names_lines.h"

namespace bw {

namespace {

// The lines of the k-th set (from 1) in a file, after its field: one a patch, its place and its
// name.
void SetLines(const std::string& fileField, std::size_t k, const SetStream& stream,
              ToolOutput& output) {
    // One buffer serves all the patches: the assignment in the loop resets it to the file field,
    // so nothing of the previous line remains.
    std::string line;
    for (int p = 0; p < kSetPatches; ++p) {
        line = fileField;
        line += PatchPlaceInSet(k, p);
        line += '\t';
        line += ShownName(PatchBytesOf(stream, p));
        output.line(line);
    }
}

// The lines of every set of `file`; false when its first set cannot be read, for the reading as
// a set or a single patch to tell more.
bool EverySetLines(const InputName& file, ToolOutput& output) {
    const SetsRead every = ReadEverySet(file, MidiFileReading::AsRecordedStream);
    // Nothing has been printed at this point, so the caller can read the file another way without
    // doubling lines.
    if (!every.read.ok()) return false;
    const std::string fileField = output.fileField(file.path);
    for (std::size_t k = 0; k < every.sets.size(); ++k) {
        // Sets count from 1 in the output: sets[1] goes out as k = 2, whose places read 2:b-s.
        SetLines(fileField, k + 1, every.sets[k].stream, output);
    }
    return true;
}

}  // namespace

int NamesCommand(InputList& files, bool printout, bool allSets, ToolOutput& output) {
    while (const std::optional<InputEntry> entry = files.next()) {
        if (ReportedFailure(*entry, output)) continue;
        const InputName& file = entry->input;
        SetStream stream;
        if (printout) {
            const InputRead set = ReadSetInput(file, MidiFileReading::AsRecordedStream, stream);
            if (!set.ok()) {
                output.fileFailed(file.path, DescribeReadFailure(set.failure));
                continue;
            }
            // The path is escaped here whatever the options, since RunNames refuses --null
            // together with --printout.
            for (const std::string& printed : SetNamesPrintout(stream, EscapedPath(file.path))) {
                output.line(printed);
            }
            continue;
        }
        if (allSets && EverySetLines(file, output)) continue;
        PatchData data;
        bool isSet = false;
        // isSet tells which result to use: stream for a set, data for a single patch.
        const InputRead read = ReadSetOrPatchInput(file, stream, data, isSet);
        if (!read.ok()) {
            output.fileFailed(file.path, DescribeReadFailure(read.failure));
            continue;
        }
        const std::string fileField = output.fileField(file.path);
        if (isSet) {
            SetLines(fileField, 1, stream, output);
        } else {
            // The file field already ends with its separator, so only the place and the tab after
            // it are added.
            output.line(fileField + "-\t" + ShownName(data));
        }
    }
    return output.exitStatus();
}

namespace {

// Defined apart from the array below so that RunNames can ask for it with the same spec.
constexpr OptionSpec kPrintout{
    0, "--printout", "", "",
    "the lines of Print Set Names instead; a file that is not a set fails"};

constexpr OptionSpec kNamesOptions[] = {
    kPrintout,
    AllSetsOption("the patches of every set in a file, those of the k-th (from 2) as k:b-s"),
    NullOption(),
    RecursiveOption("read the *.syx, *.d50, *.p50 and *.mid files below each folder"),
    FilesFromOption("the names of the files to read, each ended by a NUL, from F (- for\n"
                    "standard input) instead of the command line"),
};

int RunNames(CommandLine& line, ToolOutput& output) {
    if (line.has(kPrintout) && line.has(kAllSetsName)) {
        return output.usageError("names", "--printout takes no --all-sets: it prints one set");
    }
    if (line.has(kPrintout) && line.has(kNullName)) {
        return output.usageError("names",
                                 "--printout takes no --null: its lines are for a printer");
    }
    // Only the inputs are moved out of line; its options are still asked for in the call below.
    InputList files(std::move(line.inputs), line.has(kRecursiveName));
    return NamesCommand(files, line.has(kPrintout), line.has(kAllSetsName), output);
}

}  // namespace

// A const at namespace scope has internal linkage by default; extern lets other files refer to
// this command.
extern const ToolCommand kNamesCommand{
    .name = "names",
    .synopsis = "names [-arz] [--printout] FILE...",
    .summary = "the names of the patches in each file",
    .about =
        "Usage: bankwright-dump names [OPTION]... FILE...\n"
        "  or:  bankwright-dump names [OPTION]... --files0-from=F\n"
        "For each file that loads as a set, one line per patch: FILE, TAB, bank-slot (from 1), "
        "TAB,\n"
        "the name as the window shows it without trailing spaces. A file that loads only as a "
        "single\n"
        "patch gives one line with - for its place; with -a, every set in the file follows. In "
        "FILE a tab, line end or backslash is "
        "written\n"
        "\\t, \\n or \\\\, any other control character and any byte that is not UTF-8 \\xHH (with\n"
        "-z as it is). A FILE of - is standard input.\n",
    .options = kNamesOptions,
    .minOperands = 1,
    .maxOperands = -1,
    .readsManyFiles = true,
    .run = RunNames,
};

}  // namespace bw
