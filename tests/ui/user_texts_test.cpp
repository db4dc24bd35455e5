// Each text the user sees, word for word: the constants are the one place they are spelt, so a
// slip in one shows here and nowhere else.
#include "ui/common/user_texts.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using namespace bw::texts;

// One row pairs a constant with its wording spelt out a second time, and the members are filled by
// position from the braces in the table. `what` and `expected` have the same type, so swapping
// them still compiles.
struct Wording {
    // Only labels the row in a failure message and is never compared, so it need not match the
    // wording.
    const char* what;
    // Bound by reference, so a row holds no string of its own and is valid only while the string
    // it refers to lives.
    const QString& text;
    const char* expected;
};

TEST(UserTexts, AreWordForWord) {
    // The expected side has to stay a literal: built from the constant, a row would compare the
    // text with itself and pass whatever it said. A text without a row here is not checked by this
    // loop.
    const Wording table[] = {
        {"load patch error", kLoadPatchErrorMessage, "Error loading patch! No patch loaded."},
        {"save patch error", kSavePatchErrorMessage, "Error saving patch! Patch not saved."},
        {"load set error", kLoadSetErrorMessage, "Error loading patch set! Patch set not loaded."},
        {"save set error", kSaveSetErrorMessage, "Error saving patch set! Patch set not saved."},
        {"no printer", kNoPrinterMessage, "No printer available! Set names not printed."},
        {"print error", kPrintErrorMessage, "Error printing set names! Set names not printed."},
        {"application title", kApplicationTitle, "Project1"},
        {"about title", kAboutTitle, "About Roland Bankwright"},
        {"about text", kAboutText,
         "Roland Bankwright\n\nA patch librarian for the Roland D-50 synthesizer. It keeps a set "
         "of 64 patches in eight banks, loads and saves single patches and whole sets as System "
         "Exclusive or raw files, copies and pastes patches and banks, and prints the names of "
         "the set."},
        {"ready", kReadyStatus, "Ready"},
        {"raw", kRawStatus, "RAW"},
        {"loading set", kLoadingSetStatus, "Loading Patch Set - Please Wait..."},
        {"saving set", kSavingSetStatus, "Saving Patch Set - Please Wait..."},
        {"start title", kStartTitle, "Roland Bankwright"},
        {"loaded set title", kLoadedSetTitlePrefix, "Bankwright - "},
        {"bank caption", kBankCaption, "Bank %1"},
        {"File", kFileMenu, "File"},
        {"Load Patch", kLoadPatchItem, "Load Patch"},
        {"Save Patch", kSavePatchItem, "Save Patch"},
        {"Load Patch Set", kLoadSetItem, "Load Patch Set"},
        {"Save Patch Set", kSaveSetItem, "Save Patch Set"},
        {"Print Set Names", kPrintItem, "Print Set Names"},
        {"Exit", kExitItem, "Exit"},
        {"Edit", kEditMenu, "Edit"},
        {"Copy Patch", kCopyPatchItem, "Copy Patch"},
        {"Paste Patch", kPastePatchItem, "Paste Patch"},
        {"Copy Bank", kCopyBankItem, "Copy Bank"},
        {"Paste Bank", kPasteBankItem, "Paste Bank"},
        {"Options", kOptionsMenu, "Options"},
        {"Help", kHelpMenu, "Help"},
        {"About", kAboutItem, "About"},
        {"file pattern", kFilePattern, "*.syx;*.d50;*.p50"},
        {"first save name", kInitialSaveName, "*.syx"},
        {"Save button", kSaveButton, "Save"},
        {"about version", kAboutVersion, "Version %1"},
        {"status line description", kStatusLineDescription, "Status line"},
        {"progress bar name", kProgressBarName, "Progress"},
        {"drive list name", kDriveListName, "Drive"},
        {"folder list name", kFolderListName, "Folders"},
        {"file list name", kFileListName, "Files"},
        {"name box name", kFileNameBoxName, "File name"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports each
    // wrong text.
    for (const Wording& row : table) {
        // toStdString gives UTF-8 in a std::string, which makes this a comparison of characters;
        // two char pointers would be compared by address.
        EXPECT_EQ(row.text.toStdString(), row.expected) << row.what;
    }
}

// The table checks the raw "Bank %1"; here the placeholder is filled. arg puts the number in as
// given, so a caller counting banks from 0 must add one first, or the first caption would read
// "Bank 0".
TEST(UserTexts, BankCaptionsCountFromOne) {
    EXPECT_EQ(kBankCaption.arg(1).toStdString(), "Bank 1");
    // arg returns a new string and leaves the constant unchanged, so the placeholder is still
    // there for this second call.
    EXPECT_EQ(kBankCaption.arg(8).toStdString(), "Bank 8");
}

}  // namespace
