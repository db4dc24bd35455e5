/*
 * Runs dups over sets and single-patch files written for each test and compares its output
 * exactly, with status 0 whether or not duplicates turn up. The helpers build sets whose patches
 * all differ and then plant chosen copies, so each expected group comes from a copy the test made
 * itself. That rests on the ids: sets take 64 in a row from their first id, and the planted
 * patches 77 and 78 lie outside those ranges. One test covers how patches are grouped and ordered,
 * the other that one file reached by several names counts once.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "support/codecs/dump_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using Dups = DumpToolTest;

// Sample patches repeat their data every 127 seeds; two cells made from the id keep every patch
// here distinct from every other.
PatchData Distinct(int id) {
    // Ids 77 and 204 are 127 apart and share their sample data, but the two cells become 0, 77 for
    // the first and 1, 76 for the second. Seven bits in each cell tell ids up to 16383 apart.
    PatchData patch = fixtures::SamplePatch(id);
    patch[0] = static_cast<std::uint8_t>((id >> 7) & 0x7F);
    patch[1] = static_cast<std::uint8_t>(id & 0x7F);
    return patch;
}

SetStream DistinctSet(int first) {
    SetStream set;
    for (int k = 0; k < kSetPatches; ++k) {
        const PatchData patch = Distinct(first + k);
        std::copy(patch.begin(), patch.end(), set.begin() + k * kPatchBytes);
    }
    return set;
}

SetStream WithPatch(SetStream set, int index, const PatchData& patch) {
    std::copy(patch.begin(), patch.end(), set.begin() + index * kPatchBytes);
    return set;
}

// Code 1 shows as the letter A, so "Patch 77" becomes "Patch 77A". No cell outside the name
// changes, so the patch still groups with its original unless --exact is given.
PatchData Renamed(PatchData patch, std::uint8_t code) {
    patch[kNameFirstCell + 8] = code;  // "Patch 77" gets one more letter
    return patch;
}

TEST_F(Dups, Table) {
    const PatchData shared = Distinct(77);
    const PatchData other = Distinct(78);
    // Index 5 is slot 1-6, and index 40 (5 * 8 + 0) in the next set is slot 6-1.
    const SetStream a = WithPatch(DistinctSet(0), 5, shared);
    const SetStream b = WithPatch(DistinctSet(100), 40, Renamed(shared, 1));
    SetStream pasted = DistinctSet(200);  // bank 2 pasted over bank 7
    // Banks 2 and 7 start at patches 8 and 48, so the two runs of eight patches do not overlap, as
    // copy_n needs.
    std::copy_n(pasted.begin() + 1 * 8 * kPatchBytes, 8 * kPatchBytes,
                pasted.begin() + 6 * 8 * kPatchBytes);
    const std::string setA = put("a.syx", SetFileOf(a));
    const std::string setB = put("b.syx", SetFileOf(b));
    const std::string single = put("one.syx", PatchFileOf(shared));
    const std::string singleOther = put("other.syx", PatchFileOf(other));
    const std::string pastedSet = put("pasted.syx", SetFileOf(pasted));
    const std::string plain = put("plain.syx", SetFileOf(DistinctSet(300)));

    // Eight pairs, one per patch of the bank, in order of first place with an empty line between
    // groups. Bank 2 holds ids 208 to 215, and its copies in bank 7 keep those names.
    std::string pastedGroups;
    for (int s = 0; s < 8; ++s) {
        if (s > 0) pastedGroups += "\n";
        const std::string name = "Patch " + std::to_string(200 + 8 + s);
        pastedGroups += pastedSet + "\t2-" + std::to_string(s + 1) + "\t" + name + "\n";
        pastedGroups += pastedSet + "\t7-" + std::to_string(s + 1) + "\t" + name + "\n";
    }
    // Groups with more members come first: in the last case the three copies of Patch 77 precede
    // the pairs of pasted.syx, although that file is given first. Within a group, lines follow the
    // order of the files on the command line.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"same patch under two names in two sets",
         {"dups", setA, setB},
         setA + "\t1-6\tPatch 77\n" + setB + "\t6-1\tPatch 77A\n"},
        {"with --exact, two names are two patches", {"dups", "--exact", setA, setB}, ""},
        {"a single-patch file holding a patch of a set",
         {"dups", "--exact", single, setA, singleOther},
         single + "\t-\tPatch 77\n" + setA + "\t1-6\tPatch 77\n"},
        {"largest group first, in the order given",
         {"dups", setB, single, setA},
         setB + "\t6-1\tPatch 77A\n" + single + "\t-\tPatch 77\n" + setA + "\t1-6\tPatch 77\n"},
        {"a set with a bank pasted twice", {"dups", pastedSet}, pastedGroups},
        {"no duplicates at all", {"dups", plain, setA, singleOther}, ""},
        {"groups by size, then by first place",
         {"dups", pastedSet, setA, setB, single},
         setA + "\t1-6\tPatch 77\n" + setB + "\t6-1\tPatch 77A\n" + single + "\t-\tPatch 77\n\n" +
             pastedGroups},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// A file met more than once, by any name, is read once: no patch is a duplicate of itself, and
// a real duplicate elsewhere still groups with it once.
TEST_F(Dups, SameFileByAnyName) {
    const PatchData shared = Distinct(77);
    const std::string one = put("one.syx", PatchFileOf(shared));
    // The folder has to exist before put writes files into it.
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    const std::string set = put("sub/set.syx", SetFileOf(DistinctSet(0)));
    // Index 9 is slot 2-2, the one real duplicate of one.syx.
    const std::string other =
        put("sub/other.syx", SetFileOf(WithPatch(DistinctSet(100), 9, shared)));
    ASSERT_EQ(::symlink(one.c_str(), path("link.syx").c_str()), 0);
    // Standard input is one.syx itself, so dups has to recognise the file without a name to go by.
    Streams fromOne;
    fromOne.inputFile = one;
    const std::string pair = one + "\t-\tPatch 77\n" + other + "\t2-2\tPatch 77\n";
    // In the folder case one.syx, its link and the files in sub are each reached more than once,
    // yet the output is the same single pair, under the name one.syx and not link.syx. With --near
    // the pair follows a line "same".
    const struct {
        const char* name;
        std::vector<std::string> args;
        Streams streams;
        std::string out;
    } cases[] = {
        {"f f", {"dups", one, one}, {}, ""},
        {"f and f through ./", {"dups", one, dir_ + "/./one.syx"}, {}, ""},
        {"f and a link to it", {"dups", one, path("link.syx")}, {}, ""},
        {"a set twice", {"dups", set, set}, {}, ""},
        {"f as a file and as standard input", {"dups", one, "-"}, fromOne, ""},
        {"overlapping folders", {"dups", "-r", dir_, path("sub"), set}, {}, pair},
        {"given twice beside a real duplicate", {"dups", one, other, one, other}, {}, pair},
        {"the same with --near", {"dups", "--near=3", one, other, one}, {}, "same\n" + pair},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args, c.streams);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

}  // namespace
}  // namespace bw::tool_test
