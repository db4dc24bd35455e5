/*
 * Checks the conversion between a patch name's text and its 18 codes in cells 384..401 of the
 * data. Decoding turns codes into characters and skips those outside the table. Encoding checks a
 * text and pads it with spaces, and a separate call writes the resulting codes into a block. A
 * round trip through all three ties the directions together.
 */
#include "core/patch_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/patch.h"

namespace {

// `codes` must hold at most 18 entries to stay within the name; cells not given are 0, which
// decodes as a space.
std::vector<std::uint8_t> blockWithCodes(const std::vector<std::uint8_t>& codes) {
    std::vector<std::uint8_t> block(bw::kDataCells, 0);
    for (std::size_t i = 0; i < codes.size(); ++i) block[bw::kNameFirstCell + i] = codes[i];
    return block;
}

TEST(PatchChars, IsTheD50Table) {
    ASSERT_EQ(bw::PatchChars.size(), 64u);
    struct Case {
        std::uint8_t code;
        char ch;
    };
    // The ends of each run in the table are probed: capitals from 1, small letters from 27, digits
    // 1 to 9 from 53, with 0 after the 9 at code 62.
    const Case cases[] = {{0, ' '},  {1, 'A'},  {26, 'Z'}, {27, 'a'}, {52, 'z'},
                          {53, '1'}, {61, '9'}, {62, '0'}, {63, '-'}};
    for (const auto& c : cases) {
        EXPECT_EQ(bw::DecodePatchName(blockWithCodes({c.code})).front(), c.ch)
            << "code " << int(c.code);
    }
}

TEST(DecodePatchName, Decodes) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> codes;  // cells 384.., the rest stays 0
        std::string name;
    };
    // A dropped code shortens the result instead of leaving a gap: with three of the 18 dropped,
    // 15 characters remain, ABC and 12 spaces.
    const Case cases[] = {
        {"worked example", {19, 41, 32, 46, 0, 16, 27, 30, 0, 53, 63, 1}, "Soft Pad 1-A      "},
        {"all zero gives 18 spaces", {}, std::string(18, ' ')},
        {"codes of 64 and above are dropped",
         {1, 64, 2, 127, 3, 255},
         "ABC" + std::string(12, ' ')},
        {"all 18 codes dropped", std::vector<std::uint8_t>(18, 200), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bw::DecodePatchName(blockWithCodes(c.codes)), c.name) << c.what;
    }
}

TEST(DecodePatchName, ReadsOnlyCells384To401AndWritesNothing) {
    // The cells on either side of the name get codes 1 and 2, so reading one cell too far would
    // show as an A or a B.
    auto block = blockWithCodes({8, 9});
    block[383] = 1;
    block[402] = 2;
    const auto before = block;
    EXPECT_EQ(bw::DecodePatchName(block), "HI" + std::string(16, ' '));
    EXPECT_EQ(block, before);
}

}  // namespace

namespace {

// Offsets count bytes, and a complete UTF-8 sequence is reported whole: the two-byte character
// after Caf has offset 3. A lone byte or the lead of a cut-off sequence is reported as one byte. A
// character outside the table takes precedence over the length, so 30 letters and a "!" give
// OutsideTable at 30, not TooLong.
TEST(EncodePatchName, EncodesPaddedWithSpacesOrSaysWhy) {
    const struct {
        const char* what;
        std::string text;
        bw::NameTextError error;
        std::string character;  // with OutsideTable
        std::size_t offset;
    } cases[] = {
        {"one character", "A", bw::NameTextError::None, "", 0},
        {"the whole table's ends", " z0-", bw::NameTextError::None, "", 0},
        {"eighteen", "Glass Mist 1234567", bw::NameTextError::None, "", 0},
        {"empty", "", bw::NameTextError::Empty, "", 0},
        {"nineteen", "Glass Mist 12345678", bw::NameTextError::TooLong, "", 0},
        {"punctuation", "Pad!", bw::NameTextError::OutsideTable, "!", 3},
        {"underscore", "A_B", bw::NameTextError::OutsideTable, "_", 1},
        {"a tab", "A\tB", bw::NameTextError::OutsideTable, "\t", 1},
        {"a NUL", std::string("A\0B", 3), bw::NameTextError::OutsideTable, std::string(1, '\0'), 1},
        {"UTF-8 taken whole", "Caf\xC3\xA9", bw::NameTextError::OutsideTable, "\xC3\xA9", 3},
        {"three-byte UTF-8", "\xE2\x82\xAC", bw::NameTextError::OutsideTable, "\xE2\x82\xAC", 0},
        {"a lone byte", "A\xE9Z", bw::NameTextError::OutsideTable, "\xE9", 1},
        {"a sequence cut off", "A\xE2\x82", bw::NameTextError::OutsideTable, "\xE2", 1},
        {"a bad character before the length", std::string(30, 'a') + "!",
         bw::NameTextError::OutsideTable, "!", 30},
    };
    for (const auto& c : cases) {
        const bw::EncodedName name = bw::EncodePatchName(c.text);
        EXPECT_EQ(name.error, c.error) << c.what;
        if (c.error == bw::NameTextError::OutsideTable) {
            EXPECT_EQ(name.character, c.character) << c.what;
            EXPECT_EQ(name.offset, c.offset) << c.what;
        }
        if (c.error != bw::NameTextError::None) continue;
        // Decoding the codes gives the text back, padded to 18.
        std::vector<std::uint8_t> block(bw::kDataCells, 0);
        bw::SetPatchNameCodes(block, name.codes);
        std::string padded = c.text;
        padded.resize(bw::kNameCodes, ' ');
        EXPECT_EQ(bw::DecodePatchName(block), padded) << c.what;
    }
}

TEST(SetPatchNameCodes, ChangesOnlyTheNameCodes) {
    // Table codes end at 63, so a code written over 0x55, which is 85, would show in any cell.
    // "Ab" gives 1 and 28, and the name's last cell, 401, gets the padding's 0.
    std::vector<std::uint8_t> block(bw::kDataCells, 0x55);
    const bw::EncodedName name = bw::EncodePatchName("Ab");
    bw::SetPatchNameCodes(block, name.codes);
    for (std::size_t c = 0; c < block.size(); ++c) {
        const bool inName = c >= bw::kNameFirstCell && c < bw::kNameFirstCell + bw::kNameCodes;
        if (!inName) {
            EXPECT_EQ(block[c], 0x55) << "cell " << c;
        }
    }
    EXPECT_EQ(block[bw::kNameFirstCell], 1);
    EXPECT_EQ(block[bw::kNameFirstCell + 1], 28);
    EXPECT_EQ(block[bw::kNameFirstCell + 17], 0);
}

}  // namespace
