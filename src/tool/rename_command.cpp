/*
 * Changes the 18 name codes of one patch and writes the dump out again, over its own file or
 * elsewhere. RunRename first settles what the command line says into a RenameJob; RenameInSet or
 * RenamePatch then reads the input, changes the codes in memory and writes the result. When the
 * file itself is the target, the checks for data that the rewrite would drop must come before the
 * write, because the old content is gone afterwards. Failures are reported to the ToolOutput,
 * whose exit status both functions return.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/patch.h"
#include "core/patch_names.h"
#include "files/access/dump_open.h"
#include "files/codecs/bulk_dump.h"
#include "files/codecs/dump_walk.h"
#include "tool/command.h"
#include "tool/device_id.h"
#include "tool/dump_input.h"
#include "tool/dump_output.h"
#include "tool/patch_name_text.h"
#include "tool/patch_place.h"

namespace bw {

namespace {

// Joined to each reason for not rewriting in place, so those reasons are worded as the middle of a
// sentence, after the file's name and before this.
constexpr std::string_view kGiveOut = "; give -o OUT to write it elsewhere as System Exclusive";

// What a rename writes and where.
struct RenameJob {
    explicit RenameJob(InputName in) : in(std::move(in)) {}
    InputName in;
    std::string out;
    bool inPlace = false;
    std::optional<int> index;  // the patch of a set; none for a single-patch file
    std::array<std::uint8_t, 18> codes{};
    // Empty when no device ID was asked for; KeptDeviceId then picks one from the devices met
    // while reading.
    std::optional<std::uint8_t> device;
};

// Why rewriting `read` in place would lose what its file holds; empty when it would not.
std::string FormLost(const InputRead& read) {
    if (read.form == FileForm::MidiFile) return "is a Standard MIDI File, not rewritten in place";
    if (read.form == FileForm::Raw) return "is raw data, not rewritten in place";
    return {};
}

// Why rewriting a set file in place would lose data; empty when it would not. Needs a successful
// read, since it looks at the first set unasked, and one without a limit of one set, since further
// sets would otherwise go uncounted.
std::string SetDataLost(const SetsRead& found) {
    if (found.sets.size() > 1) {
        return "holds " + std::to_string(found.sets.size()) +
               " sets, not rewritten in place (only the first would be kept)";
    }
    if (found.sets.front().reverb == ReverbFound::Incomplete) {
        return "its reverb area is incomplete (" +
               DescribeReadFailure(found.sets.front().reverbFailure) +
               "), not rewritten in place (it would be lost)";
    }
    if (found.read.ending.failed()) {
        return "goes on past its data (" + DescribeReadFailure(found.read.ending) +
               "), not rewritten in place (that would be lost)";
    }
    return {};
}

// For a System Exclusive patch file: whether anything but stepped-over messages follows the
// message that holds the patch's last byte. A walk of its own, through the patch reader's walk.
bool PatchDataFollow(const InputName& in) {
    // Starts as true so that a file that cannot be opened or walked this time counts as having
    // more data, and the rewrite in place is refused.
    bool follow = true;
    OpenDump(DumpInput{in.path, in.standardInput, in.followLinks}, MidiFileReading::NotLookedFor,
             [&](ByteSource& source, const DumpPass&) {
                 DumpWalk walk(source);
                 PatchData cells;
                 // Set again on every call, so that the result of an earlier call cannot outlast a
                 // later one that returns early.
                 follow = true;
                 if (walk.read(cells).error != FileError::None) return;
                 if (walk.finishMessage() != FileError::None) return;
                 std::array<std::uint8_t, 1> next{};
                 // Asks for one byte more than the patch has. Nothing follows only if the data run
                 // out (Truncated) while the walk is outside a message; a byte that is read,
                 // another error or a message cut off in the middle all count as data that follow.
                 const FileError more = walk.readNextCells(next);
                 follow = more != FileError::Truncated || walk.insideMessage();
             });
    return follow;
}

// Renames patch `job.index` of the first set; the index must be present. The set is read whole,
// changed in its stream and written whole.
int RenameInSet(const RenameJob& job, ToolOutput& output) {
    // In place every set is read, so that SetDataLost can see whether more than the first exists.
    // For another target the first set is enough, as the input stays as it is.
    SetsRead found = ReadEverySet(job.in, MidiFileReading::AsRecordedStream, {},
                                  job.inPlace ? std::numeric_limits<std::size_t>::max() : 1, true);
    if (!found.read.ok()) {
        output.fileFailed(job.in.path, HoldsSinglePatch(job.in, found.read)
                                           ? "holds a single patch, which takes no place b-s"
                                           : DescribeReadFailure(found.read.failure));
        return output.exitStatus();
    }
    if (job.inPlace) {
        std::string lost = FormLost(found.read);
        if (lost.empty()) lost = SetDataLost(found);
        if (!lost.empty()) {
            output.fileFailed(job.in.path, lost + std::string(kGiveOut));
            return output.exitStatus();
        }
    }
    FoundSet& set = found.sets.front();
    // Patch 10 starts at byte 10 * 448 = 4480 of the stream. The span refers to the stream itself,
    // so the new codes land in what is written below.
    SetPatchNameCodes(std::span(set.stream)
                          .subspan(static_cast<std::size_t>(*job.index) * kPatchBytes, kPatchBytes),
                      job.codes);
    const std::uint8_t device = job.device.value_or(KeptDeviceId(set.devices));
    // The reverb state goes along with the set, so that the writer can tell a complete area from
    // one that was cut off.
    WriteSetKeepingReverb(job.in, job.out, set.stream, set.reverb, set.area, set.reverbFailure,
                          device, output);
    return output.exitStatus();
}

// Renames the patch of a single-patch file. One read tells a set from a patch, and a set is
// refused because nothing says which of its patches is meant.
int RenamePatch(const RenameJob& job, ToolOutput& output) {
    SetStream stream;
    PatchData data;
    bool isSet = false;
    std::vector<std::uint8_t> devices;
    const InputRead read = ReadSetOrPatchInput(job.in, stream, data, isSet, KeepDevices(devices));
    if (!read.ok()) {
        output.fileFailed(job.in.path, DescribeReadFailure(read.failure));
        return output.exitStatus();
    }
    if (isSet) {
        output.fileFailed(job.in.path, "holds a set: give the place b-s of the patch to rename");
        return output.exitStatus();
    }
    if (job.inPlace) {
        std::string lost = FormLost(read);
        // Opens the file a second time, so it is left until the form has passed. Standard input,
        // which could not be read twice, is never rewritten in place and does not get here.
        if (lost.empty() && PatchDataFollow(job.in)) {
            lost = "goes on past the patch's data, not rewritten in place (that would be lost)";
        }
        if (!lost.empty()) {
            output.fileFailed(job.in.path, lost + std::string(kGiveOut));
            return output.exitStatus();
        }
    }
    SetPatchNameCodes(data, job.codes);
    WritePatchOutput(job.in, job.out, data, job.device.value_or(KeptDeviceId(devices)), output);
    return output.exitStatus();
}

constexpr OptionSpec kOut{'o', "--output", "OUT", "a file",
                          "write OUT (- for standard output) instead of rewriting FILE"};
constexpr OptionSpec kDeviceId = DeviceIdOption(
    "the device ID of every message written, 00 to 0F; without it, that of\n"
    "FILE's data messages when they all carry the same one of those, else 00");
constexpr OptionSpec kRenameOptions[] = {kOut, kDeviceId};

int RunRename(CommandLine& line, ToolOutput& output) {
    const DeviceIdChoice device = ChosenDeviceId("rename", line, output);
    // A value here means the option was wrong and already reported; it is the exit status to
    // return.
    if (device.usage) return *device.usage;
    RenameJob job{line.inputs.front().input};
    job.device = device.id;
    // Three operands are FILE, b-s and NAME. With two, the index stays empty, which later selects
    // RenamePatch.
    if (line.operands.size() == 3) {
        job.index = ParsePatchPlace(line.operands[1]);
        if (!job.index) {
            return output.usageError("rename",
                                     Quoted(line.operands[1]) + " is not a place b-s (1-1 to 8-8)");
        }
    }
    // NAME is the last operand with or without a place. It is encoded before anything is read, so
    // a bad name costs no read and leaves the file untouched.
    const EncodedName name = EncodePatchName(line.operands.back());
    if (name.error != NameTextError::None) return output.usageError("rename", NameProblem(name));
    job.codes = name.codes;
    const std::optional<std::string> out = line.value(kOut);
    // Standard input cannot be rewritten: its renamed dump goes to standard output.
    job.inPlace = !out && job.in.standardInput == nullptr;
    // With -o b.syx this is "b.syx"; without -o it is the path of FILE, or "-" when FILE is
    // standard input.
    job.out = out ? *out : job.inPlace ? job.in.path : "-";
    // Asked only for an OUT that was given: in place the output is the input on purpose, and this
    // check would refuse it.
    if (out && !OutputIsNotInput(job.in, job.out, output)) return output.exitStatus();
    return job.index ? RenameInSet(job, output) : RenamePatch(job, output);
}

}  // namespace

// RunRename relies on the operand bounds: the first operand is FILE, the last is NAME, and one
// between them can only be the place.
extern const ToolCommand kRenameCommand{
    .name = "rename",
    .synopsis = "rename [-o OUT] [--device-id=HH] FILE [b-s] NAME",
    .summary = "patch b-s of a set (or a single patch) renamed NAME",
    .about =
        "Usage: bankwright-dump rename [OPTION]... FILE [b-s] NAME\n"
        "Sets the name of patch b-s of the set in FILE (its first set), or of the patch of a\n"
        "single-patch file, which takes no b-s; only the 18 name codes change. NAME has 1 to 18\n"
        "characters of the D-50's table (space, A-Z, a-z, 0-9, -) and is padded with spaces.\n"
        "FILE is rewritten in place as convert writes it (a set, a Bulk Dump with its reverb\n"
        "area, a single patch), only when that keeps all its data: a raw file, a Standard MIDI\n"
        "File and a file whose data go on past that (further sets, a cut-off reverb area) are\n"
        "refused, and -o writes them elsewhere. OUT may not be FILE. A FILE of - is standard\n"
        "input, written to standard output unless -o is given; an OUT of - standard output.\n",
    .options = kRenameOptions,
    .minOperands = 2,
    .maxOperands = 3,
    .readsManyFiles = false,
    .run = RunRename,
};

}  // namespace bw
