// diff through the binary: its lines and exit status for sets, patches and Bulk Dumps.
#include "support/codecs/dump_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using Diff = DumpToolTest;

// Name cells are counted from here: kNameCell + 3 is the name's fourth letter, and kNameCell +
// kNameCodes is the first cell past the name.
constexpr int kNameCell = kNameFirstCell;

// The set is taken by value and the changed copy returned, so the caller's sample stays as it was.
// Patches count from 0 and cells from the start of their patch: patch 8, cell 13 is byte 8 *
// kPatchBytes + 13.
SetStream With(SetStream set, int index, int cell, std::uint8_t value) {
    set[static_cast<std::size_t>(index * kPatchBytes + cell)] = value;
    return set;
}

// A's byte changed to one its sample never holds there, so that the change always counts.
SetStream Bumped(const SetStream& set, int index, int cell) {
    // The mask wraps 127 to 0, so the new value stays within the 7 bits a System Exclusive data
    // byte can hold and still differs from the old one.
    const std::uint8_t was = set[static_cast<std::size_t>(index * kPatchBytes + cell)];
    return With(set, index, cell, static_cast<std::uint8_t>((was + 1) & 0x7F));
}

std::string NameAt(const SetStream& set, int index) {
    return ShownName(PatchBytesOf(set, index));
}

// The value in decimal, as -v prints it: to_string takes the byte as an int, not as a character.
std::string Byte(const SetStream& set, int index, int cell) {
    return std::to_string(set[static_cast<std::size_t>(index * kPatchBytes + cell)]);
}

// One A is compared with a different B in each case, and the whole output is pinned: status 0 and
// no text for equal sets, status 1 and a line per changed slot otherwise. Slots are written
// bank-patch from 1, eight patches to a bank, so index 8 is 2-1, index 18 (2 * 8 + 2) is 3-3 and
// index 63 is 8-8.
TEST_F(Diff, SetsSlotBySlot) {
    const SetStream a = fixtures::SampleSet(1);
    const std::string fileA = put("a.syx", SetFileOf(a));
    // 1-2 renamed; 2-1 one byte of Upper Partial 1; 8-8 a byte of Upper Partial 2 and one of
    // the Patch block past the name; 3-3 both.
    const SetStream renamed = With(a, 1, kNameCell + 3, 60);
    const SetStream oneByte = Bumped(a, 8, 13);
    const SetStream twoBlocks = Bumped(Bumped(a, 63, 64), 63, kNameCell + kNameCodes);
    const SetStream both = Bumped(With(a, 18, kNameCell, 61), 18, 200);
    // Built on renamed, so the new name of 1-2 is already in it. The edits touch different cells,
    // so the order of the nested calls makes no difference.
    SetStream all =
        Bumped(Bumped(Bumped(With(renamed, 18, kNameCell, 61), 18, 200), 8, 13), 63, 64);
    all = Bumped(all, 63, kNameCell + kNameCodes);
    SetStream swapped = a;  // 1-1 and 1-2 change places
    // Both copies read from a rather than from swapped, so the second one still finds the original
    // patch 1-2 after the first has overwritten it.
    std::copy_n(a.begin(), kPatchBytes, swapped.begin() + kPatchBytes);
    std::copy_n(a.begin() + kPatchBytes, kPatchBytes, swapped.begin());

    // A line has four fields with tabs between them: the slot, the name in A, the name in B and
    // what changed.
    const std::string renamedLine = "1-2\t" + NameAt(a, 1) + "\t" + NameAt(renamed, 1) + "\tname\n";
    const std::string oneByteLine =
        "2-1\t" + NameAt(a, 8) + "\t" + NameAt(a, 8) + "\tsound: 1 byte in Upper Partial 1\n";
    // Two cells of 3-3 differ, but the count says 1 byte: the renamed cell is reported by the word
    // name and left out of the sound's bytes.
    const std::string bothLine = "3-3\t" + NameAt(a, 18) + "\t" + NameAt(both, 18) +
                                 "\tname and sound: 1 byte in Lower Partial 1\n";
    // The count is the total over the blocks listed after it, here one byte in each. The cell
    // right after the name counts as sound, in the block Patch.
    const std::string twoBlocksLine = "8-8\t" + NameAt(a, 63) + "\t" + NameAt(a, 63) +
                                      "\tsound: 2 bytes in Upper Partial 2, Patch\n";
    // In the swap cases, "moved to" tells where A's patch of that slot is found in B: the line for
    // 1-1 shows the names of old and new 1-1 and says that the old one is now at 1-2.
    const struct {
        const char* name;
        SetStream b;
        std::vector<std::string> options;
        int status;
        std::string out;
    } cases[] = {
        {"the same", a, {}, 0, ""},
        {"a name", renamed, {}, 1, renamedLine},
        {"one byte", oneByte, {}, 1, oneByteLine},
        {"one byte, with -v",
         oneByte,
         {"-v"},
         1,
         oneByteLine + "  Upper Partial 1 +13: " + Byte(a, 8, 13) + " -> " + Byte(oneByte, 8, 13) +
             "\n"},
        {"two blocks", twoBlocks, {}, 1, twoBlocksLine},
        {"name and sound", both, {}, 1, bothLine},
        {"all of them, in slot order",
         all,
         {},
         1,
         renamedLine + oneByteLine + bothLine + twoBlocksLine},
        {"--moved: a name alone is no move", renamed, {"--moved"}, 1, renamedLine},
        {"--moved: two patches swapped",
         swapped,
         {"--moved"},
         1,
         "1-1\t" + NameAt(a, 0) + "\t" + NameAt(a, 1) + "\tmoved to 1-2\n" + "1-2\t" +
             NameAt(a, 1) + "\t" + NameAt(a, 0) + "\tmoved to 1-1\n"},
        {"--moved -v: a move has no byte lines",
         swapped,
         {"--moved", "-v"},
         1,
         "1-1\t" + NameAt(a, 0) + "\t" + NameAt(a, 1) + "\tmoved to 1-2\n" + "1-2\t" +
             NameAt(a, 1) + "\t" + NameAt(a, 0) + "\tmoved to 1-1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own B under the same name, while A was written once before the
        // loop.
        const std::string fileB = put("b.syx", SetFileOf(c.b));
        std::vector<std::string> args = {"diff"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(fileA);
        args.push_back(fileB);
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        // Finding differences gives status 1 but is no error, so standard error has to stay empty
        // in these cases too.
        EXPECT_EQ(r.err, "");
    }
    // Without --moved, a swap is two changes; the count is the samples' own.
    const std::string fileB = put("b.syx", SetFileOf(swapped));
    const ToolRun plain = run({"diff", fileA, fileB});
    EXPECT_EQ(plain.status, 1);
    const std::vector<std::string> lines = Lines(plain.out);
    // An assertion that ends the test here, as the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u) << plain.out;
    // rfind with position 0 can match at the start of the line alone, so a result of 0 means that
    // the line begins with this text. The byte count after it is left open.
    EXPECT_EQ(
        lines[0].rfind("1-1\t" + NameAt(a, 0) + "\t" + NameAt(a, 1) + "\tname and sound: ", 0), 0u);
    EXPECT_EQ(
        lines[1].rfind("1-2\t" + NameAt(a, 1) + "\t" + NameAt(a, 0) + "\tname and sound: ", 0), 0u);
}

// Single patches come as a file of their own, as file:slot, as file:set:slot or from standard
// input, and the same change must give the same line whichever way each side is named.
TEST_F(Diff, TwoPatches) {
    const SetStream a = fixtures::SampleSet(1);
    const SetStream b = Bumped(a, 8, 13);
    const std::string setA = put("a.syx", SetFileOf(a));
    const std::string setB = put("b.syx", SetFileOf(b));
    // Index 8 is slot 2-1, so these files hold the same patches as a.syx:2-1 and b.syx:2-1.
    const std::string patchA = put("one.syx", PatchFileOf(PatchOf(a, 8)));
    const std::string patchB = put("other.syx", PatchFileOf(PatchOf(b, 8)));
    // Two sets in one file, as cat a.syx b.syx > both.syx makes it.
    std::vector<std::uint8_t> twoSets = SetFileOf(a);
    // The changed set goes second, so both.syx:1:2-1 is A's patch and both.syx:2:2-1 is B's.
    // Comparing the two shows that the set number is obeyed.
    const std::vector<std::uint8_t> second = SetFileOf(b);
    twoSets.insert(twoSets.end(), second.begin(), second.end());
    const std::string both = put("both.syx", twoSets);
    // A set whose name holds a colon and ends like an address.
    const std::string colon = put("x:1-1", SetFileOf(a));
    // The slot field is a dash when two patches are compared, even if both were taken from a slot
    // of a set.
    const std::string changed =
        "-\t" + NameAt(a, 8) + "\t" + NameAt(a, 8) + "\tsound: 1 byte in Upper Partial 1\n";
    Streams fromB;
    fromB.inputFile = patchB;
    // The file x:1-1 is found when :2-1 follows its name, as the last address is taken off and the
    // rest names the file. Given bare, its own ending is taken as the address, which leaves a file
    // x that was not written, hence status 2.
    const struct {
        const char* name;
        std::vector<std::string> args;
        Streams streams;
        int status;
        std::string out;
    } cases[] = {
        {"two single-patch files", {"diff", patchA, patchB}, {}, 1, changed},
        {"a patch of each set", {"diff", setA + ":2-1", setB + ":2-1"}, {}, 1, changed},
        {"a patch of a set and a single-patch file", {"diff", setA + ":2-1", patchA}, {}, 0, ""},
        {"two places of one set", {"diff", setB + ":2-1", setB + ":2-1"}, {}, 0, ""},
        {"the first set named k:", {"diff", setA + ":1:2-1", patchB}, {}, 1, changed},
        {"the second set of a file", {"diff", both + ":1:2-1", both + ":2:2-1"}, {}, 1, changed},
        {"the second set beside its own file", {"diff", both + ":2:2-1", patchB}, {}, 0, ""},
        {"a set the file does not hold", {"diff", both + ":3:2-1", patchB}, {}, 2, ""},
        {"standard input", {"diff", patchA, "-"}, fromB, 1, changed},
        {"a colon in the file's name", {"diff", colon + ":2-1", patchB}, {}, 1, changed},
        {"a name that ends like an address is read as one (x, missing)",
         {"diff", colon, setA},
         {},
         2,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args, c.streams);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// Whatever stops a comparison gives status 2, distinct from the 1 for differences, with nothing on
// standard output and the exact message on standard error.
TEST_F(Diff, Trouble) {
    const SetStream a = fixtures::SampleSet(1);
    const std::string set = put("a.syx", SetFileOf(a));
    const std::string patch = put("one.syx", PatchFileOf(PatchOf(a, 0)));
    const std::string cut = put("cut.syx", fixtures::TruncatedTo(SetFileOf(a), 300));
    // Errors in the command line itself (a bank as operand, standard input twice, too few
    // operands) say "diff:" and end with the hint to --help; errors about what the files are or
    // hold do not. When a set meets a patch, the message names the patch first in either order of
    // operands. The "--" ends the options before the operand "-".
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"a set beside a patch",
         {"diff", set, patch},
         "bankwright-dump: '" + patch + "' is a single patch and '" + set +
             "' a set: diff compares two sets or two patches\n"},
        {"a patch beside a set",
         {"diff", set + ":1-1", set},
         "bankwright-dump: '" + set + ":1-1' is a single patch and '" + set +
             "' a set: diff compares two sets or two patches\n"},
        {"a missing file",
         {"diff", set, path("none.syx")},
         "bankwright-dump: " + path("none.syx") +
             ": cannot open the file for reading: No such file or directory\n"},
        {"a file no load reads",
         {"diff", cut, set},
         "bankwright-dump: " + cut + ": file ends before the data is complete\n"},
        {"a place in a single-patch file",
         {"diff", patch + ":1-1", set + ":1-1"},
         "bankwright-dump: " + patch + ": holds a single patch, not a set\n"},
        {"a set the file does not hold",
         {"diff", set + ":1-1", set + ":2:1-1"},
         "bankwright-dump: " + set + ": holds 1 set, no set 2\n"},
        {"a bank",
         {"diff", set + ":2", set + ":3"},
         "bankwright-dump: diff: '" + set +
             ":2' names a bank: diff compares two sets or two patches\n"
             "Try 'bankwright-dump diff --help'.\n"},
        {"standard input twice",
         {"diff", "--", "-", "-:1-1"},
         "bankwright-dump: diff: '-' (standard input) named more than once\n"
         "Try 'bankwright-dump diff --help'.\n"},
        {"one operand",
         {"diff", set},
         "bankwright-dump: diff: wrong number of arguments\nTry 'bankwright-dump diff --help'.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// Bulk Dumps carry a reverb area besides the 64 patches. It is compared as a whole and gets one
// line after the patches' lines.
TEST_F(Diff, ReverbAreasOfBulkDumps) {
    const SetStream a = fixtures::SampleSet(1);
    const std::vector<std::uint8_t> reverb = fixtures::SampleReverb(2);
    // Flipping the lowest bit changes each of the three bytes for certain and keeps it within 7
    // bits, so the expected count is exactly 3.
    std::vector<std::uint8_t> other = reverb;
    for (const std::size_t at : {0U, 100U, 6015U})
        other[at] = static_cast<std::uint8_t>(other[at] ^ 1);
    const std::string bulk = put("bulk.syx", fixtures::BulkDump(a, reverb));
    const std::string same = put("same.syx", fixtures::BulkDump(a, reverb));
    const std::string changed = put("changed.syx", fixtures::BulkDump(a, other));
    // Patch 1-1 and the reverb area both differ here, which shows the order of the two kinds of
    // line.
    const std::string patchChanged = put("patch.syx", fixtures::BulkDump(Bumped(a, 0, 0), other));
    const std::string plain = put("plain.syx", SetFileOf(a));
    // A plain set file has no reverb area. An area on one side alone counts as a difference, with
    // status 1, even though all 64 patches are equal.
    const struct {
        const char* name;
        std::string a;
        std::string b;
        int status;
        std::string out;
    } cases[] = {
        {"the same", bulk, same, 0, ""},
        {"three bytes of the area", bulk, changed, 1, "reverb 17-32: 3 bytes\n"},
        {"after the patches' lines", bulk, patchChanged, 1,
         "1-1\t" + NameAt(a, 0) + "\t" + NameAt(a, 0) +
             "\tsound: 1 byte in Upper Partial 1\nreverb 17-32: 3 bytes\n"},
        {"only A a Bulk Dump", bulk, plain, 1, "reverb 17-32: only in A\n"},
        {"only B a Bulk Dump", plain, bulk, 1, "reverb 17-32: only in B\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run({"diff", c.a, c.b});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

}  // namespace
}  // namespace bw::tool_test
