/*
 * Runs the rename command on files in a test folder and compares its exit status, messages and
 * resulting bytes with what is expected. Named and NamedAt put the new name into a copy of the
 * sample data, and the project's own writers turn that into the expected file. The tests cover
 * writing in place and to another file, the inputs that may not be rewritten in place, wrong
 * arguments, a chosen device ID and standard input. Failing runs are also checked for leaving
 * their input as it was.
 */
#include "files/codecs/bulk_dump.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using Rename = DumpToolTest;

// Holds each kind of character that NAME may have: capital and small letters, digits, space and
// hyphen. Its 13 characters leave five codes of padding, so remains of a longer old name would
// show.
constexpr const char* kName = "Glass Mist-09";
// The D-50's codes of kName, padded with spaces (code 0) to 18.
constexpr std::array<std::uint8_t, 18> kCodes{7, 38, 27, 45, 45, 0, 13, 35, 45, 46, 63, 62, 61};
constexpr std::size_t kNameCell = 384;

// Overwrites cells 384 to 401, padding included, so `patch` must span at least 402 bytes.
void Named(std::span<std::uint8_t> patch) {
    std::copy(kCodes.begin(), kCodes.end(), patch.begin() + kNameCell);
}

// Takes the stream by value, so the caller's set stays unnamed and can still serve as input.
// `index` runs from 0 to 63 and stands for place b-s as (b - 1) * 8 + (s - 1): 2-5 is 12, 4-4 is
// 27.
SetStream NamedAt(SetStream stream, int index) {
    Named(std::span(stream).subspan(static_cast<std::size_t>(index) * kPatchBytes, kPatchBytes));
    return stream;
}

std::vector<std::uint8_t> BulkDumpOf(const SetStream& stream, std::span<const std::uint8_t> area,
                                     std::uint8_t device = 0) {
    // `area` must not be longer than a ReverbArea, as the copy has no bound of its own; a shorter
    // one leaves zeros at the end.
    ReverbArea reverb{};
    std::copy(area.begin(), area.end(), reverb.begin());
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(WriteBulkDump(stream, reverb, bytes, {}, device), FileError::None);
    return bytes;
}

std::vector<std::uint8_t> Joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Only the 18 name codes change, and the file comes out as convert writes it: in place, and with
// -o (FILE then stays as it was).
TEST_F(Rename, SetsTheNameCodesOnly) {
    const SetStream set = fixtures::SampleSet(5);
    const PatchData patch = fixtures::SamplePatch(8);
    PatchData named = patch;
    Named(named);
    const auto reverb = fixtures::SampleReverb(3);
    auto fromFive = fixtures::SetFileLayout();
    fromFive.device = 0x05;
    std::vector<std::uint8_t> fiveBytes;
    // The expected file carries device ID 05h like the input's set, but no GS reset: rename keeps
    // the ID it read and drops messages that are not part of the set.
    ASSERT_EQ(WriteSetFile(NamedAt(set, 27), fiveBytes, {}, 0x05), FileError::None);
    const struct {
        const char* name;
        std::vector<std::uint8_t> in;
        std::vector<std::string> place;  // b-s, or none
        std::vector<std::uint8_t> out;
    } cases[] = {
        {"set, first patch", SetFileOf(set), {"1-1"}, SetFileOf(NamedAt(set, 0))},
        {"set, last patch", SetFileOf(set), {"8-8"}, SetFileOf(NamedAt(set, 63))},
        {"set from 05h, with a GS reset stepped over",
         fixtures::InsertedAt(fixtures::SysExDump(set, fromFive), 0, fixtures::GsReset()),
         {"4-4"},
         fiveBytes},
        {"Bulk Dump",
         fixtures::BulkDump(set, reverb),
         {"2-5"},
         BulkDumpOf(NamedAt(set, 12), reverb)},
        {"single patch", PatchFileOf(patch), {}, PatchFileOf(named)},
        {"single patch followed by an EOD",
         Joined(PatchFileOf(patch), fixtures::D50Message(0x45)),
         {},
         PatchFileOf(named)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `n` is raised only when the output path is made below, so both names of a case share one
        // number: f0.syx goes with o0.syx.
        const std::string file = put("f" + std::to_string(n) + ".syx", c.in);
        const std::string out = path("o" + std::to_string(n++) + ".syx");
        std::vector<std::string> args = {"rename", "-o", out, file};
        args.insert(args.end(), c.place.begin(), c.place.end());
        args.push_back(kName);
        const ToolRun copy = run(args);
        EXPECT_EQ(copy.status, 0) << copy.err;
        EXPECT_EQ(fixtures::Mismatch(get(out), c.out), "");
        // This has to come before the second run, which rewrites the same file.
        EXPECT_EQ(fixtures::Mismatch(get(file), c.in), "");

        // Removes "-o" and its path, elements 1 and 2, which leaves the same command working in
        // place.
        args.erase(args.begin() + 1, args.begin() + 3);
        const ToolRun inPlace = run(args);
        EXPECT_EQ(inPlace.status, 0) << inPlace.err;
        EXPECT_EQ(inPlace.out + inPlace.err, "");
        EXPECT_EQ(fixtures::Mismatch(get(file), c.out), "");
    }
}

// A rewrite in place that would lose data is refused, FILE left as it was; -o writes the same
// rename as System Exclusive.
TEST_F(Rename, InPlaceOnlyWhenNothingIsLost) {
    const SetStream set = fixtures::SampleSet(2);
    const SetStream second = fixtures::SampleSet(9);
    const PatchData patch = fixtures::SamplePatch(4);
    PatchData named = patch;
    Named(named);
    const auto bulk = fixtures::BulkDump(set, fixtures::SampleReverb(1));
    // Ends the message of each refused case, after the reason in `why`.
    const std::string give = "; give -o OUT to write it elsewhere as System Exclusive\n";
    // `place` is empty for single patches, which take none. `out` holds only what rename can keep:
    // with two sets in the file, the first one, renamed.
    const struct {
        const char* name;
        std::vector<std::uint8_t> in;
        std::vector<std::string> place;
        std::string why;                // after "FILE: "
        std::vector<std::uint8_t> out;  // with -o
    } cases[] = {
        {"raw set",
         fixtures::RawDump(set),
         {"1-2"},
         "is raw data, not rewritten in place",
         SetFileOf(NamedAt(set, 1))},
        {"raw patch",
         fixtures::RawDump(patch),
         {},
         "is raw data, not rewritten in place",
         PatchFileOf(named)},
        {"MIDI file",
         fixtures::MidiFile(SetFileOf(set), fixtures::MidiLayout{}),
         {"1-2"},
         "is a Standard MIDI File, not rewritten in place",
         SetFileOf(NamedAt(set, 1))},
        {"two sets",
         Joined(SetFileOf(set), SetFileOf(second)),
         {"1-2"},
         "holds 2 sets, not rewritten in place (only the first would be kept)",
         SetFileOf(NamedAt(set, 1))},
        {"cut-off reverb area",
         fixtures::TruncatedTo(bulk, 33000),
         {"1-2"},
         "its reverb area is incomplete (file ends before the data is complete), not rewritten "
         "in place (it would be lost)",
         SetFileOf(NamedAt(set, 1))},
        {"a second set cut off",
         fixtures::TruncatedTo(Joined(SetFileOf(set), SetFileOf(second)), 29792 + 1000),
         {"1-2"},
         "goes on past its data (cut off inside a message), not rewritten in place (that "
         "would be lost)",
         SetFileOf(NamedAt(set, 1))},
        {"a patch with data after it",
         Joined(PatchFileOf(patch), PatchFileOf(patch)),
         {},
         "goes on past the patch's data, not rewritten in place (that would be lost)",
         PatchFileOf(named)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = put("f" + std::to_string(n) + ".syx", c.in);
        std::vector<std::string> args = {"rename", file};
        args.insert(args.end(), c.place.begin(), c.place.end());
        args.push_back(kName);
        const ToolRun r = run(args);
        // Status 1, not 2: the arguments are well formed and it is the file's content that rules
        // out the rewrite.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "bankwright-dump: " + file + ": " + c.why + give);
        EXPECT_EQ(fixtures::Mismatch(get(file), c.in), "");

        const std::string out = path("o" + std::to_string(n++) + ".syx");
        // The option goes in right after the command name, in its long form; the rest of the
        // refused command stays the same, so only the destination makes the difference.
        args.insert(args.begin() + 1, "--output=" + out);
        const ToolRun copy = run(args);
        EXPECT_EQ(copy.status, 0) << copy.err;
        EXPECT_EQ(fixtures::Mismatch(get(out), c.out), "");
    }
    // One input and one output for each case, 14 files for the 7 cases. A temporary file left
    // behind by a refused or finished run would raise the count.
    EXPECT_EQ(entries().size(), 2 * std::size(cases));
}

TEST_F(Rename, WrongNamesPlacesAndFiles) {
    const auto setBytes = SetFileOf(fixtures::SampleSet(1));
    const auto patchBytes = PatchFileOf(fixtures::SamplePatch(1));
    const std::string set = put("set.syx", setBytes);
    const std::string patch = put("patch.syx", patchBytes);
    const std::string chars = " (space, A-Z, a-z, 0-9, -)\nTry 'bankwright-dump rename --help'.\n";
    // Status 2 goes with faults seen in the arguments alone, and those messages end with the
    // pointer to --help. Status 1 goes with faults that depend on the files: {set, "Pad"} is a
    // valid form for a single patch, so it fails only once the file turns out to hold a set. The
    // character outside ASCII is reported as its two UTF-8 bytes, \xC3\xA9.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{set, "1-1", ""},
         2,
         "bankwright-dump: rename: NAME is empty\nTry 'bankwright-dump rename --help'.\n"},
        {{set, "1-1", "ABCDEFGHIJKLMNOPQRS"},
         2,
         "bankwright-dump: rename: NAME has more than 18 characters\n"
         "Try 'bankwright-dump rename --help'.\n"},
        {{set, "1-1", "Pad_1"},
         2,
         "bankwright-dump: rename: NAME holds '_', which is not in the D-50's character table" +
             chars},
        {{patch, "Br\xC3\xA9sil"},
         2,
         "bankwright-dump: rename: NAME holds \\xC3\\xA9, which is not in the D-50's character "
         "table" +
             chars},
        {{set, "9-1", "Pad"},
         2,
         "bankwright-dump: rename: '9-1' is not a place b-s (1-1 to 8-8)\n"
         "Try 'bankwright-dump rename --help'.\n"},
        {{set},
         2,
         "bankwright-dump: rename: wrong number of arguments\n"
         "Try 'bankwright-dump rename --help'.\n"},
        {{set, "Pad"},
         1,
         "bankwright-dump: " + set + ": holds a set: give the place b-s of the patch to rename\n"},
        {{patch, "1-1", "Pad"},
         1,
         "bankwright-dump: " + patch + ": holds a single patch, which takes no place b-s\n"},
        {{"-o", set, set, "1-1", "Pad"},
         1,
         "bankwright-dump: " + set + ": is the same file as " + set + "; nothing written\n"},
        {{path("none.syx"), "1-1", "Pad"},
         1,
         "bankwright-dump: " + path("none.syx") +
             ": cannot open the file for reading: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"rename"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args.back());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // After all the failures both inputs still have their bytes and the folder holds nothing else,
    // so no case wrote an output or left a partial file.
    EXPECT_EQ(get(set), setBytes);
    EXPECT_EQ(get(patch), patchBytes);
    EXPECT_EQ(entries(), (std::vector<std::string>{"patch.syx", "set.syx"}));
}

TEST_F(Rename, ChosenDeviceId) {
    const SetStream set = fixtures::SampleSet(3);
    PatchData patch = fixtures::SamplePatch(3);
    const std::string setFile = put("set.syx", SetFileOf(set));
    const std::string patchFile = put("patch.syx", PatchFileOf(patch));
    std::vector<std::uint8_t> setOut;
    // Index 5 is place 1-6, the one renamed below.
    ASSERT_EQ(WriteSetFile(NamedAt(set, 5), setOut, {}, 0x0B), FileError::None);
    // Only now may the name change: the input file above had to be written with the old one.
    Named(patch);
    std::vector<std::uint8_t> patchOut;
    ASSERT_EQ(WritePatchFile(patch, patchOut, 0x0F), FileError::None);

    EXPECT_EQ(
        run({"rename", "--device-id=0b", "-o", path("out.syx"), setFile, "1-6", kName}).status, 0);
    EXPECT_EQ(fixtures::Mismatch(get(path("out.syx")), setOut), "");
    // Without -o the new device ID goes into the input file itself, along with the name.
    EXPECT_EQ(run({"rename", "--device-id=0F", patchFile, kName}).status, 0);
    EXPECT_EQ(fixtures::Mismatch(get(patchFile), patchOut), "");
    // The ID is read as hexadecimal, so "10" is 16, one past the highest ID, 0F. The runs above
    // show that small and capital digits are both taken.
    const ToolRun bad = run({"rename", "--device-id=10", setFile, "1-6", kName});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "bankwright-dump: rename: '10' is not a device ID: two hex digits, 00 to 0F\n"
              "Try 'bankwright-dump rename --help'.\n");
}

// Standard input cannot be rewritten: its renamed dump goes to standard output.
TEST_F(Rename, StandardInputToStandardOutput) {
    const SetStream set = fixtures::SampleSet(6);
    Streams streams;
    streams.input = SetFileOf(set);
    streams.outputPipe = true;
    const ToolRun r = run({"rename", "-", "3-3", kName}, streams);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto expected = SetFileOf(NamedAt(set, 18));
    // Built from the iterator range, the string keeps the dump's zero bytes, at which a C string
    // would end.
    EXPECT_EQ(r.out, std::string(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace bw::tool_test
