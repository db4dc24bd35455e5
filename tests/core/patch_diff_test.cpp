/*
 * Pins how two patches are compared. The 18 name codes in cells 384..401 are covered by one flag,
 * while a change in another cell is listed on its own as block, offset in the block, old value and
 * new value. The search for a sound in a whole set ignores the name codes in the same way.
 */
#include "core/patch_diff.h"

#include <gtest/gtest.h>

#include <vector>

namespace bw {
namespace {

// Each cell holds its own index modulo 100, so the expected old values can be worked out from the
// cell: 383 gives 83, 402 gives 2. No value exceeds 99, so raising one cannot wrap.
PatchData Numbered() {
    PatchData patch{};
    for (int c = 0; c < kPatchBytes; ++c) patch[c] = static_cast<std::uint8_t>(c % 100);
    return patch;
}

// Blocks are 64 cells long, so a change lies in block cell / 64 at offset cell % 64: cell 402 is
// in the seventh block, Patch, at offset 18. Cells 384 and 401 are the ends of the name; their
// neighbours 383 and 402 already count as sound.
TEST(DiffPatches, SeparatesTheNameFromTheSoundByBlock) {
    const struct {
        const char* what;
        std::vector<int> cells;  // each raised by one in the second patch
        bool nameDiffers;
        std::vector<ByteChange> sound;
    } cases[] = {
        {"same", {}, false, {}},
        {"first and last name codes", {384, 401}, true, {}},
        {"cells around the name",
         {383, 402},
         false,
         {{PatchBlock::LowerCommon, 63, 83, 84}, {PatchBlock::Patch, 18, 2, 3}}},
        {"block edges",
         {0, 63, 64, 447},
         false,
         {{PatchBlock::UpperPartial1, 0, 0, 1},
          {PatchBlock::UpperPartial1, 63, 63, 64},
          {PatchBlock::UpperPartial2, 0, 64, 65},
          {PatchBlock::Patch, 63, 47, 48}}},
        {"every block's first byte and a name code",
         {0, 64, 128, 192, 256, 320, 390, 402},
         true,
         {{PatchBlock::UpperPartial1, 0, 0, 1},
          {PatchBlock::UpperPartial2, 0, 64, 65},
          {PatchBlock::UpperCommon, 0, 28, 29},
          {PatchBlock::LowerPartial1, 0, 92, 93},
          {PatchBlock::LowerPartial2, 0, 56, 57},
          {PatchBlock::LowerCommon, 0, 20, 21},
          {PatchBlock::Patch, 18, 2, 3}}},
    };
    for (const auto& c : cases) {
        const PatchData a = Numbered();
        PatchData b = a;
        for (const int cell : c.cells) ++b[static_cast<std::size_t>(cell)];
        const PatchDiff diff = DiffPatches(a, b);
        EXPECT_EQ(diff.nameDiffers, c.nameDiffers) << c.what;
        EXPECT_EQ(diff.sound, c.sound) << c.what;
        EXPECT_EQ(diff.same(), c.cells.empty()) << c.what;
        EXPECT_EQ(SameSound(a, b), c.sound.empty()) << c.what;
    }
}

TEST(PatchDiff, ListsEachBlockOnceInBlockOrder) {
    PatchDiff diff;
    diff.sound = {{PatchBlock::UpperPartial1, 1, 0, 1},
                  {PatchBlock::UpperPartial1, 2, 0, 1},
                  {PatchBlock::LowerCommon, 5, 0, 1},
                  {PatchBlock::Patch, 20, 0, 1}};
    EXPECT_EQ(diff.soundBlocks(),
              (std::vector<PatchBlock>{PatchBlock::UpperPartial1, PatchBlock::LowerCommon,
                                       PatchBlock::Patch}));
}

TEST(FirstWithSound, FindsTheFirstSlotWithTheSoundWhateverItsName) {
    SetStream set{};
    for (int p = 0; p < kSetPatches; ++p)
        set[static_cast<std::size_t>(p * kPatchBytes)] = static_cast<std::uint8_t>(p);
    PatchData wanted{};
    wanted[0] = 40;
    wanted[kNameFirstCell] = 9;  // a name no slot has
    EXPECT_EQ(FirstWithSound(set, wanted), 40);
    set[static_cast<std::size_t>(12 * kPatchBytes)] = 40;  // an earlier slot now holds it too
    EXPECT_EQ(FirstWithSound(set, wanted), 12);
    // Cell 447 belongs to the sound and is zero in every slot, so no slot matches any more.
    wanted[kPatchBytes - 1] = 1;
    EXPECT_EQ(FirstWithSound(set, wanted), std::nullopt);
}

}  // namespace
}  // namespace bw
