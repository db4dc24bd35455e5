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
};

// Each read goes on past the data to where a sound file ends (Extent::ToTheEnd).
SurveyedRead SurveyedSet(const InputName& file, MidiFileReading reading, bool verbose) {
    SurveyedRead result;
    SetStream stream;
    Surveyed surveyed;
    if (verbose) surveyed = [&](const DumpSurvey& survey) { result.detail = SurveyLines(survey); };
    result.read = ReadSetInput(file, reading, stream, surveyed, Extent::ToTheEnd);
    result.highByte = result.read.ok() && !IsSevenBit(stream);
    return result;
}

SurveyedRead SurveyedPatch(const InputName& file, MidiFileReading reading, bool verbose) {
    SurveyedRead result;
    PatchData data;
    Surveyed surveyed;
    if (verbose) surveyed = [&](const DumpSurvey& survey) { result.detail = SurveyLines(survey); };
    result.read = ReadPatchInput(file, reading, data, surveyed, Extent::ToTheEnd);
    result.highByte = result.read.ok() && !IsSevenBit(data);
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

// Why a file the verdict's read loads is no sound D-50 file; empty when it is one.
std::string Unsound(const SurveyedRead& decisive) {
    if (!decisive.read.ok()) return {};
    // No D-50 patch holds such a byte, and no save can write it.
    if (decisive.read.form == FileForm::Raw && decisive.highByte) {
        return "raw data with a byte of 80h or above";
    }
    return DescribeReadFailure(decisive.read.ending);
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

// Checks one file and writes its line (and its detail); true when the file failed or is
// unsound.
bool CheckFile(const InputName& file, bool verbose, ToolOutput& output) {
    Reads reads;
    reads.set = SurveyedSet(file, MidiFileReading::AsRawBytes, verbose);
    if (Skipped(reads.set.read)) {
        output.line(output.fileField(file.path) + "skipped: " + DescribeReadFailure(reads.set.read.failure));
        return true;
    }
    if (reads.set.read.contentFailed() || verbose) {
        reads.patch = SurveyedPatch(file, MidiFileReading::AsRawBytes, verbose);
    }
    std::string line = output.fileField(file.path) + WindowVerdict(reads);
    reads.midi = reads.set.read.midiFile;
    if (reads.midi) {
        reads.midiSet = SurveyedSet(file, MidiFileReading::AsRecordedStream, verbose);
        if (reads.midiSet.read.contentFailed() || verbose) {
            reads.midiPatch = SurveyedPatch(file, MidiFileReading::AsRecordedStream, verbose);
        }
        line += MidiVerdict(reads);
    }
    if (const InputRead* failed = UnreadableRead(
            {&reads.set.read, &reads.patch.read, &reads.midiSet.read, &reads.midiPatch.read})) {
        output.line(output.fileField(file.path) + "failed: " + DescribeReadFailure(failed->failure));
        return true;
    }
    const SurveyedRead& decisive = reads.decisive();
    const std::string unsound = Unsound(decisive);
    if (!unsound.empty()) line += "; unsound: " + unsound;
    output.line(line);
    if (verbose) output.lines(DetailLines(reads));
    return !decisive.read.ok() || !unsound.empty();
}

}  // namespace

int CheckCommand(InputList& files, bool verbose, ToolOutput& output) {
    bool anyFailed = false;
    while (const std::optional<InputEntry> entry = files.next()) {
        if (entry->failure.empty()) {
            anyFailed = CheckFile(entry->input, verbose, output) || anyFailed;
        } else if (entry->failureNamesInput) {
            output.line(output.fileField(entry->input.path) + "skipped: " + entry->failure);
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
    NullOption(),
    RecursiveOption("check the *.syx, *.d50, *.p50 and *.mid files below each folder"),
    FilesFromOption("the names of the files to check, each ended by a NUL, from F (- for\n"
                    "standard input) instead of the command line"),
};

int RunCheck(CommandLine& line, ToolOutput& output) {
    InputList files(std::move(line.inputs), line.has(kRecursiveName));
    return CheckCommand(files, line.has(kVerbose), output);
}

}  // namespace

extern const ToolCommand kCheckCommand{
    .name = "check",
    .synopsis = "check [-rvz] FILE...",
    .summary =
        "what the window does with each file, and whether it\n"
        "is sound",
    .about =
        "Usage: bankwright-dump check [OPTION]... FILE...\n"
        "  or:  bankwright-dump check [OPTION]... --files0-from=F\n"
        "For each file, one line: FILE, TAB, what the window's Load Patch Set and Load Patch do "
        "with\n"
        "it, and why. A Standard MIDI File is read by the window as raw data; the line also says\n"
        "what convert reads from it. Anything but a regular file is skipped unopened. A FILE of -\n"
        "is standard input.\n"
        "A file that loads but is no sound D-50 file gets \"; unsound: \" and the reason at the "
        "end "
        "of\n"
        "its line: cut off (check reads on to the end of the message holding the last data byte, "
        "of a\n"
        "Bulk Dump through its reverb types, and a MIDI file to its end), or raw data with a byte "
        "of\n"
        "80h or above. The exit status is then 1, as for a file no load reads.\n",
    .options = kCheckOptions,
    .minOperands = 1,
    .maxOperands = -1,
    .readsManyFiles = true,
    .run = RunCheck,
};

}  // namespace bw
