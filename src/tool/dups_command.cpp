#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "core/patch_names.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"
#include "tool/patch_place.h"

namespace bw {

namespace {

constexpr int kNameEnd = kNameFirstCell + kNameCodes;

// A patch as dups remembers it: a hash of its data and its place, never the data itself, so a
// whole collection fits in little memory.
struct Sighting {
    XXH128_hash_t hash;
    std::uint32_t file;  // index into the files given
    std::int8_t index;   // patch 0..63 of a set, -1 for a single-patch file
    std::string name;    // as shown, trailing spaces dropped
};

XXH128_hash_t SoundHash(std::span<const std::uint8_t> data, bool exact) {
    if (exact) return XXH3_128bits(data.data(), data.size());
    // Everything but the 18 name cells.
    std::array<std::uint8_t, kPatchBytes - kNameCodes> sound;
    std::memcpy(sound.data(), data.data(), kNameFirstCell);
    std::memcpy(sound.data() + kNameFirstCell, data.data() + kNameEnd, kPatchBytes - kNameEnd);
    return XXH3_128bits(sound.data(), sound.size());
}

bool Less(const XXH128_hash_t& a, const XXH128_hash_t& b) {
    return a.high64 != b.high64 ? a.high64 < b.high64 : a.low64 < b.low64;
}

}  // namespace

int DupsCommand(const std::vector<std::string>& files, bool exact, ToolOutput& output) {
    std::vector<Sighting> seen;
    for (std::uint32_t f = 0; f < files.size(); ++f) {
        SetStream stream;
        const InputRead set = ReadSetInput(files[f], Reading::Convert, stream);
        if (set.ok()) {
            for (int p = 0; p < kSetPatches; ++p) {
                const auto data = PatchBytesOf(stream, p);
                seen.push_back(
                    {SoundHash(data, exact), f, static_cast<std::int8_t>(p), ShownName(data)});
            }
            continue;
        }
        PatchData data;
        const InputRead patch = ReadPatchInput(files[f], Reading::Convert, data);
        if (!patch.ok()) {
            output.fileFailed(files[f], InputReason(set));
            continue;
        }
        seen.push_back({SoundHash(data, exact), f, -1, ShownName(data)});
    }

    // Equal hashes side by side, each run still in the order the patches were met.
    std::vector<std::uint32_t> order(seen.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return Less(seen[a].hash, seen[b].hash);
    });
    struct Group {
        std::size_t begin;
        std::size_t size;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && XXH128_isEqual(seen[order[i]].hash, seen[order[j]].hash)) ++j;
        if (j - i >= 2) groups.push_back({i, j - i});
        i = j;
    }
    // Largest first; among equals, the one met first.
    std::stable_sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        if (a.size != b.size) return a.size > b.size;
        return order[a.begin] < order[b.begin];
    });
    std::vector<std::string> shownFiles(files.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) output.line("");
        for (std::size_t k = 0; k < groups[g].size; ++k) {
            const Sighting& s = seen[order[groups[g].begin + k]];
            if (shownFiles[s.file].empty()) shownFiles[s.file] = EscapedPath(files[s.file]);
            output.line(shownFiles[s.file] + "\t" + (s.index < 0 ? "-" : PatchPlace(s.index)) +
                        "\t" + s.name);
        }
    }
    return output.exitStatus();
}

}  // namespace bw
