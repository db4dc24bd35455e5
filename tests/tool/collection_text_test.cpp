// The texts of diff lines and of name problems, and the device ID a written file keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/device_id.h"
#include "tool/patch_diff_text.h"
#include "tool/patch_name_text.h"

namespace bw {
namespace {

// A ByteChange is the block, the offset in it, the old value and the new one; a PatchDiff is a
// flag for the name and then the byte changes. The count covers all changes while each block is
// named once: offsets 13 and 20 of Upper Partial 1 read as 2 bytes in one block.
TEST(DiffWhat, SaysNameSoundOrBoth) {
    const ByteChange upper{PatchBlock::UpperPartial1, 13, 55, 72};
    const ByteChange upperAgain{PatchBlock::UpperPartial1, 20, 0, 1};
    const ByteChange lower{PatchBlock::LowerCommon, 2, 9, 10};
    const ByteChange patch{PatchBlock::Patch, 40, 127, 0};
    const struct {
        const char* what;
        PatchDiff diff;
        const char* text;
    } cases[] = {
        {"same", {false, {}}, ""},
        {"name", {true, {}}, "name"},
        {"one byte", {false, {upper}}, "sound: 1 byte in Upper Partial 1"},
        {"two in a block", {false, {upper, upperAgain}}, "sound: 2 bytes in Upper Partial 1"},
        {"three blocks",
         {false, {upper, lower, patch}},
         "sound: 3 bytes in Upper Partial 1, Lower Common, Patch"},
        {"both", {true, {lower}}, "name and sound: 1 byte in Lower Common"},
    };
    for (const auto& c : cases) EXPECT_EQ(DiffWhat(c.diff), c.text) << c.what;
}

// The name flag is set here, yet no line speaks of the name: the lines cover the byte changes
// alone, one each, in the order of the list.
TEST(DiffByteLines, GiveBlockOffsetAndValuesInDecimal) {
    const PatchDiff diff{true,
                         {{PatchBlock::UpperPartial1, 13, 55, 72},
                          {PatchBlock::LowerPartial2, 0, 0, 127},
                          {PatchBlock::Patch, 63, 100, 9}}};
    EXPECT_EQ(DiffByteLines(diff), (std::vector<std::string>{"  Upper Partial 1 +13: 55 -> 72",
                                                             "  Lower Partial 2 +0: 0 -> 127",
                                                             "  Patch +63: 100 -> 9"}));
    // Walks the whole enum by number, so a block added without a name fails here even if no diff
    // in these tests uses it.
    for (int b = 0; b < kPatchBlocks; ++b)
        EXPECT_FALSE(BlockName(static_cast<PatchBlock>(b)).empty());
    EXPECT_EQ(BlockName(PatchBlock::UpperCommon), "Upper Common");
    EXPECT_EQ(BlockName(PatchBlock::LowerPartial1), "Lower Partial 1");
}

TEST(NameProblem, NamesTheCharacterWithoutLettingItReachTheTerminal) {
    const std::string table =
        ", which is not in the D-50's character table (space, A-Z, a-z, 0-9, -)";
    // A printable character is shown in quotes, except the quote and the backslash, which would
    // blur the notation and come as \x27 and \x5C. Other bytes are shown one by one, so a two-byte
    // UTF-8 letter gives two codes. The last text is built with its length, since a plain literal
    // would end at the zero byte.
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {"Fine Name", ""},
        {"", "NAME is empty"},
        {std::string(19, 'a'), "NAME has more than 18 characters"},
        {"Pad!", "NAME holds '!'" + table},
        {"Pad'", "NAME holds \\x27" + table},
        {"Pad\\", "NAME holds \\x5C" + table},
        {"A\x1B[2J", "NAME holds \\x1B" + table},
        {"A\x7F", "NAME holds \\x7F" + table},
        {"Caf\xC3\xA9", "NAME holds \\xC3\\xA9" + table},
        {"A\xC2\x9B", "NAME holds \\xC2\\x9B" + table},  // a C1 control as UTF-8
        {std::string("A\0", 2), "NAME holds \\x00" + table},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameProblem(EncodePatchName(c.text)), c.problem) << c.text;
}

// The ID is kept only when there is exactly one and it is at most 0F: {05} gives 05, while {10} is
// too high and {05, 06} is ambiguous, so both give 00, as does an empty list.
TEST(KeptDeviceId, KeepsOneDeviceOfTheD50sRangeElseZero) {
    const struct {
        std::vector<std::uint8_t> devices;
        std::uint8_t kept;
    } cases[] = {
        {{}, 0x00},     {{0x00}, 0x00}, {{0x05}, 0x05},       {{0x0F}, 0x0F},
        {{0x10}, 0x00}, {{0x7F}, 0x00}, {{0x05, 0x06}, 0x00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeptDeviceId(c.devices), c.kept) << c.devices.size() << " devices";
    }
}

// Length and range are both strict: 5 and 005 fail on length, 10 on range though it is valid hex.
// Texts such as " 5", "-1" and "0x" guard against a lenient number parser that takes blanks, signs
// or prefixes.
TEST(ParseDeviceId, TakesTwoHexDigitsUpTo0F) {
    const struct {
        const char* text;
        std::optional<std::uint8_t> id;
    } cases[] = {
        {"00", 0x00},          {"05", 0x05},         {"0a", 0x0A},         {"0F", 0x0F},
        {"0f", 0x0F},          {"10", std::nullopt}, {"7F", std::nullopt}, {"5", std::nullopt},
        {"005", std::nullopt}, {"", std::nullopt},   {"0x", std::nullopt}, {"0g", std::nullopt},
        {" 5", std::nullopt},  {"-1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDeviceId(c.text), c.id) << c.text;
}

}  // namespace
}  // namespace bw
