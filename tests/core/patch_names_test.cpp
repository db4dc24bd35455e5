/*
 * Checks how 18 name codes in a patch's data become text: each code below 64 picks a character
 * from PatchChars, and higher ones are left out. Blocks are built as zeroes with chosen codes from
 * cell 384 on.
 */
#include "core/patch_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/patch.h"

namespace {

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
    const Case cases[] = {{0, ' '},  {1, 'A'},  {26, 'Z'}, {27, 'a'}, {52, 'z'},
                          {53, '1'}, {61, '9'}, {62, '0'}, {63, '-'}};
    for (const auto& c : cases) {
        // Goes through the decoder rather than the table, so the lookup is checked too; front()
        // needs a code below 64, or nothing might be decoded.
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
    // Dropped codes shorten the result: three of six go, twelve zeroes follow, and 3 + 12 leaves
    // 15 characters.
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
    auto block = blockWithCodes({8, 9});
    // These neighbours would add an "A" or a "B" if the range were one off.
    block[383] = 1;
    block[402] = 2;
    const auto before = block;
    EXPECT_EQ(bw::DecodePatchName(block), "HI" + std::string(16, ' '));
    EXPECT_EQ(block, before);
}

}  // namespace
