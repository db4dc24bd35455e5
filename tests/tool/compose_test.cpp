/*
 * Runs the compose command on real files and compares the result with sets put together in memory.
 * The fixture writes a folder of sources from a few sample sets and patches, and its copy helpers
 * build the expected set slot by slot, which SetFile or Bulk then encodes. The tests cover the
 * slot arguments and the choice of device ID, lists read from a file or standard input, and the
 * errors. File names in the arguments are relative, so the tool is started inside the folder
 * through runHere.
 */
#include "files/codecs/bulk_dump.h"
#include "files/codecs/set_file.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

// Sources for compose in one folder: sets, a Bulk Dump from device 05h, a file of two sets, a raw
// set, a MIDI file and single patches.
class Compose : public DumpToolTest {
  protected:
    // The base SetUp runs first, ahead of the first put(). The sets and patches below are const
    // members, so they are already built when this runs.
    void SetUp() override {
        DumpToolTest::SetUp();
        auto fromFive = fixtures::SetFileLayout();
        fromFive.device = 0x05;
        // The data of a Bulk Dump is the set followed at once by the reverb data.
        std::vector<std::uint8_t> bulkData(b.begin(), b.end());
        bulkData.insert(bulkData.end(), reverb.begin(), reverb.end());
        put("a.syx", SetFileOf(a));
        put("bulk5.syx", fixtures::SysExDump(bulkData, fromFive));
        put("set5.syx", fixtures::SysExDump(b, fromFive));
        // Two set files end to end: set 1 is a and set 2 is c, which is why two.syx:2:1 means bank
        // 1 of c.
        auto two = SetFileOf(a);
        const auto second = SetFileOf(c);
        two.insert(two.end(), second.begin(), second.end());
        put("two.syx", two);
        put("raw.d50", fixtures::RawDump(c));
        put("seq.mid", fixtures::MidiFile(SetFileOf(b), fixtures::MidiLayout{}));
        put("p.syx", PatchFileOf(p));
        // A colon inside the name itself: the tool must not take ":colon.syx" for a place in a
        // file called "with".
        put("with:colon.syx", PatchFileOf(q));
    }

    // The tool run in the folder, so that its messages name the files as the arguments do.
    ToolRun runHere(const std::vector<std::string>& args, Streams streams = {}) const {
        // env -C changes to the folder before it starts the tool. streams is a copy, so the
        // caller's own prefix stays untouched.
        streams.prefix = {"env", "-C", dir_};
        return run(args, streams);
    }

    // Patch `from` of `source` copied into slot `to` of `stream`.
    static void Copy(SetStream& stream, int to, const SetStream& source, int from) {
        const auto bytes = PatchBytesOf(source, from);
        // Slots count from 0 and follow each other without gaps, kPatchBytes each, so slot 4-3 is
        // index 3 * 8 + 2 = 26. The target must lie inside the set; nothing checks it here.
        std::copy(bytes.begin(), bytes.end(),
                  stream.begin() + static_cast<long>(to) * static_cast<long>(kPatchBytes));
    }
    static void Copy(SetStream& stream, int to, const PatchData& patch) {
        std::copy(patch.begin(), patch.end(),
                  stream.begin() + static_cast<long>(to) * static_cast<long>(kPatchBytes));
    }
    // Banks count from 0 on both sides, while the arguments count from 1: "1=a.syx:4" is
    // CopyBank(all, 0, a, 3).
    static void CopyBank(SetStream& stream, int to, const SetStream& source, int from) {
        for (int s = 0; s < kSlots; ++s) Copy(stream, to * kSlots + s, source, from * kSlots + s);
    }
    static std::vector<std::uint8_t> SetFile(const SetStream& stream, std::uint8_t device) {
        std::vector<std::uint8_t> bytes;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_EQ(WriteSetFile(stream, bytes, {}, device), FileError::None);
        return bytes;
    }
    std::vector<std::uint8_t> Bulk(const SetStream& stream, std::uint8_t device) const {
        // The area starts as zeros, so any part that the reverb data does not reach is zero. The
        // data must not be longer than the area.
        ReverbArea area{};
        std::copy(reverb.begin(), reverb.end(), area.begin());
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(WriteBulkDump(stream, area, bytes, {}, device), FileError::None);
        return bytes;
    }

    const SetStream a = fixtures::SampleSet(11);
    const SetStream b = fixtures::SampleSet(12);
    const SetStream c = fixtures::SampleSet(13);
    const PatchData p = fixtures::SamplePatch(14);
    const PatchData q = fixtures::SamplePatch(15);
    const std::vector<std::uint8_t> reverb = fixtures::SampleReverb(6);
};

// compose writes byte for byte the set that Save Patch Set writes of the same patches put
// together by hand, each source read by the window's readers.
TEST_F(Compose, WritesTheSetBuiltByHand) {
    SetStream all{};
    // Takes the banks of c in reverse, matching "5=raw.d50:4" down to "8=raw.d50:1". Bank 4 gets
    // bank 5 of c here, and the lines below overwrite some of its slots. This has to come first,
    // or it would undo the other copies.
    for (int bank = 0; bank < kBanks; ++bank) CopyBank(all, bank, c, 7 - bank);
    CopyBank(all, 0, a, 3);
    CopyBank(all, 1, c, 0);  // the second set of two.syx
    CopyBank(all, 2, b, 5);  // from the MIDI file
    Copy(all, 3 * kSlots + 2, p);
    Copy(all, 3 * kSlots + 3, q);
    // Slot 4-8 from place 2-2 of set5.syx, index 1 * 8 + 1 = 9.
    Copy(all, 3 * kSlots + 7, b, 9);
    SetStream onBulk = b;
    // Index 63 is slot 8-8, the last one. The same expected set serves two cases: written as a
    // Bulk Dump with its reverb data, and with --patches-only as a plain set.
    Copy(onBulk, 63, p);
    CopyBank(onBulk, 0, a, 7);
    SetStream onA = a;
    Copy(onA, 0, c, 1);
    const std::vector<std::string> byBank = {
        "1=a.syx:4",       "2=two.syx:2:1",     "3=seq.mid:6",        "4-1=raw.d50:5-1",
        "4-2=raw.d50:5-2", "4-3=p.syx",         "4-4=with:colon.syx", "4-5=raw.d50:5-5",
        "4-6=raw.d50:5-6", "4-7=raw.d50:1:5-7", "4-8=set5.syx:2-2",   "5=raw.d50:4",
        "6=raw.d50:3",     "7=raw.d50:2",       "8=raw.d50:1"};
    // The device ID follows the base and not the sources: a patch from set5.syx (05) put on a.syx
    // leaves 00, while a base from 05 gives 05 even with patches from 00. Without a base it is 00,
    // and --device-id overrides the base.
    const struct {
        const char* name;
        std::vector<std::string> args;  // OUT goes first
        std::vector<std::uint8_t> out;
    } cases[] = {
        {"every slot, no base", byBank, SetFile(all, 0x00)},
        {"on a Bulk Dump from 05h",
         {"--base=bulk5.syx", "8-8=p.syx", "1=a.syx:8"},
         Bulk(onBulk, 0x05)},
        {"on a Bulk Dump, patches only",
         {"--base=bulk5.syx", "--patches-only", "8-8=p.syx", "1=a.syx:8"},
         SetFile(onBulk, 0x05)},
        {"on a set, from a set of 05h",
         {"--base=a.syx", "1-1=set5.syx:1:1-1"},
         [&] {
             // Built inside the table entry because no other case needs this set.
             SetStream s = a;
             Copy(s, 0, b, 0);
             return SetFile(s, 0x00);
         }()},
        {"on a set, a chosen device",
         {"--device-id=0E", "--base=a.syx", "1-1=two.syx:2:1-2"},
         SetFile(onA, 0x0E)},
        {"the base alone", {"--base=set5.syx"}, SetFile(b, 0x05)},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string out = "out" + std::to_string(n++) + ".syx";
        std::vector<std::string> args = {"compose"};
        // Two passes put the options before OUT and the slots after it, so case 2 becomes: compose
        // --base=bulk5.syx --patches-only out2.syx 8-8=p.syx 1=a.syx:8. This works because each
        // option here holds its value in the same argument after "=".
        for (const auto& arg : k.args) {
            if (arg.rfind("--", 0) == 0) args.push_back(arg);
        }
        args.push_back(out);
        for (const auto& arg : k.args) {
            if (arg.rfind("--", 0) != 0) args.push_back(arg);
        }
        const ToolRun r = runHere(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // A successful run is silent on both outputs.
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(fixtures::Mismatch(get(path(out)), k.out), "");
    }
}

// Lines of --from-file are added to those of the command line; empty lines and comments are
// skipped; the list may come from standard input, and OUT may be standard output.
TEST_F(Compose, FromFile) {
    SetStream expected = a;
    // Index 9 is slot 2-2, which comes from the command line; bank 8, index 7, comes from the
    // list.
    Copy(expected, 9, p);
    CopyBank(expected, 7, c, 2);
    // The last line without its line end.
    const std::string list = "# bank 8 from the second set\n\n8=two.syx:2:3";
    put("list.txt", std::vector<std::uint8_t>(list.begin(), list.end()));
    const ToolRun fromFile =
        runHere({"compose", "--base=a.syx", "--from-file=list.txt", "out.syx", "2-2=p.syx"});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fixtures::Mismatch(get(path("out.syx")), SetFileOf(expected)), "");

    // Adds slot 7-8, index 6 * 8 + 7 = 55, to the set expected above, since the second run repeats
    // the first run's slots.
    Copy(expected, 6 * kSlots + 7, q);
    // The line break closes the list's open last line. The line after it is commented out; if it
    // were read, slot 7-8 would be given twice, which is a usage error.
    const std::string piped = list + "\n#7-8=p.syx\n7-8=with:colon.syx\n";
    Streams streams;
    streams.input = std::vector<std::uint8_t>(piped.begin(), piped.end());
    streams.outputPipe = true;
    // The two dashes differ by position: the one in --from-file is standard input, the operand is
    // standard output. The value of --base is a separate argument this time.
    const ToolRun r =
        runHere({"compose", "--from-file=-", "--base", "a.syx", "-", "2-2=p.syx"}, streams);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto bytes = SetFileOf(expected);
    EXPECT_EQ(r.out, std::string(bytes.begin(), bytes.end()));
}

// Usage errors (exit 2) and failures (exit 1) write nothing.
TEST_F(Compose, ErrorsAndFailures) {
    put("bad.txt", {'1', '-', '1', '=', 'p', '.', 's', 'y', 'x', '\n', '9', '=', 'x', '\n'});
    put("good.txt", {'1', '-', '1', '=', 'p', '.', 's', 'y', 'x', '\n'});
    const std::string usage = "\nTry 'bankwright-dump compose --help'.\n";
    const std::string none = ": cannot open the file for reading: No such file or directory\n";
    // Usage errors end with the hint to --help and failures do not. When the list has a bad line
    // and its good line also clashes with an argument, the bad line is reported. The first empty
    // slot is named: with banks 1 to 3, 4-1 and 4-3 given, that is 4-2. Two files that cannot be
    // opened are both reported in one run.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{}, 2, "bankwright-dump: compose: wrong number of arguments" + usage},
        {{"out.syx", "1-1"},
         2,
         "bankwright-dump: compose: '1-1' is not SLOT=ITEM, SLOT b-s or b" + usage},
        {{"out.syx", "9=a.syx:1"},
         2,
         "bankwright-dump: compose: '9=a.syx:1' is not SLOT=ITEM, SLOT b-s or b" + usage},
        {{"out.syx", "1-1="},
         2,
         "bankwright-dump: compose: '1-1=' is not SLOT=ITEM, SLOT b-s or b" + usage},
        {{"out.syx", "2:1-1=a.syx"},
         2,
         "bankwright-dump: compose: '2:1-1=a.syx' is not SLOT=ITEM, SLOT b-s or b" + usage},
        {{"--from-file=bad.txt", "out.syx"},
         2,
         "bankwright-dump: compose: '9=x' (line 2 of 'bad.txt') is not SLOT=ITEM, SLOT b-s or b" +
             usage},
        {{"--base=a.syx", "out.syx", "1-1=p.syx", "1-1=a.syx:2-2"},
         2,
         "bankwright-dump: compose: slot 1-1 is given twice" + usage},
        {{"--base=a.syx", "out.syx", "3=a.syx:1", "3=a.syx:2"},
         2,
         "bankwright-dump: compose: bank 3 is given twice" + usage},
        {{"--base=a.syx", "out.syx", "3-4=p.syx", "3=a.syx:2"},
         2,
         "bankwright-dump: compose: bank 3 and slot 3-4 are both given" + usage},
        {{"--base=a.syx", "--from-file=bad.txt", "out.syx", "1=a.syx:2"},
         2,
         "bankwright-dump: compose: '9=x' (line 2 of 'bad.txt') is not SLOT=ITEM, SLOT b-s or b" +
             usage},
        {{"--base=a.syx", "out.syx", "1=a.syx:2-2"},
         2,
         "bankwright-dump: compose: '1=a.syx:2-2': a bank slot takes a bank, FILE:b" + usage},
        {{"--base=a.syx", "out.syx", "1=p.syx"},
         2,
         "bankwright-dump: compose: '1=p.syx': a bank slot takes a bank, FILE:b" + usage},
        {{"--base=a.syx", "out.syx", "1-1=a.syx:2"},
         2,
         "bankwright-dump: compose: '1-1=a.syx:2': a patch slot takes a patch, FILE or FILE:b-s" +
             usage},
        {{"--device-id=10", "--base=a.syx", "out.syx"},
         2,
         "bankwright-dump: compose: '10' is not a device ID: two hex digits, 00 to 0F" + usage},
        {{"--from-file=-", "--base=a.syx", "out.syx", "1-1=-"},
         2,
         "bankwright-dump: compose: '-' (standard input) both the list and a file" + usage},
        {{"out.syx", "1=a.syx:1", "2=a.syx:2", "3=a.syx:3", "4-1=p.syx", "4-3=p.syx"},
         1,
         "bankwright-dump: out.syx: slot 4-2 is left empty and there is no --base; "
         "nothing written\n"},
        {{"out.syx"},
         1,
         "bankwright-dump: out.syx: slot 1-1 is left empty and there is no --base; "
         "nothing written\n"},
        {{"--base=a.syx", "a.syx", "1-1=p.syx"},
         1,
         "bankwright-dump: a.syx: is the same file as a.syx; nothing written\n"},
        {{"--base=set5.syx", "p.syx", "1-1=p.syx"},
         1,
         "bankwright-dump: p.syx: is the same file as p.syx; nothing written\n"},
        {{"--base=a.syx", "--from-file=good.txt", "good.txt"},
         1,
         "bankwright-dump: good.txt: is the same file as good.txt; nothing written\n"},
        {{"--base=p.syx", "out.syx"},
         1,
         "bankwright-dump: p.syx: holds a single patch where a set belongs\n"},
        {{"--base=a.syx", "out.syx", "1-1=p.syx:1-1"},
         1,
         "bankwright-dump: p.syx: holds a single patch where a set belongs\n"},
        {{"--base=a.syx", "out.syx", "1-1=a.syx"},
         1,
         "bankwright-dump: a.syx: holds a set where a single patch belongs (give FILE:b-s)\n"},
        {{"--base=a.syx", "out.syx", "1-1=two.syx:3:1-1"},
         1,
         "bankwright-dump: two.syx: holds 2 sets, no set 3 for '1-1=two.syx:3:1-1'\n"},
        {{"--base=a.syx", "out.syx", "1-1=none.syx", "2=gone.syx:1"},
         1,
         "bankwright-dump: gone.syx" + none + "bankwright-dump: none.syx" + none},
        {{"--base=none.syx", "out.syx"}, 1, "bankwright-dump: none.syx" + none},
        {{"--from-file=none.txt", "out.syx"},
         1,
         "bankwright-dump: none.txt: cannot read the list of slots: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        // The whole argument list serves as the trace, which also works for the first case, where
        // it is empty.
        std::string shown;
        for (const auto& arg : c.args) shown += arg + " ";
        SCOPED_TRACE(shown);
        std::vector<std::string> args = {"compose"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun r = runHere(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // The cases share one folder, so an out.syx left by one would make the later ones fail
        // too; the first failure is the one to look at.
        EXPECT_FALSE(exists(path("out.syx")));
    }
    // Both files were named as OUT in refused cases above, so their bytes must still be those that
    // SetUp wrote.
    EXPECT_EQ(get(path("p.syx")), PatchFileOf(p));
    EXPECT_EQ(get(path("a.syx")), SetFileOf(a));
}

}  // namespace
}  // namespace bw::tool_test
