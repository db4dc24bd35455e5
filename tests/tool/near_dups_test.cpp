// dups --near through the binary, against a pair-by-pair search of the same small collection.
#include <algorithm>
#include <numeric>
#include <random>

#include "tool/patch_place.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using NearDups = DumpToolTest;

// One patch as the test put it in a file. The order of a vector of these is the order in which the
// expected output lists groups and their members, so it has to follow the order of the command's
// file arguments.
struct Met {
    std::string file;
    std::string place;  // "b-s" or "-"
    PatchData data;
};

// Patches that differ only in the cells from kNameFirstCell on, kNameCodes of them, are 0 apart,
// so they come out as "same" whatever their names.
int SoundBytesApart(const PatchData& a, const PatchData& b) {
    int n = 0;
    for (int c = 0; c < kPatchBytes; ++c) {
        const bool name = c >= kNameFirstCell && c < kNameFirstCell + kNameCodes;
        if (!name && a[static_cast<std::size_t>(c)] != b[static_cast<std::size_t>(c)]) ++n;
    }
    return n;
}

// dups --near=N's output, found by comparing every pair.
std::string PairByPair(const std::vector<Met>& met, int near) {
    std::vector<std::size_t> root(met.size());
    std::iota(root.begin(), root.end(), 0U);
    // The walk ends because a root is only ever pointed at a lower index.
    const auto find = [&](std::size_t x) {
        while (root[x] != x) x = root[x];
        return x;
    };
    for (std::size_t i = 0; i < met.size(); ++i) {
        for (std::size_t j = i + 1; j < met.size(); ++j) {
            if (SoundBytesApart(met[i].data, met[j].data) <= near) {
                const std::size_t a = find(i);
                const std::size_t b = find(j);
                // The lower index stays the root, so a group's root is its earliest member. If 0
                // is near 1 and 1 is near 2, all three end under 0, even when 0 and 2 are further
                // apart than near.
                root[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    std::vector<std::vector<std::size_t>> groups(met.size());
    // Members go in by rising index, which makes group[0] the root itself.
    for (std::size_t i = 0; i < met.size(); ++i) groups[find(i)].push_back(i);
    std::erase_if(groups, [](const auto& g) { return g.size() < 2; });
    // Larger groups come first; the stable sort leaves groups of equal size in the order of their
    // first members.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    std::string out;
    for (const auto& group : groups) {
        if (!out.empty()) out += "\n";
        // Distance is taken from the first member only, not between every two. In a chain it can
        // exceed near: with near 1, steps that change two different cells give "at most 2 bytes".
        int most = 0;
        for (const std::size_t m : group) {
            most = std::max(most, SoundBytesApart(met[m].data, met[group[0]].data));
        }
        out += most == 0
                   ? std::string("same\n")
                   : "near, at most " + std::to_string(most) + (most == 1 ? " byte\n" : " bytes\n");
        for (const std::size_t m : group) {
            out += met[m].file + "\t" + met[m].place + "\t" + ShownName(met[m].data) + "\n";
        }
    }
    return out;
}

TEST_F(NearDups, AsAPairByPairSearchFindsThem) {
    // The fixed seed gives the same collection on every run, so a failure can be repeated.
    std::mt19937 random(25);
    const auto byte = [&](unsigned limit) { return static_cast<std::uint8_t>(random() % limit); };
    const auto fresh = [&] {
        PatchData patch{};
        for (auto& b : patch) b = byte(128);
        for (int c = 0; c < kNameCodes; ++c) patch[kNameFirstCell + c] = byte(64);
        return patch;
    };
    // Patches near a few bases, some near one another only through a third (chains), many
    // unrelated; names changed at random, which never counts.
    std::vector<PatchData> bases;
    for (int i = 0; i < 12; ++i) bases.push_back(fresh());
    const auto variant = [&] {
        if (random() % 3 == 0) return fresh();
        PatchData patch = bases[random() % bases.size()];
        const unsigned changes = random() % 7;
        for (unsigned k = 0; k < changes; ++k) {
            // Draws among the sound cells only, then steps over the name: a draw of kNameFirstCell
            // becomes the first cell after it. Cells or values may repeat, so the patch ends up to
            // 6 bytes from its base, not always as many as drawn.
            unsigned cell = random() % (kPatchBytes - kNameCodes);
            if (cell >= kNameFirstCell) cell += kNameCodes;
            patch[cell] = byte(128);
        }
        if (random() % 2 == 0) patch[kNameFirstCell + random() % kNameCodes] = byte(64);
        if (random() % 4 == 0) bases.push_back(patch);  // the next may chain on from it
        return patch;
    };
    std::vector<Met> met;
    std::vector<std::string> args;
    for (int f = 0; f < 4; ++f) {
        SetStream set{};
        const std::string file = path("set" + std::to_string(f) + ".syx");
        for (int p = 0; p < kSetPatches; ++p) {
            const PatchData patch = variant();
            std::copy(patch.begin(), patch.end(), set.begin() + p * kPatchBytes);
            // Pushed in file order, then place order, to match args below.
            met.push_back({file, PatchPlace(p), patch});
        }
        put("set" + std::to_string(f) + ".syx", SetFileOf(set));
        args.push_back(file);
    }
    for (int f = 0; f < 3; ++f) {
        const PatchData patch = variant();
        const std::string file = put("one" + std::to_string(f) + ".syx", PatchFileOf(patch));
        met.push_back({file, "-", patch});
        args.push_back(file);
    }
    // Takes in 1 and 16, the two ends of the range that UsageErrors tests from outside with 0 and
    // 17.
    for (const int near : {1, 3, 4, 6, 16}) {
        SCOPED_TRACE(near);
        std::vector<std::string> command = {"dups", "--near=" + std::to_string(near)};
        command.insert(command.end(), args.begin(), args.end());
        const ToolRun r = run(command);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string expected = PairByPair(met, near);
        // Without a near group the comparison would only exercise exact duplicates.
        ASSERT_NE(expected.find("near, at most"), std::string::npos);  // the fixture holds some
        EXPECT_EQ(r.out, expected);
    }
}

TEST_F(NearDups, UsageErrors) {
    const std::string set = put("set.syx", SetFileOf(fixtures::SampleSet(1)));
    // Left open after the quote; each case adds the rejected text and the closing quote.
    const std::string range = "dups: --near takes a number of bytes from 1 to 16, not '";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"dups", "--near=0", set}, range + "0'"},
        {{"dups", "--near=17", set}, range + "17'"},
        {{"dups", "--near=4x", set}, range + "4x'"},
        {{"dups", "--near=", set}, range + "'"},
        {{"dups", "--near=-1", set}, range + "-1'"},
        {{"dups", "--exact", "--near=2", set}, "dups: --near cannot go with --exact"},
        {{"names", "-z", "--printout", set},
         "names: --printout takes no --null: its lines are for a printer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The hint names the subcommand that was run, so it is built from the first argument.
        EXPECT_EQ(r.err, "bankwright-dump: " + c.err + "\nTry 'bankwright-dump " + c.args[0] +
                             " --help'.\n");
    }
}

}  // namespace
}  // namespace bw::tool_test
