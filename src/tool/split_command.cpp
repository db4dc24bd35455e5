/*
 * Writes each set of one input, or each patch of each set, to a new file of its own in an existing
 * folder. SplitCommand opens the folder, reads the input and hands the sets in order to WriteSet
 * or WritePatches. These encode into memory and leave the creation of the file to WriteNew. A file
 * that fails does not stop the others: the failure is reported to the ToolOutput, whose exit
 * status is returned at the end.
 */
#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/patch_names.h"
#include "files/access/new_file.h"
#include "files/codecs/bulk_dump.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"
#include "tool/command.h"
#include "tool/device_id.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"
#include "tool/patch_place.h"

namespace bw {

namespace {

// The name of IN without its folder and its last ending ("bank.a.syx" gives "bank.a"); "stdin"
// for standard input.
std::string StemOf(const InputName& in) {
    if (in.standardInput) return "stdin";
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is taken as the name.
    std::string name = in.path.substr(in.path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    // A dot in first place is no ending: ".syx" stays ".syx" instead of becoming an empty stem.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Where split writes: the folder, open for the whole run, and its name for the messages.
struct SplitFolder {
    // Opened and closed by SplitCommand; the struct only carries it, and copying or destroying one
    // does not touch the descriptor.
    int fd = -1;
    std::string shown;  // the folder's name, with a slash before a file's name

    std::string pathOf(const std::string& name) const { return shown + name; }
};

// Writes one new file, never over an existing one; a failure is reported under its path.
void WriteNew(const SplitFolder& folder, const std::string& name, const InputName& in,
              FileError encoded, const std::vector<std::uint8_t>& bytes, ToolOutput& output) {
    // Nothing has been created yet when encoding failed, so the message names the input and not
    // the new file.
    if (encoded != FileError::None) {
        output.fileFailed(in.path, DescribeFileError(encoded));
        return;
    }
    int systemError = 0;
    const FileError error = SaveNewFile(folder.fd, name, bytes, systemError);
    if (error == FileError::None) return;
    std::string reason(DescribeFileError(error));
    // Stays 0 when the failure came with no system error, and the reason then stands alone.
    if (systemError != 0) reason += ": " + SystemReason(systemError);
    output.fileFailed(folder.pathOf(name), reason);
}

// The k-th set (from 1) as convert writes it, to STEM-k.syx.
void WriteSet(const SplitFolder& folder, const InputName& in, const std::string& stem,
              std::size_t k, const FoundSet& set, std::uint8_t device, ToolOutput& output) {
    std::vector<std::uint8_t> bytes;
    // A reverb area goes into the file only when it was read completely; otherwise the set is
    // written without one.
    const FileError encoded = set.reverb == ReverbFound::Complete
                                  ? WriteBulkDump(set.stream, set.area, bytes, device)
                                  : WriteSetFile(set.stream, bytes, {}, device);
    WriteNew(folder, stem + "-" + std::to_string(k) + ".syx", in, encoded, bytes, output);
}

// Every patch of the k-th set as a single-patch file "STEM b-s NAME.syx" ("STEM-k b-s NAME.syx"
// from the second set; no " NAME" for an empty name).
void WritePatches(const SplitFolder& folder, const InputName& in, const std::string& stem,
                  std::size_t k, const FoundSet& set, std::uint8_t device, ToolOutput& output) {
    // For the stem "bank", patch 2 of the first set starts with "bank 1-3" and that of the second
    // with "bank-2 1-3".
    const std::string setStem = k == 1 ? stem : stem + "-" + std::to_string(k);
    std::vector<std::uint8_t> bytes;
    for (int p = 0; p < kSetPatches; ++p) {
        const auto cells = PatchBytesOf(set.stream, p);
        PatchData data;
        std::copy(cells.begin(), cells.end(), data.begin());
        const std::string name = ShownName(data);
        const FileError encoded = WritePatchFile(data, bytes, device);
        // The place is part of the name, so patches of one set that share a name still get
        // different files.
        WriteNew(folder, setStem + " " + PatchPlace(p) + (name.empty() ? "" : " " + name) + ".syx",
                 in, encoded, bytes, output);
    }
}

}  // namespace

int SplitCommand(const InputName& in, const std::string& dir, bool patches,
                 std::optional<std::uint8_t> device, ToolOutput& output) {
    // Opened before the input is read, so a wrong DIR ends the run at once. O_DIRECTORY makes a
    // plain file fail here too.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        output.fileFailed(dir, "cannot open the folder: " + SystemReason(errno));
        return output.exitStatus();
    }
    // The slash is added only where it is missing: "out" and "out/" both show a file as
    // "out/NAME".
    const SplitFolder folder{fd, dir.empty() || dir.back() == '/' ? dir : dir + "/"};
    const SetsRead every = ReadEverySet(in, MidiFileReading::AsRecordedStream, {},
                                        std::numeric_limits<std::size_t>::max(), true);
    // No return here: sets that were found before the failure are still written below, and with
    // none the loop does nothing. The folder is closed either way.
    if (!every.read.ok()) {
        output.fileFailed(in.path, DescribeReadFailure(every.read.failure));
    }
    const std::string stem = StemOf(in);
    for (std::size_t k = 1; k <= every.sets.size(); ++k) {
        const FoundSet& set = every.sets[k - 1];
        // Chosen for each set by itself, so without the option sets sent from different devices
        // keep their own IDs.
        const std::uint8_t written = device.value_or(KeptDeviceId(set.devices));
        if (patches) {
            WritePatches(folder, in, stem, k, set, written, output);
        } else {
            WriteSet(folder, in, stem, k, set, written, output);
        }
    }
    // After a failed read the cause has already been reported, so the leftover is mentioned only
    // when the read succeeded.
    if (every.read.ok() && every.read.ending.failed()) {
        output.fileNote(in.path, "what follows set " + std::to_string(every.sets.size()) +
                                     " is no whole set and was not written (" +
                                     DescribeReadFailure(every.read.ending) + ")");
    }
    ::close(fd);
    return output.exitStatus();
}

namespace {

constexpr OptionSpec kPatches{
    0, "--patches", "", "",
    "every patch as a single-patch file 'STEM b-s NAME.syx' instead, those of\n"
    "the k-th set (from 2) as 'STEM-k b-s NAME.syx'"};
constexpr OptionSpec kDeviceId = DeviceIdOption(
    "the device ID of every message written, 00 to 0F (the D-50's basic\n"
    "channel less one); without it, that of the set's data messages when they\n"
    "all carry the same one of those, else 00");
constexpr OptionSpec kSplitOptions[] = {kPatches, kDeviceId};

// Passes the options and operands on to SplitCommand; a wrong device ID ends the run before the
// folder is opened.
int RunSplit(CommandLine& line, ToolOutput& output) {
    const DeviceIdChoice device = ChosenDeviceId("split", line, output);
    if (device.usage) return *device.usage;
    return SplitCommand(line.inputs.front().input, line.operands[1], line.has(kPatches), device.id,
                        output);
}

}  // namespace

// Both operand bounds are 2, which lets RunSplit take the input and operands[1] without checking
// that they exist.
extern const ToolCommand kSplitCommand{
    .name = "split",
    .synopsis = "split [--patches] [--device-id=HH] IN DIR",
    .summary = "every set of IN (or every patch) written to its own file\nin DIR",
    .about =
        "Usage: bankwright-dump split [OPTION]... IN DIR\n"
        "Writes every set in IN (a file of several, as cat makes it, or of one) to the folder DIR\n"
        "as its own file STEM-N.syx, N from 1, as convert writes it (a Bulk Dump whole); STEM is\n"
        "the name of IN without its folder and its last ending, stdin for -. A file that already\n"
        "exists in DIR is never replaced, not even one made while split runs: it is reported,\n"
        "the others are written, and the exit status is 1. DIR must exist.\n",
    .options = kSplitOptions,
    .minOperands = 2,
    .maxOperands = 2,
    .readsManyFiles = false,
    .run = RunSplit,
};

}  // namespace bw
