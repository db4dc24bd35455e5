#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "files/codecs/data_set.h"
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
        case InputForm::SystemExclusive:
            return "System Exclusive";
        case InputForm::Raw:
            return "raw data";
        case InputForm::MidiFile:
            return "Standard MIDI File";
    }
    return {};
}

bool Skipped(const InputRead& read) {
    return read.error == FileError::NotRegularFile || read.error == FileError::CannotOpen;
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
                   ReverbReason(read) + " (convert writes the patches only)\n";
    }
    return {};
}

struct SurveyedRead {
    InputRead read;
    std::string detail;
    bool highByte = false;  // the cells read hold a byte of 80h or above
};

// Each read goes on past the data to where a sound file ends (Extent::Check).
SurveyedRead SurveyedSet(const InputName& file, Reading reading, bool verbose) {
    SurveyedRead result;
    SetStream stream;
    Surveyed surveyed;
    if (verbose) surveyed = [&](const DumpSurvey& survey) { result.detail = SurveyLines(survey); };
    result.read = ReadSetInput(file, reading, stream, surveyed, Extent::Check);
    result.highByte = result.read.ok() && !IsSevenBit(stream);
    return result;
}

SurveyedRead SurveyedPatch(const InputName& file, Reading reading, bool verbose) {
    SurveyedRead result;
    PatchData data;
    Surveyed surveyed;
    if (verbose) surveyed = [&](const DumpSurvey& survey) { result.detail = SurveyLines(survey); };
    result.read = ReadPatchInput(file, reading, data, surveyed, Extent::Check);
    result.highByte = result.read.ok() && !IsSevenBit(data);
    return result;
}

// A read that failed for how the file could be read (it changed meanwhile, a read error), not
// for what it holds: the file gets no verdict.
const InputRead* ReadFailure(std::initializer_list<const InputRead*> reads) {
    for (const InputRead* read : reads) {
        if (!read->ok() && !read->contentFailed()) return read;
    }
    return nullptr;
}

// Why a file the verdict's read loads is no sound D-50 file; empty when it is one.
std::string Unsound(const SurveyedRead& decisive) {
    if (!decisive.read.ok()) return {};
    // No D-50 patch holds such a byte, and no save can write it.
    if (decisive.read.form == InputForm::Raw && decisive.highByte) {
        return "raw data with a byte of 80h or above";
    }
    return CutReason(decisive.read);
}

std::string LoadLine(const char* what, const InputRead& read) {
    return std::string("  ") + what + (read.ok() ? "loads" : "fails: " + InputReason(read)) + "\n";
}

}  // namespace

int CheckCommand(InputList& files, bool verbose, ToolOutput& output) {
    bool anyFailed = false;
    while (const std::optional<InputEntry> entry = files.next()) {
        const InputName& file = entry->input;
        std::string line = EscapedPath(file.path) + "\t";
        if (!entry->failure.empty()) {
            if (entry->aboutInput) {
                output.line(line + "skipped: " + entry->failure);
                anyFailed = true;
            } else {
                ReportedFailure(*entry, output);
            }
            continue;
        }
        const SurveyedRead set = SurveyedSet(file, Reading::Window, verbose);
        if (Skipped(set.read)) {
            output.line(line + "skipped: " + InputReason(set.read));
            anyFailed = true;
            continue;
        }
        SurveyedRead patch;
        if (set.read.contentFailed() || verbose) {
            patch = SurveyedPatch(file, Reading::Window, verbose);
        }
        if (set.read.ok()) {
            line += "Load Patch Set reads it as " + FormName(set.read);
        } else if (patch.read.ok()) {
            line += "Load Patch reads it as " + FormName(patch.read) +
                    "; Load Patch Set fails: " + InputReason(set.read);
        } else {
            line += "no load reads it: " + InputReason(set.read);
        }
        // The window takes a MIDI file as raw data; convert is the way to what it records, and
        // its reading is the one that judges the file.
        SurveyedRead midiSet;
        SurveyedRead midiPatch;
        const bool midi = set.read.midiFile;
        if (midi) {
            midiSet = SurveyedSet(file, Reading::Convert, verbose);
            if (midiSet.read.contentFailed() || verbose) {
                midiPatch = SurveyedPatch(file, Reading::Convert, verbose);
            }
            line += "; a Standard MIDI File, ";
            if (midiSet.read.ok()) {
                line += "from which convert reads a set";
            } else if (midiPatch.read.ok()) {
                line += "from which convert --patch reads a patch; convert fails: " +
                        InputReason(midiSet.read);
            } else {
                line += "from which convert reads nothing: " + InputReason(midiSet.read);
            }
        }
        if (const InputRead* failed =
                ReadFailure({&set.read, &patch.read, &midiSet.read, &midiPatch.read})) {
            output.line(EscapedPath(file.path) + "\tfailed: " + InputReason(*failed));
            anyFailed = true;
            continue;
        }
        // The verdict follows the read that gives it: the set's, unless only the patch loads;
        // for a MIDI file, convert's reading of it.
        const SurveyedRead& decisiveSet = midi ? midiSet : set;
        const SurveyedRead& decisivePatch = midi ? midiPatch : patch;
        const SurveyedRead& decisive =
            !decisiveSet.read.ok() && decisivePatch.read.ok() ? decisivePatch : decisiveSet;
        const std::string unsound = Unsound(decisive);
        if (!unsound.empty()) line += "; unsound: " + unsound;
        anyFailed = anyFailed || !decisive.read.ok() || !unsound.empty();
        output.line(line);
        if (!verbose) continue;

        std::string detail;
        if (midi) {
            const InputRead& m = decisive.read;
            detail += "  form: Standard MIDI File, format " + std::to_string(m.midiFormat) + ", " +
                      std::to_string(m.midiSysExEvents) +
                      " System Exclusive events; the window reads it as raw data\n";
        } else {
            detail += "  form: " + FormName(set.read) + "\n";
        }
        detail += LoadLine("as a set: ", set.read);
        detail += LoadLine("as a single patch: ", patch.read);
        if (midi) {
            detail += LoadLine("convert, as a set: ", midiSet.read);
            detail += LoadLine("convert --patch, as a single patch: ", midiPatch.read);
        }
        detail += decisive.detail;
        detail += ReverbLine(decisive.read);
        const InputRead& counted = decisive.read;
        detail += "  bytes read: " + std::to_string(counted.fileBytesRead);
        if (counted.ok()) {
            detail +=
                "; after the data: " + std::to_string(counted.fileSize > counted.fileBytesRead
                                                          ? counted.fileSize - counted.fileBytesRead
                                                          : 0);
        }
        output.line(detail);
    }
    const int status = output.exitStatus();
    return anyFailed ? 1 : status;
}

}  // namespace bw
