/*
 * Checks that PatchGrouper finds the same groups as a slow search over every pair of patches, in
 * the same order and with the same names and distances. Collection makes patches from a seed,
 * BruteForce works out the expected groups and ExpectSameGroups compares the two. The grouper
 * takes two passes: add for every patch, then provide for the ones that wanted lists, and finish
 * only after that. Further tests pin down the order of groups, the reported distance and the
 * failures of the second pass; the last two look up patches by running number and recognise a file
 * met twice.
 */
#include "tool/patch_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace bw {
namespace {

constexpr int kNameEnd = kNameFirstCell + kNameCodes;

bool InName(int cell) {
    return cell >= kNameFirstCell && cell < kNameEnd;
}

// The name cells are redrawn below 64 to hold name codes. Elsewhere two such patches agree in a
// cell with a chance of 1 in 128, so unrelated ones lie far beyond 16 bytes, the largest limit
// tried.
PatchData RandomPatch(std::mt19937& random) {
    PatchData patch{};
    for (auto& b : patch) b = static_cast<std::uint8_t>(random() % 128);
    for (int c = kNameFirstCell; c < kNameEnd; ++c)
        patch[c] = static_cast<std::uint8_t>(random() % 64);
    return patch;
}

// `patch` with `bytes` cells outside the name changed, each to another value.
PatchData Changed(PatchData patch, int bytes, std::mt19937& random) {
    std::vector<int> cells;
    for (int c = 0; c < kPatchBytes; ++c) {
        if (!InName(c)) cells.push_back(c);
    }
    // Taking the first `bytes` entries of a shuffled list picks distinct cells, so no cell is
    // changed twice and the result lies exactly `bytes` from the input. `bytes` must not exceed
    // the number of cells outside the name.
    std::shuffle(cells.begin(), cells.end(), random);
    for (int k = 0; k < bytes; ++k) {
        const auto c = static_cast<std::size_t>(cells[static_cast<std::size_t>(k)]);
        // A step of 1 to 126 modulo 128 cannot lead back to the old value, and the result stays
        // within 7 bits: 127 with a step of 1 becomes 0.
        patch[c] = static_cast<std::uint8_t>((patch[c] + 1 + random() % 126) % 128);
    }
    return patch;
}

PatchData Renamed(PatchData patch, std::mt19937& random) {
    // Flipping bit 5 changes the code yet keeps it below 64: 5 becomes 37.
    patch[kNameFirstCell + random() % kNameCodes] ^= 0x20;
    return patch;
}

// Mostly distinct patches, with renamed and exact copies, near copies of 1 to 20 bytes, chains
// whose ends lie further apart than their links, and families that share whole blocks (so share
// parts) yet differ widely elsewhere; all shuffled.
std::vector<PatchData> Collection(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<PatchData> patches;
    for (int i = 0; i < 150; ++i) patches.push_back(RandomPatch(random));
    // The draws below rely on this order: 0 to 149 are random patches and 150 to 169 renamed ones,
    // so an exact copy, drawn from the first 170, may be of a renamed patch.
    for (int i = 0; i < 20; ++i) patches.push_back(Renamed(patches[random() % 150], random));
    for (int i = 0; i < 10; ++i) patches.push_back(patches[random() % 170]);
    for (int i = 0; i < 60; ++i) {
        patches.push_back(
            Changed(patches[random() % 150], 1 + static_cast<int>(random() % 20), random));
    }
    for (int chain = 0; chain < 8; ++chain) {
        PatchData link = patches[random() % 150];
        for (int step = 0; step < 4; ++step) {
            // Each step changes the previous link, not the start, so the fourth may lie up to 20
            // bytes from the start while neighbours stay within 5.
            link = Changed(link, 1 + static_cast<int>(random() % 5), random);
            patches.push_back(link);
        }
    }
    for (int family = 0; family < 4; ++family) {
        const PatchData base = RandomPatch(random);
        for (int member = 0; member < 6; ++member) {
            PatchData patch = RandomPatch(random);
            std::copy_n(base.begin(), 192, patch.begin());  // the Upper half
            patches.push_back(patch);
        }
    }
    std::shuffle(patches.begin(), patches.end(), random);
    return patches;
}

int Distance(const PatchData& a, const PatchData& b, bool wholePatch) {
    int count = 0;
    for (int c = 0; c < kPatchBytes; ++c) {
        if ((wholePatch || !InName(c)) && a[c] != b[c]) ++count;
    }
    return count;
}

NameCodes NameOf(const PatchData& patch) {
    NameCodes name{};
    std::copy_n(patch.begin() + kNameFirstCell, kNameCodes, name.begin());
    return name;
}

// The groups as a pair-by-pair comparison of every two patches finds them.
PatchGroups BruteForce(const std::vector<PatchData>& patches, GroupRule rule) {
    const std::size_t n = patches.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0U);
    auto root = [&](std::size_t x) {
        while (parent[x] != x) x = parent[x];
        return x;
    };
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b < n; ++b) {
            if (Distance(patches[a], patches[b], rule.wholePatch) <= rule.nearBytes) {
                const std::size_t ra = root(a), rb = root(b);
                // The smaller root stays root, so a component's root is its smallest index. Links
                // carry over: if 1 is near 4 and 4 is near 6, all three end under root 1, even
                // when 1 and 6 lie further apart than the limit.
                parent[std::max(ra, rb)] = std::min(ra, rb);
            }
        }
    }
    // Filed in index order under their root, members come out ascending and components in the
    // order of their first patch. The stable sort below keeps that order among groups of one size.
    std::vector<std::vector<std::uint32_t>> components(n);
    for (std::size_t i = 0; i < n; ++i)
        components[root(i)].push_back(static_cast<std::uint32_t>(i));
    std::erase_if(components, [](const auto& c) { return c.size() < 2; });
    std::stable_sort(components.begin(), components.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    PatchGroups groups;
    for (const auto& members : components) {
        // `begin` is taken before the members are appended, so it is the group's offset in the
        // flat `members` and `names`.
        PatchGroup group{groups.members.size(), members.size(), 0};
        for (const std::uint32_t m : members) {
            groups.members.push_back(m);
            groups.names.push_back(NameOf(patches[m]));
            // Measured from the first member and without the name, so a chained group can report
            // more than nearBytes.
            group.maxBytes =
                std::max(group.maxBytes, Distance(patches[m], patches[members[0]], false));
        }
        if (rule.wholePatch) group.maxBytes = 0;
        groups.groups.push_back(group);
    }
    return groups;
}

// Runs the grouper as dups will: every patch added, the wanted ones given again.
GroupError Group(const std::vector<PatchData>& patches, GroupRule rule, PatchGroups& out,
                 const std::vector<bool>& keep = {}) {
    PatchGrouper grouper(rule);
    grouper.reserve(patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i) {
        // add must return the patch's index, since the wanted list and the groups refer to patches
        // by it. With an empty `keep` no patch is kept.
        EXPECT_EQ(grouper.add(patches[i], i < keep.size() && keep[i]), i);
    }
    const std::vector<std::uint32_t> wanted = grouper.wanted();
    EXPECT_TRUE(std::is_sorted(wanted.begin(), wanted.end()));
    for (const std::uint32_t w : wanted) grouper.provide(w, patches[w]);
    return grouper.finish(out);
}

void ExpectSameGroups(const PatchGroups& got, const PatchGroups& expected,
                      const std::string& what) {
    ASSERT_EQ(got.groups.size(), expected.groups.size()) << what;
    EXPECT_EQ(got.members, expected.members) << what;  // group after group
    for (std::size_t g = 0; g < expected.groups.size(); ++g) {
        const PatchGroup& e = expected.groups[g];
        const PatchGroup& a = got.groups[g];
        ASSERT_EQ(a.size, e.size) << what << ", group " << g;
        EXPECT_EQ(a.maxBytes, e.maxBytes) << what << ", group " << g;
        // Each side is read through its own `begin`, so a wrong offset shows even when the flat
        // lists agree.
        for (std::size_t k = 0; k < e.size; ++k) {
            EXPECT_EQ(got.members[a.begin + k], expected.members[e.begin + k])
                << what << ", group " << g;
            EXPECT_EQ(got.names[a.begin + k], expected.names[e.begin + k])
                << what << ", group " << g;
        }
    }
}

TEST(PatchGrouper, AgreesWithAPairByPairSearch) {
    // Each rule is {wholePatch, nearBytes}. The limits 1 to 16 fall inside the 1 to 20 bytes by
    // which Collection alters its near copies, so a limit can link some of them and leave others
    // apart.
    const struct {
        const char* what;
        GroupRule rule;
    } rules[] = {
        {"same sound", {false, 0}}, {"whole patch", {true, 0}}, {"near 1", {false, 1}},
        {"near 2", {false, 2}},     {"near 4", {false, 4}},     {"near 7", {false, 7}},
        {"near 16", {false, 16}},
    };
    for (const unsigned seed : {1U, 2U, 3U}) {
        const std::vector<PatchData> patches = Collection(seed);
        for (const auto& r : rules) {
            const std::string what = std::string(r.what) + ", seed " + std::to_string(seed);
            PatchGroups groups;
            ASSERT_EQ(Group(patches, r.rule, groups), GroupError::None) << what;
            ExpectSameGroups(groups, BruteForce(patches, r.rule), what);
        }
    }
}

TEST(PatchGrouper, ReportsSameOrTheWidestDistanceFromTheFirst) {
    std::mt19937 random(9);
    const PatchData a = RandomPatch(random);
    PatchData b = a;  // 2 bytes from a
    b[0] ^= 1;
    b[447] ^= 1;
    PatchData c = b;  // 2 bytes from b, 3 from a
    // c[0] is now a[0] ^ 3, still one differing cell, so c differs from a in cells 0, 100 and 447,
    // and from b in 0 and 100.
    c[0] ^= 2;
    c[100] ^= 1;
    const std::vector<PatchData> patches = {RandomPatch(random), a, Renamed(a, random), b, c,
                                            Renamed(a, random)};
    PatchGroups near;
    ASSERT_EQ(Group(patches, {false, 2}, near), GroupError::None);
    ASSERT_EQ(near.groups.size(), 1u);
    EXPECT_EQ(near.groups[0].maxBytes, 3);  // c from a, although a and c are not linked
    EXPECT_EQ(near.members, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));

    PatchGroups same;
    ASSERT_EQ(Group(patches, {false, 1}, same), GroupError::None);
    ASSERT_EQ(same.groups.size(), 1u);  // b and c lie 2 bytes apart, from a and each other
    EXPECT_EQ(same.groups[0].maxBytes, 0);
    EXPECT_EQ(same.members, (std::vector<std::uint32_t>{1, 2, 5}));
}

TEST(PatchGrouper, OrdersGroupsLargestFirstThenByTheirFirstPatch) {
    std::mt19937 random(4);
    const PatchData x = RandomPatch(random), y = RandomPatch(random), z = RandomPatch(random);
    // z's group of three comes first; x's and y's of two by who was met first.
    const std::vector<PatchData> patches = {y, x, z, x, z, y, z};
    PatchGroups groups;
    ASSERT_EQ(Group(patches, {}, groups), GroupError::None);
    ASSERT_EQ(groups.groups.size(), 3u);
    EXPECT_EQ(groups.members, (std::vector<std::uint32_t>{2, 4, 6, 0, 5, 1, 3}));
}

TEST(PatchGrouper, KeptPatchesAreGroupedWithoutBeingWanted) {
    const std::vector<PatchData> patches = Collection(5);
    std::vector<bool> keep(patches.size(), false);
    for (std::size_t i = 0; i < keep.size(); i += 3) keep[i] = true;
    for (const GroupRule rule : {GroupRule{false, 0}, GroupRule{false, 4}}) {
        PatchGrouper grouper(rule);
        for (std::size_t i = 0; i < patches.size(); ++i) grouper.add(patches[i], keep[i]);
        for (const std::uint32_t w : grouper.wanted()) {
            EXPECT_FALSE(keep[w]) << w;
            grouper.provide(w, patches[w]);
        }
        PatchGroups groups;
        ASSERT_EQ(grouper.finish(groups), GroupError::None);
        ExpectSameGroups(groups, BruteForce(patches, rule),
                         "near " + std::to_string(rule.nearBytes));
    }
}

TEST(PatchGrouper, FailsWhenAPatchIsNotGivenAgainOrHasChanged) {
    const std::vector<PatchData> patches = Collection(6);
    for (const GroupRule rule : {GroupRule{false, 0}, GroupRule{true, 0}, GroupRule{false, 3}}) {
        const std::string what = "near " + std::to_string(rule.nearBytes);
        {
            PatchGrouper grouper(rule);
            for (const PatchData& p : patches) grouper.add(p);
            const std::vector<std::uint32_t> wanted = grouper.wanted();
            ASSERT_FALSE(wanted.empty()) << what;
            // Starting at 1 leaves out the first wanted patch: a single one not given again must
            // fail the whole run and leave `groups` empty.
            for (std::size_t k = 1; k < wanted.size(); ++k)
                grouper.provide(wanted[k], patches[wanted[k]]);
            PatchGroups groups;
            EXPECT_EQ(grouper.finish(groups), GroupError::Missing) << what;
            EXPECT_TRUE(groups.groups.empty()) << what;
        }
        {
            PatchGrouper grouper(rule);
            for (const PatchData& p : patches) grouper.add(p);
            const std::vector<std::uint32_t> wanted = grouper.wanted();
            for (const std::uint32_t w : wanted) {
                PatchData again = patches[w];
                // One flipped bit in one byte. Under {false, 3} the altered patch would still be
                // near its first version, so the second pass has to ask for equality, not
                // nearness.
                if (w == wanted.back()) again[3] ^= 1;
                grouper.provide(w, again);
            }
            PatchGroups groups;
            EXPECT_EQ(grouper.finish(groups), GroupError::Changed) << what;
        }
    }
}

TEST(PatchGrouper, WantsOnlyPatchesThatMayBeGrouped) {
    std::mt19937 random(8);
    std::vector<PatchData> patches;
    for (int i = 0; i < 50; ++i) patches.push_back(RandomPatch(random));
    patches.push_back(Changed(patches[7], 2, random));
    patches.push_back(Renamed(patches[9], random));
    PatchGrouper exact(GroupRule{});
    PatchGrouper near(GroupRule{false, 2});
    for (const PatchData& p : patches) {
        exact.add(p);
        near.add(p);
    }
    // 50 is patch 7 with 2 bytes changed and 51 is patch 9 renamed. The exact rule can group only
    // the second pair; a limit of 2 takes in both.
    EXPECT_EQ(exact.wanted(), (std::vector<std::uint32_t>{9, 51}));
    EXPECT_EQ(near.wanted(), (std::vector<std::uint32_t>{7, 9, 50, 51}));
}

TEST(PatchOrdinals, LocatesPatchesAcrossFilesEmptyOnesIncluded) {
    PatchOrdinals ordinals;
    // The files start at ordinals 0, 64, 64 and 65. The empty one shares its start with the next,
    // so 64 must land in file 2, and 128 is patch 128 - 65 = 63 of file 3.
    ordinals.addFile(64);
    ordinals.addFile(0);  // a file that could not be read
    ordinals.addFile(1);
    ordinals.addFile(64);
    const struct {
        std::uint32_t ordinal;
        std::uint32_t file;
        std::uint32_t patch;
    } cases[] = {{0, 0, 0}, {63, 0, 63}, {64, 2, 0}, {65, 3, 0}, {128, 3, 63}};
    for (const auto& c : cases) {
        EXPECT_EQ(ordinals.locate(c.ordinal), std::make_pair(c.file, c.patch)) << c.ordinal;
    }
}

TEST(FileIdentities, KnowsAFileByDeviceAndInode) {
    FileIdentities files;
    EXPECT_TRUE(files.firstTime(1, 10));
    EXPECT_TRUE(files.firstTime(2, 10));
    EXPECT_TRUE(files.firstTime(1, 11));
    EXPECT_FALSE(files.firstTime(1, 10));
}

}  // namespace
}  // namespace bw
