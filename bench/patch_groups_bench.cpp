// Times the grouping of dups over a generated collection and reports its peak memory, for
// bench/patch_groups_bench.sh. The collection is made as it is read: set after set of mostly
// distinct patches, every tenth set sharing its first bank with the one before, and one patch in
// 97 a copy of one met a thousand patches before with two bytes changed. The patches the grouper
// wants again are made once more, as a second read of their files would give them. Per file it
// keeps what a caller keeps: the path, and the count of its patches.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tool/patch_groups.h"

namespace {

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

bw::PatchData PatchAt(std::uint64_t ordinal) {
    const std::uint64_t file = ordinal / bw::kSetPatches;
    const std::uint64_t place = ordinal % bw::kSetPatches;
    if (file % 10 == 9 && place < 8) return PatchAt(ordinal - bw::kSetPatches);
    if (ordinal % 97 == 5 && ordinal >= 1000) {
        bw::PatchData near = PatchAt(ordinal - 1000);
        near[Mix(ordinal) % 300] ^= 1;
        near[420 + Mix(ordinal + 1) % 20] ^= 2;
        return near;
    }
    bw::PatchData patch{};
    for (std::size_t i = 0; i < patch.size(); i += 8) {
        const std::uint64_t bits = Mix(ordinal * 64 + i);
        for (std::size_t k = 0; k < 8; ++k) {
            patch[i + k] = static_cast<std::uint8_t>((bits >> (8 * k)) & 0x7F);
        }
    }
    for (int c = bw::kNameFirstCell; c < bw::kNameFirstCell + bw::kNameCodes; ++c) {
        patch[static_cast<std::size_t>(c)] &= 0x3F;
    }
    return patch;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: patch_groups_bench exact|sound|near=N PATCHES\n");
        return 2;
    }
    bw::GroupRule rule;
    if (std::strcmp(argv[1], "exact") == 0) {
        rule.wholePatch = true;
    } else if (std::strncmp(argv[1], "near=", 5) == 0) {
        rule.nearBytes = std::atoi(argv[1] + 5);
    } else if (std::strcmp(argv[1], "sound") != 0) {
        std::fprintf(stderr, "patch_groups_bench: unknown rule %s\n", argv[1]);
        return 2;
    }
    const auto patches = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto start = std::chrono::steady_clock::now();

    const std::uint32_t files = (patches + bw::kSetPatches - 1) / bw::kSetPatches;
    std::vector<std::string> paths;
    paths.reserve(files);
    bw::PatchOrdinals ordinals;
    bw::PatchGrouper grouper(rule);
    grouper.reserve(patches);
    for (std::uint32_t f = 0; f < files; ++f) {
        char name[64];
        std::snprintf(name, sizeof name, "/home/user/d50/collection/set%06u.syx", f);
        paths.emplace_back(name);
        const std::uint32_t first = f * bw::kSetPatches;
        const std::uint32_t count = std::min<std::uint32_t>(bw::kSetPatches, patches - first);
        ordinals.addFile(count);
        for (std::uint32_t p = 0; p < count; ++p) grouper.add(PatchAt(first + p));
    }
    const std::vector<std::uint32_t>& wanted = grouper.wanted();
    for (const std::uint32_t w : wanted) grouper.provide(w, PatchAt(w));
    bw::PatchGroups groups;
    if (grouper.finish(groups) != bw::GroupError::None) return 1;

    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::size_t near = 0;
    for (const bw::PatchGroup& g : groups.groups) near += g.maxBytes > 0 ? 1 : 0;
    std::printf("%s %u patches: %.1f ms, peak %.1f MB, %zu wanted again, %zu groups (%zu near)\n",
                argv[1], patches, ms, static_cast<double>(usage.ru_maxrss) / 1024.0, wanted.size(),
                groups.groups.size(), near);
    return 0;
}
