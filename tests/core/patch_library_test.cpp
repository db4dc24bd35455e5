/*
 * Drives the patch library through a recording view and checks data cells, stored names and list
 * entries after selecting, copying, pasting and storing. A click sets the current patch, and the
 * later calls act on that patch or on its bank. What differs between them is the source of a name:
 * pasting or storing a patch decodes it from the name codes in the data, while pasting a bank
 * carries over the stored names.
 */
#include "core/patch_library.h"

#include <gtest/gtest.h>

#include <string>

#include "core/patch_names.h"
#include "support/core/library_access.h"
#include "support/core/recording_view.h"

namespace {

// Stored names are 20 characters wide. `s` must not be longer, because 20 - s.size() is unsigned
// and would wrap to a huge count.
std::string padded(const std::string& s) {
    return s + std::string(20 - s.size(), ' ');
}

class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lib.reset(view);
        // The reset writes all 64 list entries; dropping them lets the tests count just the writes
        // of their own calls.
        view.writes.clear();
    }
    // A user's click on entry `slot` of list `bank` (or on no entry, slot -1).
    void click(int bank, int slot) {
        // The selection goes into the view first, since the library is told only the list and has
        // to get the slot from the view.
        view.selected[bank] = slot;
        lib.selectFromList(view, bank);
    }
    // Puts a recognisable patch into slot `index`, with `name` in its name codes.
    void fillPatch(int index, std::uint8_t fill, const std::vector<std::uint8_t>& nameCodes) {
        auto& d = bw::testing::EditPatch(lib, index).Data;
        std::fill_n(d.begin(), bw::kPatchBytes, fill);
        // The fill has also covered the name cells, so they are zeroed before the codes go in;
        // codes not given then decode as spaces. The stored Name is left as it was, so data and
        // Name can disagree.
        std::fill_n(d.begin() + bw::kNameFirstCell, bw::kNameCodes, std::uint8_t{0});
        std::copy(nameCodes.begin(), nameCodes.end(), d.begin() + bw::kNameFirstCell);
    }

    bw::PatchLibrary lib;
    RecordingView view;
};

TEST(StartUp, ZeroesDataNamesAndFillsListsInOrder) {
    bw::PatchLibrary lib;
    // A stray value set before the reset shows that the reset zeroes the data rather than finding
    // it zero.
    bw::testing::EditPatch(lib, 5).Data[10] = 99;
    RecordingView view;
    lib.reset(view);

    ASSERT_EQ(view.writes.size(), 64u);
    for (int p = 0; p < 64; ++p) {
        const std::string text =
            std::to_string(p / 8 + 1) + "-" + std::to_string(p % 8 + 1) + " empty";
        EXPECT_EQ(view.writes[p], (RecordingView::Write{p / 8, p % 8, text}));
        EXPECT_EQ(lib.patch(p).name(), padded(text));
        for (int i = 0; i < bw::kPatchBytes; ++i) ASSERT_EQ(lib.patch(p).Data[i], 0);
    }
    EXPECT_EQ(lib.patch(63).name(), "8-8 empty           ");
    EXPECT_EQ(lib.curPatch(), 0);
    EXPECT_EQ(view.status, "Ready");
    for (int b = 0; b < 8; ++b) EXPECT_EQ(view.selected[b], -1);
    // Index 64 lies past the 64 patches shown in the lists; its name is 20 zero characters, not a
    // placeholder.
    EXPECT_EQ(lib.patch(64).name(), std::string(20, '\0'));
}

TEST_F(LibraryTest, SelectionSetsCurPatchAndStatusFromTheEntry) {
    struct Case {
        int bank, slot, curPatch;
        std::string status;
    };
    // The current patch is bank * 8 + slot, so list 2, slot 4 gives 20, while the label counts
    // from one: 3-5. The status has the entry's text without the padding of the stored name.
    const Case cases[] = {{2, 4, 20, "3-5 empty"}, {7, 7, 63, "8-8 empty"}, {0, 0, 0, "1-1 empty"}};
    for (const auto& c : cases) {
        click(c.bank, c.slot);
        EXPECT_EQ(lib.curPatch(), c.curPatch);
        EXPECT_EQ(view.status, c.status);
    }
}

TEST_F(LibraryTest, SelectionClearsTheOtherListsOnly) {
    click(1, 3);
    view.selected[5] = 2;  // the user clicks list 5 while list 1 holds a selection
    lib.selectFromList(view, 5);
    for (int b = 0; b < 8; ++b) EXPECT_EQ(view.selected[b], b == 5 ? 2 : -1) << "list " << b;
    EXPECT_EQ(lib.curPatch(), 42);
}

TEST_F(LibraryTest, ClickLeavingNoSelectionClearsOthersButKeepsCurPatchAndStatus) {
    click(3, 6);
    click(6, -1);
    EXPECT_EQ(view.selected[3], -1);
    EXPECT_EQ(lib.curPatch(), 30);
    EXPECT_EQ(view.status, "4-7 empty");
}

// The patch clipboard starts as zero data, and code 0 decodes as a space: the list entry gets the
// 18 decoded characters, and the stored name is padded to 20.
TEST_F(LibraryTest, PastePatchBeforeAnyCopyGivesZeroDataAndBlankName) {
    click(4, 1);
    lib.pastePatch(view);
    for (int i = 0; i < bw::kPatchBytes; ++i) ASSERT_EQ(lib.patch(33).Data[i], 0);
    EXPECT_EQ(lib.patch(33).name(), std::string(20, ' '));
    ASSERT_EQ(view.writes.size(), 1u);
    EXPECT_EQ(view.writes[0], (RecordingView::Write{4, 1, std::string(18, ' ')}));
}

TEST_F(LibraryTest, CopiedPlaceholderPastesAsEighteenSpacesNotThePlaceholder) {
    lib.copyPatch();  // patch 0, no click yet
    click(2, 2);
    lib.pastePatch(view);
    EXPECT_EQ(lib.patch(18).name(), std::string(20, ' '));
    EXPECT_EQ(view.lists[2][2], std::string(18, ' '));
}

TEST_F(LibraryTest, CopyPatchFromElevenPasteIntoThirtyTwo) {
    fillPatch(11, 0x2A, {19, 41, 32, 46, 0, 16, 27, 30, 0, 53, 63, 1});
    // The stored name is made to differ from the codes, so the result shows that the paste decodes
    // the codes: 19 is S, 41 is o, 32 is f, 46 is t.
    bw::testing::EditPatch(lib, 11).setName("old name");
    const auto source = lib.patch(11);
    click(1, 3);
    lib.copyPatch();
    click(4, 0);
    lib.pastePatch(view);

    EXPECT_EQ(lib.patch(32).data(), source.data());
    EXPECT_EQ(lib.patch(32).name(), "Soft Pad 1-A        ");
    EXPECT_EQ(view.lists[4][0], "Soft Pad 1-A      ");  // decoded text, not padded to 20
    EXPECT_EQ(lib.patch(11).Data, source.Data);
    EXPECT_EQ(lib.patch(11).name(), source.name());
    EXPECT_EQ(lib.curPatch(), 32);
}

TEST_F(LibraryTest, PatchClipboardIsASnapshot) {
    fillPatch(0, 0x10, {1});
    lib.copyPatch();
    fillPatch(0, 0x20, {2});
    click(0, 5);
    lib.pastePatch(view);
    EXPECT_EQ(lib.patch(5).Data[0], 0x10);
    EXPECT_EQ(lib.patch(5).name(), padded("A" + std::string(17, ' ')));
    // Pasting again gives the same content.
    click(0, 6);
    lib.pastePatch(view);
    EXPECT_EQ(lib.patch(6).data(), lib.patch(5).data());
}

// Unlike a pasted patch, a pasted bank uses the clipboard's stored names. Before any copy these
// are zero characters, and they reach the list as such, not as spaces.
TEST_F(LibraryTest, PasteBankBeforeAnyCopyGivesZeroDataAndZeroNames) {
    click(3, 2);
    lib.pasteBank(view);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(lib.patch(24 + k).name(), std::string(20, '\0'));
        EXPECT_EQ(view.lists[3][k], std::string(20, '\0'));
        for (int i = 0; i < bw::kPatchBytes; ++i) ASSERT_EQ(lib.patch(24 + k).Data[i], 0);
    }
}

TEST_F(LibraryTest, PasteBankKeepsTheCopiedNamesWithAllTwentyCharacters) {
    // Code 5 would decode as E, so placeholders surviving the paste show that the names are not
    // rebuilt from the data.
    for (int k = 0; k < 8; ++k) fillPatch(k, static_cast<std::uint8_t>(k + 1), {5});
    lib.copyBank();  // bank 0, names still the placeholders
    click(2, 4);
    lib.pasteBank(view);

    ASSERT_EQ(view.writes.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        const std::string name = padded("1-" + std::to_string(k + 1) + " empty");
        EXPECT_EQ(view.writes[k], (RecordingView::Write{2, k, name}));
        EXPECT_EQ(lib.patch(16 + k).name(), name);
        EXPECT_EQ(lib.patch(16 + k).data(), lib.patch(k).data());
    }
    EXPECT_EQ(lib.curPatch(), 20);
    EXPECT_EQ(view.selected[2], 4);
}

TEST_F(LibraryTest, CopyBankOfTheCurrentBankPastesOverAnother) {
    for (int k = 0; k < 8; ++k) fillPatch(24 + k, static_cast<std::uint8_t>(0x30 + k), {});
    const auto bank3 = lib.patches();
    click(3, 5);
    lib.copyBank();
    click(6, 1);
    lib.pasteBank(view);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(lib.patch(48 + k).data(), bank3[24 + k].data());
        EXPECT_EQ(view.lists[6][k], bank3[24 + k].name());
    }
    // Bank 6 covers patches 48 to 55; the patches on either side show that the paste stays within
    // it.
    EXPECT_EQ(lib.patch(47).name(), padded("6-8 empty"));
    EXPECT_EQ(lib.patch(56).name(), padded("8-1 empty"));
}

TEST_F(LibraryTest, ClipboardsAreIndependentSnapshots) {
    fillPatch(0, 0x01, {1});
    fillPatch(1, 0x02, {2});
    lib.copyPatch();  // patch 0
    lib.copyBank();   // bank 0
    const auto clipPatch = bw::testing::ClipPatchOf(lib).Data;
    // Patch 1 changes after the bank copy, so its place in the bank clipboard must still hold 0x02
    // while the patch clipboard moves on.
    fillPatch(1, 0x7F, {3});
    click(0, 1);
    lib.copyPatch();  // patch 1 changes the patch clipboard only
    EXPECT_NE(bw::testing::ClipPatchOf(lib).Data, clipPatch);
    EXPECT_EQ(bw::testing::ClipBankOf(lib)[1].Data[0], 0x02);
    click(5, 0);
    lib.pasteBank(view);
    EXPECT_EQ(lib.patch(41).Data[0], 0x02);  // the bank as it was copied
}

TEST_F(LibraryTest, PasteBankIntoTheCopiedBankChangesNothing) {
    fillPatch(10, 0x44, {7, 8});
    bw::testing::EditPatch(lib, 10).setName("GH");
    // The entry starts out unpadded, so the padded text at the end shows that the paste wrote the
    // stored name.
    view.lists[1][2] = "GH";
    click(1, 0);
    lib.copyBank();
    const auto before = lib.patches();
    lib.pasteBank(view);
    for (int p = 0; p < 64; ++p) {
        EXPECT_EQ(lib.patch(p).Data, before[p].Data);
        EXPECT_EQ(lib.patch(p).Name, before[p].Name);
    }
    // Entries show the stored Name, padding included.
    EXPECT_EQ(view.lists[1][2], padded("GH"));
}

TEST_F(LibraryTest, StorePatchNamesTheSelectedPatchOnly) {
    click(6, 6);
    bw::PatchData data;
    data.fill(0x05);
    // Cell 448 lies just past the 448 cells that a PatchData carries, so storing must leave it
    // alone.
    bw::testing::EditPatch(lib, 54).Data[448] = 0x66;
    lib.storePatch(view, data);
    EXPECT_EQ(lib.patch(54).Data[0], 0x05);
    EXPECT_EQ(lib.patch(54).Data[448], 0x66);
    EXPECT_EQ(lib.patch(54).name(), padded(std::string(18, 'E')));
    ASSERT_EQ(view.writes.size(), 1u);
    EXPECT_EQ(view.writes[0], (RecordingView::Write{6, 6, std::string(18, 'E')}));
}

TEST_F(LibraryTest, SelectedPatchDataIsTheSelectedPatchsCells) {
    fillPatch(0, 0x01, {1});
    fillPatch(45, 0x2D, {2});
    bw::testing::EditPatch(lib, 45).Data[448] = 0x7E;
    EXPECT_EQ(lib.selectedPatchData(), lib.patch(0).data());  // no click yet: patch 0
    click(5, 5);
    const bw::PatchData data = lib.selectedPatchData();
    EXPECT_EQ(data, lib.patch(45).data());
    EXPECT_EQ(data[447], 0x2D);  // cells 0..447 only; cell 448 is not part of a file
    EXPECT_TRUE(view.writes.empty());
}

TEST_F(LibraryTest, StoreSetReplacesAllDataAndNamesEachPatch) {
    bw::SetStream stream{};
    for (int k = 0; k < 64; ++k) {
        for (int j = 0; j < bw::kPatchBytes; ++j)
            stream[k * 448 + j] = static_cast<std::uint8_t>(k);
        // This has to follow the fill, which would overwrite it. For k = 30 the first code is 1 +
        // 4 = 5, an E, and the other 17 are 30, a d. As k stays below 64, no code is dropped in
        // decoding.
        stream[k * 448 + 384] = static_cast<std::uint8_t>(1 + k % 26);
    }
    bw::testing::EditPatch(lib, 9).Data[448] = 0x77;
    std::vector<int> named;
    lib.storeSet(view, stream, [&](int k) { named.push_back(k); });

    ASSERT_EQ(named.size(), 64u);
    ASSERT_EQ(view.writes.size(), 64u);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(named[k], k);
        const std::string name =
            std::string(1, char('A' + k % 26)) + std::string(17, bw::PatchChars[k]);
        EXPECT_EQ(view.writes[k], (RecordingView::Write{k / 8, k % 8, name}));
        EXPECT_EQ(lib.patch(k).name(), name + "  ");
        EXPECT_EQ(lib.patch(k).Data[100], k);
    }
    EXPECT_EQ(lib.setStream(), stream);
    EXPECT_EQ(lib.patch(9).Data[448], 0x77);
}

}  // namespace
