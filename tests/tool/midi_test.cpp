/*
 * Checks how the command-line tool handles dumps recorded in Standard MIDI Files. A test builds a
 * System Exclusive dump, wraps it with fixtures::MidiFile under a MidiLayout that sets the
 * recording style or plants a fault, writes it to the test's folder and runs names, check, convert
 * or extract on it. Expected results come from outside the tool's MIDI path: the same dump as a
 * .syx file, the file writers, or the window's readers, which see a MIDI file as plain bytes.
 * Output, exit status and error text are compared exactly in most places, so a change of wording
 * in the tool shows up here.
 */
#include "files/codecs/midi_file_source.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using fixtures::MidiLayout;
using MidiFiles = DumpToolTest;

// Replaces each occurrence from left to right. `from` must not be empty: find would then match at
// every position and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        // Steps past the inserted text, so a `to` that itself contains `from` is not matched again
        // and the loop ends.
        at += to.size();
    }
    return text;
}

// Builds the first part of check's line: what the window makes of the MIDI file's own bytes,
// headers included, without unpacking any event. The set is tried before the patch, as a file long
// enough for a set also loads as a patch. When neither loads, the set's error is the one reported.
// "raw data" is fixed text here, so this suits MIDI files only.
std::string WindowVerdict(const std::vector<std::uint8_t>& bytes) {
    const SetFileRead set = WindowSet(bytes);
    const PatchFileRead patch = WindowPatch(bytes);
    if (set.error == FileError::None) return "Load Patch Set reads it as raw data";
    if (patch.error == FileError::None) {
        return "Load Patch reads it as raw data; Load Patch Set fails: " +
               std::string(DescribeFileError(set.error));
    }
    return "no load reads it: " + std::string(DescribeFileError(set.error));
}

std::string Reason(MidiError error) {
    return std::string(DescribeMidiError(error));
}

// Fields not named here keep their MidiLayout defaults, so these layouts carry no planted fault
// such as a changed track length.
MidiLayout Layout(int format, bool conductor, bool split, bool channel, bool unknown) {
    MidiLayout l;
    l.format = format;
    l.conductorTrack = conductor;
    l.splitMessages = split;
    l.channelEvents = channel;
    l.unknownChunk = unknown;
    return l;
}

// Each way of recording a dump gives through names, check and convert what the same dump as a
// .syx file gives.
TEST_F(MidiFiles, AsTheSameDumpInASysExFile) {
    const struct {
        const char* name;
        std::size_t perMessage;
        MidiLayout layout;
    } cases[] = {
        {"format 0, 128-byte messages", 128, Layout(0, false, false, false, false)},
        {"format 1, conductor track first", 256, Layout(1, true, false, false, false)},
        {"F0h packets and F7h continuations", 256, Layout(0, false, true, false, false)},
        {"running status and meta events between", 128, Layout(0, false, false, true, false)},
        {"an unknown chunk", 256, Layout(1, false, false, false, true)},
    };
    // Serves as the sample set's seed and as the file number, so each case has its own data and
    // its own pair of files.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dumpLayout = fixtures::SetFileLayout();
        dumpLayout.dataPerMessage = c.perMessage;
        // Differs from the 00h of the tool's own files, so the device ID checks below cannot pass
        // on a default.
        dumpLayout.device = 0x05;
        const auto sysex = fixtures::SysExDump(fixtures::SampleSet(n), dumpLayout);
        const auto midiBytes = fixtures::MidiFile(sysex, c.layout);
        const std::string syx = put("d" + std::to_string(n) + ".syx", sysex);
        const std::string mid = put("d" + std::to_string(n) + ".mid", midiBytes);
        ++n;

        const ToolRun namesSyx = run({"names", syx});
        const ToolRun namesMid = run({"names", mid});
        EXPECT_EQ(namesMid.status, 0) << namesMid.err;
        // The lines begin with the file's path, the one permitted difference, so it is swapped
        // before comparing.
        EXPECT_EQ(namesMid.out, Replaced(namesSyx.out, syx, mid));

        const ToolRun check = run({"check", mid});
        EXPECT_EQ(check.status, 0);
        EXPECT_EQ(check.out, mid + "\tsound\t" + WindowVerdict(midiBytes) +
                                 "; a Standard MIDI File, from which convert reads a set\n");
        const ToolRun verbose = run({"check", "--verbose", mid});
        // The count is of whole messages: 28672 bytes of set data make 224 events at 128 bytes
        // each and 112 at 256. Split messages count once, so the F7h case expects 112 as well.
        const std::string form = "  form: Standard MIDI File, format " +
                                 std::to_string(c.layout.format) + ", " +
                                 std::to_string(28672 / c.perMessage) +
                                 " System Exclusive events; the window reads it as raw data";
        EXPECT_NE(verbose.out.find(form + "\n"), std::string::npos) << verbose.out;
        EXPECT_NE(verbose.out.find("  device IDs: 05h;"), std::string::npos) << verbose.out;

        ASSERT_EQ(run({"convert", mid, path("from-mid")}).status, 0);
        ASSERT_EQ(run({"convert", syx, path("from-syx")}).status, 0);
        EXPECT_EQ(get(path("from-mid")), get(path("from-syx")));
        ASSERT_EQ(run({"extract", mid, "4-4", path("one-mid")}).status, 0);
        // The dump's device ID is kept.
        std::vector<std::uint8_t> one;
        // Position 4-4 is bank 4, patch 4, both counted from 1, which gives index 3 * 8 + 3 = 27
        // in the set.
        ASSERT_EQ(WritePatchFile(PatchOf(WindowSet(sysex).stream, 3 * 8 + 3), one, 0x05),
                  FileError::None);
        EXPECT_EQ(get(path("one-mid")), one);
    }
}

// Faults before the first patch is complete leave nothing to read; a fault later still leaves
// the patch Load Patch would read.
TEST_F(MidiFiles, Failures) {
    const auto sysex = fixtures::SysExDump(fixtures::SampleSet(1), fixtures::SetFileLayout());
    const auto whole = fixtures::MidiFile(sysex, MidiLayout{});
    MidiLayout cutChunk;
    // A negative change: the track declares too few bytes and ends within the first patch's 448
    // data bytes, while the file itself stays whole.
    cutChunk.trackLengthChange = 300 - static_cast<int>(whole.size());
    MidiLayout longDelta;
    // A MIDI delta time takes at most four bytes, so a fifth is an error.
    longDelta.longDeltaAt = 1;
    auto status = sysex;
    status[fixtures::DataOffset(10)] = 0x90;  // a note-on inside an F0h event's bytes
    const std::string statusReason(DescribeFileError(FileError::StatusByte));
    // The cut lengths are chosen around the data sizes: 300 bytes cannot hold a patch of 448,
    // while 20000 hold the first patch but not a set of 28672. The status byte case expects a dump
    // error rather than a MIDI one, because its chunks and events are well formed and only the
    // recorded dump is wrong.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string reason;
        bool patchLoads;
    } cases[] = {
        {"cut file", fixtures::TruncatedTo(whole, 300), Reason(MidiError::PastFile), false},
        {"cut chunk", fixtures::MidiFile(sysex, cutChunk), Reason(MidiError::PastChunk), false},
        {"5-byte delta", fixtures::MidiFile(sysex, longDelta), Reason(MidiError::LongDelta), false},
        {"no System Exclusive", fixtures::MidiFile({}, MidiLayout{}), Reason(MidiError::NoSysEx),
         false},
        {"cut file after the first patch", fixtures::TruncatedTo(whole, 20000),
         Reason(MidiError::PastFile), true},
        {"status byte among the data", fixtures::MidiFile(status, MidiLayout{}), statusReason,
         false},
        // The stream it records stays under the limit and the file does not: the file counts.
        {"over the read limit",
         fixtures::MidiFile(fixtures::DatalessMessages(kReadLimit / 10), MidiLayout{}),
         Reason(MidiError::OverReadLimit), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mid = put("f" + std::to_string(n++) + ".mid", c.bytes);
        const std::string& reason = c.reason;
        const ToolRun names = run({"names", mid});
        EXPECT_EQ(names.status, c.patchLoads ? 0 : 1);
        // A lone patch has "-" in place of a bank position. Reading it counts as success for
        // names, so the cut goes unmentioned and the status is 0.
        EXPECT_EQ(names.out, c.patchLoads ? mid + "\t-\tPatch 1\n" : "");
        EXPECT_EQ(names.err, c.patchLoads ? "" : "bankwright-dump: " + mid + ": " + reason + "\n");

        // Whether convert's patch is whole the rest of the file tells: here it is cut off.
        const ToolRun check = run({"check", mid});
        // The keyword follows the MIDI reading, not the window's verdict: the cut chunk's file is
        // long enough to load as a raw set, yet its line says unreadable.
        EXPECT_EQ(check.out, mid + (c.patchLoads ? "\tunsound\t" : "\tunreadable\t") +
                                 WindowVerdict(c.bytes) + "; a Standard MIDI File, " +
                                 (c.patchLoads ? "from which convert --patch reads a patch; "
                                                 "convert fails: "
                                               : "from which convert reads nothing: ") +
                                 reason +
                                 (c.patchLoads ? "; unsound: cut off inside a MIDI chunk" : "") +
                                 "\n");
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.err, "");

        // Without --patch, convert wants a whole set, so it fails even where a patch could be
        // read, and it must leave no output file behind.
        const ToolRun convert = run({"convert", mid, path("out.syx")});
        EXPECT_EQ(convert.status, 1);
        EXPECT_EQ(convert.err, "bankwright-dump: " + mid + ": " + reason + "\n");
        EXPECT_FALSE(exists(path("out.syx")));
    }
}

// A sequencer's recording with a GS reset first reads as the dump alone. A track whose length
// runs past the end of the file after all the data still converts, and check calls it unsound;
// a track whose end-of-track event runs past its own length leaves the data whole.
TEST_F(MidiFiles, GsResetFirstAndTrackCutAfterTheData) {
    const SetStream set = fixtures::SampleSet(8);
    const auto sysex = fixtures::SysExDump(set, fixtures::SetFileLayout());
    MidiLayout longTrack;
    // The track claims ten bytes more than the file has.
    longTrack.trackLengthChange = 10;
    MidiLayout shortTrack;
    // The end-of-track event is FFh 2Fh 00h; two bytes fewer leave just its FFh inside the track.
    shortTrack.trackLengthChange = -2;
    const std::string gsFirst =
        put("gs.mid",
            fixtures::MidiFile(fixtures::InsertedAt(sysex, 0, fixtures::GsReset()), MidiLayout{}));
    const std::string cut = put("cut.mid", fixtures::MidiFile(sysex, longTrack));
    const std::string tail = put("tail.mid", fixtures::MidiFile(sysex, shortTrack));
    for (const std::string& mid : {gsFirst, cut, tail}) {
        SCOPED_TRACE(mid);
        ASSERT_EQ(run({"convert", mid, path("out.syx")}).status, 0);
        // Equality with the set's own file also shows that nothing of the GS reset reaches the
        // output.
        EXPECT_EQ(get(path("out.syx")), SetFileOf(set));
    }
    for (const std::string& mid : {gsFirst, tail}) {
        const ToolRun sound = run({"check", mid});
        EXPECT_EQ(sound.status, 0) << mid;
        EXPECT_EQ(sound.out.find("unsound"), std::string::npos) << sound.out;
    }
    const ToolRun unsound = run({"check", cut});
    // The status follows soundness, not whether convert works: this same file converted with
    // status 0 above.
    EXPECT_EQ(unsound.status, 1);
    EXPECT_NE(unsound.out.find("; a Standard MIDI File, from which convert reads a set; unsound: "
                               "cut off inside a MIDI chunk\n"),
              std::string::npos)
        << unsound.out;
}

// A MIDI file that records a single patch: convert --patch and names read it as one.
TEST_F(MidiFiles, SinglePatch) {
    const PatchData patch = fixtures::SamplePatch(30);
    const auto sysex = fixtures::SysExDump(patch, fixtures::PatchFileLayout());
    const std::string mid = put("one.mid", fixtures::MidiFile(sysex, MidiLayout{}));
    EXPECT_EQ(run({"names", mid}).out, mid + "\t-\tPatch 30\n");
    // The option is needed because the recording holds one patch and plain convert asks for a set.
    // The result must match a patch file written directly, byte for byte.
    ASSERT_EQ(run({"convert", "--patch", mid, path("one.syx")}).status, 0);
    EXPECT_EQ(get(path("one.syx")), PatchFileOf(patch));
    const ToolRun check = run({"check", mid});
    // The set's failure is the dump's own error, not a MIDI one: the file is intact and simply
    // records too little data for a set.
    EXPECT_NE(check.out.find("from which convert --patch reads a patch; convert fails: file ends "
                             "before the data is complete"),
              std::string::npos)
        << check.out;
}

}  // namespace
}  // namespace bw::tool_test
