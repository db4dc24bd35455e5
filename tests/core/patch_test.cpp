/*
 * Checks that a Patch keeps its name at exactly 20 characters, padded or cut, and that setData
 * replaces cells 0..447 only.
 */
#include "core/patch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PatchName, NeverWrittenHoldsZeroCharacters) {
    const bw::Patch p;
    EXPECT_EQ(p.name(), std::string(20, '\0'));
}

TEST(PatchName, WritesAreLeftJustifiedToTwentyCharacters) {
    struct Case {
        std::string in;
        std::string stored;
    };
    const Case cases[] = {
        {"", std::string(20, ' ')},
        {"3-5 empty", "3-5 empty           "},
        {"Soft Pad 1-A      ", "Soft Pad 1-A        "},
        {"exactly twenty chars", "exactly twenty chars"},
        {"twenty-one characters", "twenty-one character"},
    };
    for (const auto& c : cases) {
        bw::Patch p;
        // A longer name goes in first, so that any rest of it behind a shorter one would show.
        p.setName("placeholder that is long");
        p.setName(c.in);
        EXPECT_EQ(p.name(), c.stored) << "input '" << c.in << "'";
    }
}

TEST(PatchData, SetDataLeavesCell448Alone) {
    bw::Patch p;
    // Cell 448 lies just past what PatchData covers.
    p.Data[448] = 0x55;
    bw::PatchData bytes;
    bytes.fill(0x11);
    p.setData(bytes);
    EXPECT_EQ(p.Data[447], 0x11);
    EXPECT_EQ(p.Data[448], 0x55);
    EXPECT_EQ(p.data(), bytes);
}

}  // namespace
