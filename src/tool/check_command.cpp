#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "files/codecs/data_set.h"
#include "tool/command.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"

namespace bw {

namespace {

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
    return text;
}

std::string HexList(const std::vector<std::uint8_t>& values) {
    if (values.empty()) return "none";
    std::string text;
    for (const std::uint8_t v : values) {
        if (!text.empty()) text += ' ';
        text += Hex(v);
    }
    return text;
}

std::string Address(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X", (address >> 14) & 0x7F,
                  (address >> 7) & 0x7F, address & 0x7F);
    return text;
}

std::string FormName(const InputRead& read) {
    switch (read.form) {
        case FileForm::SystemExclusive:
            return "System Exclusive";
        case FileForm::Raw:
            return "raw data";
        case FileForm::MidiFile:
            return "Standard MIDI File";
    }
    return {};
}

bool Skipped(const InputRead& read) {
    return read.failure.error == FileError::NotRegularFile ||
           read.failure.error == FileError::CannotOpen;
}

// The detail lines of one read, from its survey.
std::string SurveyLines(const DumpSurvey& survey) {
    std::string text;
    if (!survey.systemExclusive()) return text;
    text += "  data messages: " + std::to_string(survey.messages()) + " (" +
            std::to_string(survey.completeMessages()) + " read to their F7h)\n";
    text += "  device IDs: " + HexList(survey.devices()) +
            "; commands: " + HexList(survey.commands()) + "\n";
    if (const auto first = survey.firstAddress()) {
        text += "  addresses: ";
        if (survey.firstAddressJump() != 0) {
            text += "from " + Address(*first) + ", not following on at data message " +
                    std::to_string(survey.firstAddressJump());
        } else if (*first == 0x02 * 16384) {
            text += "follow on from 02-00-00, as in a set dump";
        } else if (*first == 0) {
            text += "follow on from 00-00-00, as in a patch dump";
        } else {
            text += "follow on from " + Address(*first);
        }
        text += "\n";
    }
    text += "  wrong checksums: " + std::to_string(survey.wrongChecksums()) + "\n";
    const std::size_t handshake = survey.handshakeMessages();
    const std::size_t roland = survey.otherRolandMessages();
    const std::size_t others = survey.otherMakerMessages();
    if (handshake + roland + others > 0) {
        text += "  stepped over: " + std::to_string(handshake) + " handshake, " +
                std::to_string(roland) + " other Roland models, " + std::to_string(others) +
                " other makers or universal\n";
    }
    if (survey.realTimeBytes() > 0) {
        text += "  real-time bytes: " + std::to_string(survey.realTimeBytes()) + "\n";
    }
    return text;
}

std::string ReverbLine(const InputRead& read) {
    switch (read.reverb) {
        case ReverbFound::None:
            return {};
        case ReverbFound::Complete:
            return "  besides the patches: the reverb types 17 to 32, from 03-60-00 (Save Patch "
                   "Set does not write them; convert does)\n";
        case ReverbFound::Incomplete:
            return "  besides the patches: the reverb types 17 to 32, from 03-60-00, incomplete: " +
                   DescribeReadFailure(read.reverbFailure) + " (convert writes the patches only)\n";
    }
    return {};
}

struct SurveyedRead {
    InputRead read;
    std::string detail;
    bool highByte = false;  // the cells read hold a byte of 80h or above
    // A patch read holds a name code past the 64 of the D-50's character table.
    bool nameOutsideTable = false;
    bool isSet = false;
};

bool NameOutsideTable(std::span<const std::uint8_t, kPatchBytes> patch) {
    const auto name = patch.subspan(kNameFirstCell, kNameCodes);
    return std::any_of(name.begin(), name.end(), [](std::uint8_t code) { return code > 63; });
}

// 28672 as "28,672".
std::string Thousands(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// Each read goes on past the data to where a sound file ends (Extent::ToTheEnd).
SurveyedRead SurveyedSet(const InputName& file, MidiFileReading reading, bool verbose) {
    SurveyedRead result;
    SetStream stream;
    Surveyed surveyed;
    if (verbose) surveyed = [&](const DumpSurvey& survey) { result.detail = SurveyLines(survey); };
    result.read = ReadSetInput(file, reading, stream, surveyed, Extent::ToTheEnd);
    result.highByte = result.read.ok() && !IsSevenBit(stream);
    result.isSet = true;
    for (int p = 0; result.read.ok() && p < kSetPatches && !result.nameOutsideTable; ++p) {
        result.nameOutsideTable = NameOutsideTable(PatchBytesOf(stream, p));
    }
    return result;
}

SurveyedRead SurveyedPatch(const InputName& file, MidiFileReading reading, bool verbose) {
    SurveyedRead result;
    PatchData data;
    Surveyed surveyed;
    if (verbose) surveyed = [&](const DumpSurvey& survey) { result.detail = SurveyLines(survey); };
    result.read = ReadPatchInput(file, reading, data, surveyed, Extent::ToTheEnd);
    result.highByte = result.read.ok() && !IsSevenBit(data);
    result.nameOutsideTable = result.read.ok() && NameOutsideTable(data);
    return result;
}

// A read that failed for how the file could be read (it changed meanwhile, a read error), not
// for what it holds: the file gets no verdict.
const InputRead* UnreadableRead(std::initializer_list<const InputRead*> reads) {
    for (const InputRead* read : reads) {
        if (!read->ok() && !read->contentFailed()) return read;
    }
    return nullptr;
}

std::string LoadLine(const char* what, const InputRead& read) {
    return std::string("  ") + what +
           (read.ok() ? "loads" : "fails: " + DescribeReadFailure(read.failure)) + "\n";
}

// The reads check makes of one file: as the window reads it, and for a Standard MIDI File also
// as convert reads it. A patch read is made only where it tells more.
struct Reads {
    SurveyedRead set;
    SurveyedRead patch;
    SurveyedRead midiSet;
    SurveyedRead midiPatch;
    bool midi = false;

    // The read that gives the verdict: the set's, unless only the patch loads; for a MIDI file,
    // convert's reading of it.
    const SurveyedRead& decisive() const {
        const SurveyedRead& decisiveSet = midi ? midiSet : set;
        const SurveyedRead& decisivePatch = midi ? midiPatch : patch;
        return !decisiveSet.read.ok() && decisivePatch.read.ok() ? decisivePatch : decisiveSet;
    }
};

// What check reads on to past the verdict's load: every set of the file, or every data byte.
struct ReadOn {
    bool allSets = false;      // -a: what remains after the last whole set counts
    std::size_t moreSets = 0;  // whole sets after the first
};

bool EndsInsideMessage(const ReadFailure& ending) {
    return ending.error == FileError::Truncated && ending.insideMessage &&
           ending.midiError == MidiError::None;
}

// After a set the verdict's load reads: today's reason (the set's last message, a reverb area),
// else the end of the file inside a message; with -a, anything but the end or stepped-over
// messages after the last whole set.
std::string AfterSetUnsound(const InputName& file, MidiFileReading reading,
                            const SurveyedRead& decisive, ReadOn& on) {
    const SetsRead every = ReadEverySet(file, reading);
    if (every.read.ok()) on.moreSets = every.sets.size() - 1;
    const ReadFailure& ending = every.read.ending;
    if (on.allSets && every.read.ok()) {
        if (!ending.failed()) return {};
        if (ending.error == FileError::Truncated && !ending.insideMessage &&
            ending.midiError == MidiError::None) {
            return Thousands(every.dataBytesAfter) + " data bytes after the last set";
        }
        return DescribeReadFailure(ending);
    }
    std::string reason = DescribeReadFailure(decisive.read.ending);
    if (reason.empty() && EndsInsideMessage(ending)) reason = DescribeReadFailure(ending);
    return reason;
}

// After the patch of Load Patch, when no set loads: the end of the file inside a message, or
// more data than a patch but less than a set (a set dump cut off between messages).
std::string AfterPatchUnsound(const InputName& file, MidiFileReading reading,
                              const SurveyedRead& decisive) {
    std::string reason = DescribeReadFailure(decisive.read.ending);
    if (!reason.empty()) return reason;
    const DataBytesRead all = CountDataBytes(file, reading);
    if (!all.read.ok()) return {};
    if (EndsInsideMessage(all.read.ending)) return DescribeReadFailure(all.read.ending);
    // Only a walk that got to the end of the file tells a set cut short.
    if (!all.read.ending.failed() && all.dataBytes > std::uint64_t{kPatchBytes} &&
        all.dataBytes < std::uint64_t{kSetBytes}) {
        return "cut off, " + Thousands(all.dataBytes) + " of " + Thousands(kSetBytes) +
               " data bytes";
    }
    return {};
}

// Why a file the verdict's read loads is no sound D-50 file; empty when it is one.
std::string Unsound(const InputName& file, const Reads& reads, ReadOn& on) {
    const SurveyedRead& decisive = reads.decisive();
    if (!decisive.read.ok()) return {};
    if (decisive.read.form == FileForm::Raw) {
        // No D-50 patch holds such a byte, and no save can write it.
        if (decisive.highByte) return "raw data with a byte of 80h or above";
        // The character table has 64 entries: text, for one, is no D-50 data.
        if (decisive.nameOutsideTable) return "raw data with name codes outside the D-50 table";
        return {};
    }
    const MidiFileReading reading =
        reads.midi ? MidiFileReading::AsRecordedStream : MidiFileReading::AsRawBytes;
    return decisive.isSet ? AfterSetUnsound(file, reading, decisive, on)
                          : AfterPatchUnsound(file, reading, decisive);
}

// What the window's loads do with the file.
std::string WindowVerdict(const Reads& reads) {
    if (reads.set.read.ok()) return "Load Patch Set reads it as " + FormName(reads.set.read);
    if (reads.patch.read.ok()) {
        return "Load Patch reads it as " + FormName(reads.patch.read) +
               "; Load Patch Set fails: " + DescribeReadFailure(reads.set.read.failure);
    }
    return "no load reads it: " + DescribeReadFailure(reads.set.read.failure);
}

// The window takes a MIDI file as raw data; convert is the way to what it records.
std::string MidiVerdict(const Reads& reads) {
    std::string text = "; a Standard MIDI File, ";
    if (reads.midiSet.read.ok()) return text + "from which convert reads a set";
    if (reads.midiPatch.read.ok()) {
        return text + "from which convert --patch reads a patch; convert fails: " +
               DescribeReadFailure(reads.midiSet.read.failure);
    }
    return text +
           "from which convert reads nothing: " + DescribeReadFailure(reads.midiSet.read.failure);
}

// The lines --verbose adds under the file's line.
std::string DetailLines(const Reads& reads) {
    const SurveyedRead& decisive = reads.decisive();
    std::string detail;
    if (reads.midi) {
        const InputRead& m = decisive.read;
        detail += "  form: Standard MIDI File, format " + std::to_string(m.midiFormat) + ", " +
                  std::to_string(m.midiSysExEvents) +
                  " System Exclusive events; the window reads it as raw data\n";
    } else {
        detail += "  form: " + FormName(reads.set.read) + "\n";
    }
    detail += LoadLine("as a set: ", reads.set.read);
    detail += LoadLine("as a single patch: ", reads.patch.read);
    if (reads.midi) {
        detail += LoadLine("convert, as a set: ", reads.midiSet.read);
        detail += LoadLine("convert --patch, as a single patch: ", reads.midiPatch.read);
    }
    detail += decisive.detail;
    detail += ReverbLine(decisive.read);
    const InputRead& counted = decisive.read;
    detail += "  bytes read: " + std::to_string(counted.fileBytesRead);
    if (counted.ok()) {
        const std::uint64_t after =
            counted.fileSize > counted.fileBytesRead ? counted.fileSize - counted.fileBytesRead : 0;
        detail += "; after the data: " + std::to_string(after);
    }
    return detail;
}

// The line of a file: FILE, its keyword (sound, unsound or unreadable), its text.
std::string CheckLine(const InputName& file, std::string_view keyword, std::string_view text,
                      const ToolOutput& output) {
    std::string line = output.fileField(file.path);
    line += keyword;
    line += '\t';
    line += text;
    return line;
}

// Checks one file and writes its line (and its detail); true when the file failed or is
// unsound.
bool CheckFile(const InputName& file, bool verbose, bool allSets, ToolOutput& output) {
    Reads reads;
    reads.set = SurveyedSet(file, MidiFileReading::AsRawBytes, verbose);
    if (Skipped(reads.set.read)) {
        output.line(CheckLine(file, "unreadable",
                              "skipped: " + DescribeReadFailure(reads.set.read.failure), output));
        return true;
    }
    if (reads.set.read.contentFailed() || verbose) {
        reads.patch = SurveyedPatch(file, MidiFileReading::AsRawBytes, verbose);
    }
    std::string text = WindowVerdict(reads);
    reads.midi = reads.set.read.midiFile;
    if (reads.midi) {
        reads.midiSet = SurveyedSet(file, MidiFileReading::AsRecordedStream, verbose);
        if (reads.midiSet.read.contentFailed() || verbose) {
            reads.midiPatch = SurveyedPatch(file, MidiFileReading::AsRecordedStream, verbose);
        }
        text += MidiVerdict(reads);
    }
    if (const InputRead* failed = UnreadableRead(
            {&reads.set.read, &reads.patch.read, &reads.midiSet.read, &reads.midiPatch.read})) {
        output.line(CheckLine(file, "unreadable", "failed: " + DescribeReadFailure(failed->failure),
                              output));
        return true;
    }
    const SurveyedRead& decisive = reads.decisive();
    ReadOn on{.allSets = allSets};
    const std::string unsound = Unsound(file, reads, on);
    if (!unsound.empty()) text += "; unsound: " + unsound;
    if (!allSets && on.moreSets > 0) {
        text += "; " + std::to_string(on.moreSets) +
                (on.moreSets == 1 ? " more set" : " more sets") + " after the data";
    }
    const char* keyword = !decisive.read.ok() ? "unreadable"
                          : unsound.empty()   ? "sound"
                                              : "unsound";
    output.line(CheckLine(file, keyword, text, output));
    if (verbose) output.lines(DetailLines(reads));
    return !decisive.read.ok() || !unsound.empty();
}

}  // namespace

int CheckCommand(InputList& files, bool verbose, bool allSets, ToolOutput& output) {
    bool anyFailed = false;
    while (const std::optional<InputEntry> entry = files.next()) {
        if (entry->failure.empty()) {
            anyFailed = CheckFile(entry->input, verbose, allSets, output) || anyFailed;
        } else if (entry->failureNamesInput) {
            output.line(
                CheckLine(entry->input, "unreadable", "skipped: " + entry->failure, output));
            anyFailed = true;
        } else {
            ReportedFailure(*entry, output);
        }
    }
    const int status = output.exitStatus();
    return anyFailed ? 1 : status;
}

namespace {

constexpr OptionSpec kVerbose{
    'v', "--verbose", "", "",
    "also the form, both loads, and for System Exclusive the data messages,\n"
    "device IDs, commands, addresses, wrong checksums, the messages stepped\n"
    "over, the reverb types of a Bulk Dump and the bytes after the data"};

constexpr OptionSpec kCheckOptions[] = {
    kVerbose,
    AllSetsOption("read every set in a file to its end: what follows the last whole set,\n"
                  "but messages stepped over, makes the file unsound"),
    NullOption(),
    RecursiveOption("check the *.syx, *.d50, *.p50 and *.mid files below each folder"),
    FilesFromOption("the names of the files to check, each ended by a NUL, from F (- for\n"
                    "standard input) instead of the command line"),
};

int RunCheck(CommandLine& line, ToolOutput& output) {
    InputList files(std::move(line.inputs), line.has(kRecursiveName));
    return CheckCommand(files, line.has(kVerbose), line.has(kAllSetsName), output);
}

}  // namespace

extern const ToolCommand kCheckCommand{
    .name = "check",
    .synopsis = "check [-arvz] FILE...",
    .summary =
        "what the window does with each file, and whether it\n"
        "is sound",
    .about =
        "Usage: bankwright-dump check [OPTION]... FILE...\n"
        "  or:  bankwright-dump check [OPTION]... --files0-from=F\n"
        "For each file, one line: FILE, TAB, a keyword (sound, unsound or unreadable), TAB, what "
        "the\n"
        "window's Load Patch Set and Load Patch do with it, and why. A Standard MIDI File is read "
        "by the window as raw data; the line also says\n"
        "what convert reads from it. Anything but a regular file is skipped unopened. A FILE of -\n"
        "is standard input.\n"
        "A file that loads but is no sound D-50 file gets \"; unsound: \" and the reason at the "
        "end "
        "of\n"
        "its line: cut off (check reads on to the end of the file), or raw data with a byte of 80h "
        "or\n"
        "above or with name codes outside the D-50 table. The exit status is then 1, as for a "
        "file\n"
        "no load reads. Further sets after the first are counted at the end of the line; with -a "
        "they\n"
        "are read, and anything after the last whole set but messages stepped over is "
        "unsound.\n",
    .options = kCheckOptions,
    .minOperands = 1,
    .maxOperands = -1,
    .readsManyFiles = true,
    .run = RunCheck,
};

}  // namespace bw
