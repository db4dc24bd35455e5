#pragma once

#include <QString>

// Every text the program shows, word for word: message boxes, the status line, titles, dialog
// captions, menus and buttons. Nothing else in the user interface spells one out.

namespace bw::texts {

// Message boxes.
inline const QString kLoadPatchErrorMessage =
    QStringLiteral("Error loading patch! No patch loaded.");
inline const QString kSavePatchErrorMessage =
    QStringLiteral("Error saving patch! Patch not saved.");
inline const QString kLoadSetErrorMessage =
    QStringLiteral("Error loading patch set! Patch set not loaded.");
inline const QString kSaveSetErrorMessage =
    QStringLiteral("Error saving patch set! Patch set not saved.");
inline const QString kNoPrinterMessage =
    QStringLiteral("No printer available! Set names not printed.");
inline const QString kPrintErrorMessage =
    QStringLiteral("Error printing set names! Set names not printed.");
// The title of a box that is given none: the application's title. Kept on purpose as it is, though
// it names no product: every test of a failure message checks the box's title against it.
inline const QString kApplicationTitle = QStringLiteral("Project1");
inline const QString kAboutTitle = QStringLiteral("About Roland Bankwright");
inline const QString kAboutText = QStringLiteral(
    "Roland Bankwright\n\n"
    "A patch librarian for the Roland D-50 synthesizer. It keeps a set of 64 patches in eight "
    "banks, loads and saves single patches and whole sets as System Exclusive or raw files, "
    "copies and pastes patches and banks, and prints the names of the set.");

// The status line.
inline const QString kReadyStatus = QStringLiteral("Ready");
inline const QString kRawStatus = QStringLiteral("RAW");
inline const QString kLoadingSetStatus = QStringLiteral("Loading Patch Set - Please Wait...");
inline const QString kSavingSetStatus = QStringLiteral("Saving Patch Set - Please Wait...");

// The main window's title at start, and before the file name of a loaded set.
inline const QString kStartTitle = QStringLiteral("Roland Bankwright");
inline const QString kLoadedSetTitlePrefix = QStringLiteral("Bankwright - ");

// Captions of the bank lists, "Bank 1" to "Bank 8"; %1 is the bank counted from 1.
inline const QString kBankCaption = QStringLiteral("Bank %1");

// Menus, and the file commands' dialog captions, which are the items' own captions.
inline const QString kFileMenu = QStringLiteral("File");
inline const QString kLoadPatchItem = QStringLiteral("Load Patch");
inline const QString kSavePatchItem = QStringLiteral("Save Patch");
inline const QString kLoadSetItem = QStringLiteral("Load Patch Set");
inline const QString kSaveSetItem = QStringLiteral("Save Patch Set");
inline const QString kPrintItem = QStringLiteral("Print Set Names");
inline const QString kExitItem = QStringLiteral("Exit");
inline const QString kEditMenu = QStringLiteral("Edit");
inline const QString kCopyPatchItem = QStringLiteral("Copy Patch");
inline const QString kPastePatchItem = QStringLiteral("Paste Patch");
inline const QString kCopyBankItem = QStringLiteral("Copy Bank");
inline const QString kPasteBankItem = QStringLiteral("Paste Bank");
inline const QString kOptionsMenu = QStringLiteral("Options");
inline const QString kHelpMenu = QStringLiteral("Help");
inline const QString kAboutItem = QStringLiteral("About");

// The file chooser dialogs: the files listed, the save dialog's first name and its button.
inline const QString kFilePattern = QStringLiteral("*.syx;*.d50;*.p50");
inline const QString kInitialSaveName = QStringLiteral("*.syx");
inline const QString kSaveButton = QStringLiteral("Save");

// About's line under its text; %1 is the program's version.
inline const QString kAboutVersion = QStringLiteral("Version %1");

// What assistive technology reads for controls whose own text does not say what they are: the
// status line's description (its name is its text), the progress bar, and the file dialogs'
// lists and name box.
inline const QString kStatusLineDescription = QStringLiteral("Status line");
inline const QString kProgressBarName = QStringLiteral("Progress");
inline const QString kDriveListName = QStringLiteral("Drive");
inline const QString kFolderListName = QStringLiteral("Folders");
inline const QString kFileListName = QStringLiteral("Files");
inline const QString kFileNameBoxName = QStringLiteral("File name");

}  // namespace bw::texts
