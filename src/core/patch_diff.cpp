/*
 * Compares two patches byte by byte, keeping the 18 name codes apart from the sound. DiffPatches
 * records changes in rising cell order, and soundBlocks relies on that order to drop repeats.
 * SameSound answers only yes or no, which FirstWithSound asks of each patch until one matches.
 */
#include "core/patch_diff.h"

#include <algorithm>

namespace bw {

namespace {

constexpr std::size_t kNameBegin = kNameFirstCell;
constexpr std::size_t kNameEnd = kNameFirstCell + kNameCodes;

}  // namespace

std::vector<PatchBlock> PatchDiff::soundBlocks() const {
    std::vector<PatchBlock> blocks;
    for (const ByteChange& change : sound) {
        // Changes of one block stand together in the list, so checking the last block added is
        // enough.
        if (blocks.empty() || blocks.back() != change.block) blocks.push_back(change.block);
    }
    return blocks;
}

PatchDiff DiffPatches(std::span<const std::uint8_t, kPatchBytes> before,
                      std::span<const std::uint8_t, kPatchBytes> after) {
    PatchDiff diff;
    diff.nameDiffers = !std::equal(before.begin() + kNameBegin, before.begin() + kNameEnd,
                                   after.begin() + kNameBegin);
    for (std::size_t cell = 0; cell < before.size(); ++cell) {
        // Cell 384 becomes 402, which is compared in this same pass: a change there is block 402 /
        // 64 = 6, offset 18.
        if (cell == kNameBegin) cell = kNameEnd;
        if (before[cell] == after[cell]) continue;
        diff.sound.push_back({static_cast<PatchBlock>(cell / kPatchBlockBytes),
                              static_cast<int>(cell % kPatchBlockBytes), before[cell],
                              after[cell]});
    }
    return diff;
}

bool SameSound(std::span<const std::uint8_t, kPatchBytes> a,
               std::span<const std::uint8_t, kPatchBytes> b) {
    return std::equal(a.begin(), a.begin() + kNameBegin, b.begin()) &&
           std::equal(a.begin() + kNameEnd, a.end(), b.begin() + kNameEnd);
}

std::optional<int> FirstWithSound(const SetStream& set,
                                  std::span<const std::uint8_t, kPatchBytes> patch) {
    for (int p = 0; p < kSetPatches; ++p) {
        if (SameSound(PatchBytesOf(set, p), patch)) return p;
    }
    return std::nullopt;
}

}  // namespace bw
