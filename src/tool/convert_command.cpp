/*
 * Turns one input dump into one output file, either as a whole set or single patch (convert) or as
 * one patch picked out of a set (extract). The two Run functions check the command line and hand
 * plain values to ConvertCommand and ExtractCommand. Both of these first refuse an OUT that is
 * also the input, then read, and write only after a successful read. A device ID from the option
 * takes precedence over one derived from the messages read. Failures are recorded on the
 * ToolOutput, whose exit status is returned.
 */
#include <optional>
#include <span>
#include <vector>

#include "files/codecs/bulk_dump.h"
#include "tool/command.h"
#include "tool/device_id.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"
#include "tool/dump_output.h"
#include "tool/patch_place.h"

namespace bw {

// Converts a single patch when `patch` is set, and then ignores `patchesOnly`; otherwise converts
// a set, with its reverb area unless `patchesOnly` is set.
int ConvertCommand(const InputName& in, const std::string& out, bool patch, bool patchesOnly,
                   std::optional<std::uint8_t> device, ToolOutput& output) {
    // Must come before the read and the write: once OUT is replaced, an input at the same path
    // would be gone.
    if (!OutputIsNotInput(in, out, output)) return output.exitStatus();
    // Filled during the read through KeepDevices, so it may be used only after the read.
    std::vector<std::uint8_t> devices;
    if (patch) {
        PatchData data;
        const InputRead read =
            ReadPatchInput(in, MidiFileReading::AsRecordedStream, data, KeepDevices(devices));
        if (!read.ok()) {
            output.fileFailed(in.path, DescribeReadFailure(read.failure));
        } else {
            WritePatchOutput(in, out, data, device.value_or(KeptDeviceId(devices)), output);
        }
        return output.exitStatus();
    }
    SetStream stream;
    ReverbArea reverb;
    // The extent decides how far the read goes: DataOnly ends with the patches, and the writer
    // then has no reverb area to add.
    const InputRead read =
        ReadSetInput(in, MidiFileReading::AsRecordedStream, stream, KeepDevices(devices),
                     patchesOnly ? Extent::DataOnly : Extent::ThroughReverbArea, &reverb);
    if (!read.ok()) {
        output.fileFailed(in.path, DescribeReadFailure(read.failure));
        return output.exitStatus();
    }
    // Only the first set's messages count for the ID, as only that set is written.
    const std::uint8_t written = device.value_or(KeptDeviceId(FirstSetDevices(in, devices)));
    // A Bulk Dump stays whole: its reverb types after the 112 messages of the patches.
    WriteSetKeepingReverb(in, out, stream, read.reverb, reverb, read.reverbFailure, written,
                          output);
    return output.exitStatus();
}

// `k` counts sets from 1 and must be at least 1, while `index` counts the set's patches from 0, so
// place 1-1 is index 0.
int ExtractCommand(const InputName& set, std::size_t k, int index, const std::string& out,
                   std::optional<std::uint8_t> device, ToolOutput& output) {
    if (!OutputIsNotInput(set, out, output)) return output.exitStatus();
    // The first set as the window reads it; a later one through the reading of every set.
    SetStream stream;
    // Stays empty for the first set; for a later one it holds the sets read, up to the k-th.
    SetsRead every;
    InputRead read;
    std::vector<std::uint8_t> devices;
    if (k == 1) {
        read = ReadSetInput(set, MidiFileReading::AsRecordedStream, stream, KeepDevices(devices));
    } else {
        every = ReadEverySet(set, MidiFileReading::AsRecordedStream, {}, k, true);
        read = every.read;
    }
    if (!read.ok()) {
        output.fileFailed(set.path, HoldsSinglePatch(set, read)
                                        ? "holds a single patch, not a set"
                                        : DescribeReadFailure(read.failure));
        return output.exitStatus();
    }
    // Copies the k-th set into the variables the first set's path fills, so that the code below
    // serves both.
    if (k > 1) {
        // A good read can still end early: with k = 3 and two sets in the file, sets[2] would be
        // past the end.
        if (every.sets.size() < k) {
            output.fileFailed(set.path, NoSuchSet(every.sets.size(), k));
            return output.exitStatus();
        }
        stream = every.sets[k - 1].stream;
        // The IDs of the k-th set itself, so an earlier set does not decide the ID written.
        devices = every.sets[k - 1].devices;
    }
    PatchData data;
    const auto bytes = PatchBytesOf(stream, index);
    std::copy(bytes.begin(), bytes.end(), data.begin());
    WritePatchOutput(set, out, data, device.value_or(KeptDeviceId(devices)), output);
    return output.exitStatus();
}

namespace {

constexpr OptionSpec kPatch{'p', "--patch", "", "",
                            "read IN as Load Patch does and write OUT as Save Patch does"};
constexpr OptionSpec kPatchesOnly{0, "--patches-only", "", "",
                                  "the 112 messages alone, as the window saves a set"};
constexpr OptionSpec kDeviceId = DeviceIdOption(
    "the device ID of every message written, 00 to 0F (the D-50's basic\n"
    "channel less one); without it, that of IN's data messages when they\n"
    "all carry the same one of those, else 00");
// Each command has its own array, so extract does not accept --patch or --patches-only.
constexpr OptionSpec kConvertOptions[] = {kPatch, kPatchesOnly, kDeviceId};
constexpr OptionSpec kExtractOptions[] = {kDeviceId};

// Operand 1 and the first input are used without a check, which holds because the command demands
// exactly two operands.
int RunConvert(CommandLine& line, ToolOutput& output) {
    const DeviceIdChoice device = ChosenDeviceId("convert", line, output);
    if (device.usage) return *device.usage;
    return ConvertCommand(line.inputs.front().input, line.operands[1], line.has(kPatch),
                          line.has(kPatchesOnly), device.id, output);
}

int RunExtract(CommandLine& line, ToolOutput& output) {
    const DeviceIdChoice device = ChosenDeviceId("extract", line, output);
    if (device.usage) return *device.usage;
    const std::optional<PatchAddress> place = ParsePatchAddress(line.operands[1]);
    // The parser also accepts a whole bank, which cannot go into a single-patch file, so a bank is
    // turned away along with text that is no address.
    if (!place || place->isBank()) {
        return output.usageError(
            "extract", Quoted(line.operands[1]) + " is not a place b-s (1-1 to 8-8) or k:b-s");
    }
    // The set number and the index within the set come from one address: 2:1-3 is set 2, index 2.
    return ExtractCommand(line.inputs.front().input, static_cast<std::size_t>(place->set),
                          place->index(), line.operands[2], device.id, output);
}

}  // namespace

// The sizes in the help fit together: 64 patches of 448 bytes are 28,672 bytes, or 112 messages of
// 256. The 6,016 reverb bytes need 24 messages, the last half full. The 34,688 data bytes and ten
// more for each of the 136 messages make 36,048.
extern const ToolCommand kConvertCommand{
    .name = "convert",
    .synopsis = "convert [-p | --patches-only] [--device-id=HH] IN OUT",
    .summary =
        "IN written to OUT as Save Patch Set (Save Patch) does,\n"
        "a Bulk Dump's reverb types kept",
    .about =
        "Usage: bankwright-dump convert [OPTION]... IN OUT\n"
        "Reads IN as Load Patch Set does (a Standard MIDI File as the dump it records) and writes\n"
        "OUT as Save Patch Set does: 112 messages of 256 data bytes from 02-00-00, with IN's\n"
        "device ID (00h unless all its data messages carry the same one, 00h to 0Fh).\n"
        "When IN is a Bulk Dump (its data go on at 03-60-00 with the reverb types 17 to 32), "
        "those\n"
        "6,016 bytes follow in the same form: 24 more messages, 36,048 bytes in all. A reverb "
        "area\n"
        "that is cut off is left out, and said so on standard error.\n"
        "OUT is replaced atomically; nothing else is written. OUT may not be the same file as IN.\n"
        "An IN of - is standard input; an OUT of - is standard output.\n",
    .options = kConvertOptions,
    .minOperands = 2,
    .maxOperands = 2,
    .readsManyFiles = false,
    .run = RunConvert,
};

// Equal minimum and maximum let RunExtract read operands 1 and 2 without a check; `extern` keeps
// the constant visible to command_list.cpp.
extern const ToolCommand kExtractCommand{
    .name = "extract",
    .synopsis = "extract [--device-id=HH] SET [k:]b-s OUT",
    .summary = "patch b-s of SET written to OUT as a single-patch file",
    .about =
        "Usage: bankwright-dump extract [OPTION]... SET [k:]b-s OUT\n"
        "Writes patch b-s of SET (bank and slot 1..8) to OUT as Save Patch writes it after Load "
        "Patch\n"
        "Set and a click on that patch; k:b-s takes it from the k-th set in SET (1: the first).\n"
        "OUT is replaced atomically; nothing else is written. OUT may not be the same file as "
        "SET.\n"
        "A SET of - is standard input; an OUT of - standard output.\n",
    .options = kExtractOptions,
    .minOperands = 3,
    .maxOperands = 3,
    .readsManyFiles = false,
    .run = RunExtract,
};

}  // namespace bw
