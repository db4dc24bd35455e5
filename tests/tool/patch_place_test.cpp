/*
 * Checks how the places that users type are read and written, with tables of texts and expected
 * results. An address is a bank, or a bank and slot, with an optional set number before a colon.
 * The later parsers build on it: an item is a file name with an optional address at its end, and
 * an assignment puts such an item after a slot address and an equals sign. Rejected texts give an
 * empty optional, except for items, where the whole text then counts as the file.
 */
#include "tool/patch_place.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

// Bank and slot count from 0 here but from 1 in the text, while the set counts from 1 in both:
// "1:2-3" is Patch(1, true, 1, 2).
PatchAddress Patch(int set, bool setGiven, int bank, int slot) {
    return {set, setGiven, bank, slot};
}
PatchAddress Bank(int set, bool setGiven, int bank) {
    return {set, setGiven, bank, std::nullopt};
}

// A set number has at most nine digits, with no sign and no leading zero. `setGiven` keeps "1:2-3"
// apart from "2-3", though both mean set 1.
TEST(ParsePatchAddress, ReadsPatchesAndBanksOfAnySet) {
    const struct {
        const char* text;
        std::optional<PatchAddress> address;
    } cases[] = {
        {"1-1", Patch(1, false, 0, 0)},
        {"8-8", Patch(1, false, 7, 7)},
        {"3", Bank(1, false, 2)},
        {"1:2-3", Patch(1, true, 1, 2)},
        {"2:8", Bank(2, true, 7)},
        {"123456789:1-1", Patch(123456789, true, 0, 0)},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"9", std::nullopt},
        {"1-9", std::nullopt},
        {"0-1", std::nullopt},
        {"1-", std::nullopt},
        {"11", std::nullopt},
        {"1-1-1", std::nullopt},
        {"0:1-1", std::nullopt},
        {"01:1-1", std::nullopt},
        {":1-1", std::nullopt},
        {"2:", std::nullopt},
        {"1234567890:1-1", std::nullopt},
        {"+2:1", std::nullopt},
        {"1:2:3", std::nullopt},
        {"a:1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePatchAddress(c.text), c.address) << c.text;
}

// Set 1 is left out even when it was given, so the text does not preserve `setGiven`.
TEST(AddressText, WritesTheSetFromTheSecondOn) {
    const struct {
        PatchAddress address;
        const char* text;
    } cases[] = {
        {Patch(1, false, 1, 2), "2-3"},  {Patch(1, true, 1, 2), "2-3"},
        {Patch(2, true, 7, 0), "2:8-1"}, {Bank(1, true, 4), "5"},
        {Bank(12, true, 0), "12:1"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressText(c.address), c.text) << c.text;
}

// At most two colon parts are taken off the end, the second only if it is a valid set number and
// leaves a file name: "b:2:c:2:1-1" gives file "b:2:c", set 2.
TEST(ParsePatchItem, ReadsTheAddressFromTheEnd) {
    const struct {
        const char* text;
        const char* file;
        std::optional<PatchAddress> address;
    } cases[] = {
        {"a.syx", "a.syx", std::nullopt},
        {"a.syx:2-3", "a.syx", Patch(1, false, 1, 2)},
        {"a.syx:4", "a.syx", Bank(1, false, 3)},
        {"a.syx:3:2-3", "a.syx", Patch(3, true, 1, 2)},
        {"a.syx:3:4", "a.syx", Bank(3, true, 3)},
        {"b:c.syx:1-1", "b:c.syx", Patch(1, false, 0, 0)},
        {"b:2:c:2:1-1", "b:2:c", Patch(2, true, 0, 0)},
        {"x:y", "x:y", std::nullopt},                       // no address fits
        {"a.syx:9-1", "a.syx:9-1", std::nullopt},           // nor a bank out of range
        {"a.syx:1-1:", "a.syx:1-1:", std::nullopt},         // an empty end
        {"a.syx:0:1-1", "a.syx:0", Patch(1, false, 0, 0)},  // 0 is no set: part of FILE
        {"3:1-1", "3", Patch(1, false, 0, 0)},              // FILE is never empty
        {":1-1", ":1-1", std::nullopt},
        {"::1-1", ":", Patch(1, false, 0, 0)},
        {"2:3", "2", Bank(1, false, 2)},
        {"/music/2:1:1-1", "/music/2", Patch(1, true, 0, 0)},
        {"-", "-", std::nullopt},
        {"-:1-2", "-", Patch(1, false, 0, 1)},
    };
    for (const auto& c : cases) {
        const PatchItem item = ParsePatchItem(c.text);
        EXPECT_EQ(item.file, c.file) << c.text;
        EXPECT_EQ(item.address, c.address) << c.text;
    }
}

// Later equals signs belong to the file name, so "8-8=x=y.syx:1-2" names "x=y.syx". Spaces are not
// trimmed.
TEST(ParseSlotAssignment, SplitsAtTheFirstEquals) {
    const struct {
        const char* text;
        std::optional<SlotAssignment> assignment;
    } cases[] = {
        {"1-1=a.syx", SlotAssignment{Patch(1, false, 0, 0), {"a.syx", std::nullopt}}},
        {"2=a.syx:2:5", SlotAssignment{Bank(1, false, 1), {"a.syx", Bank(2, true, 4)}}},
        {"8-8=x=y.syx:1-2",
         SlotAssignment{Patch(1, false, 7, 7), {"x=y.syx", Patch(1, false, 0, 1)}}},
        {"1-1=", std::nullopt},
        {"=a.syx", std::nullopt},
        {"1-1", std::nullopt},
        {"2:1-1=a.syx", std::nullopt},  // a slot names no set
        {"9=a.syx", std::nullopt},
        {"1-1 =a.syx", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSlotAssignment(c.text), c.assignment) << c.text;
}

}  // namespace
}  // namespace bw
