// The commands of the File menu, each step in the order the user sees it happen: the dialog, the
// reporting means, the file, then the patches and the bank view.
#include "ui/main_window/file_commands.h"

#include <QFileInfo>
#include <algorithm>

#include "ui/common/user_texts.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/window_files.h"
#include "ui/printing/default_printer_printout.h"
#include "ui/printing/print_result.h"

namespace bw {

namespace {

// A character that shows as nothing or as a line break in the name box: the file made would
// have another name than the one the user sees, or a shorter one at a NUL. Among the invisible
// format characters these are the ones that make one name look like another (zero width space,
// direction marks, embeddings and isolates, word joiner, byte order mark); the zero width
// joiner and non-joiner stay, as Persian and Indic words and emoji need them.
bool isHiddenCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u <= 0x1F || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || u == 0x200B ||
           u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || u == 0x2060 ||
           (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF;
}

// The save dialog passes its name box on unchanged. A name that is empty or holds a wildcard
// is the dialog's pattern, not a file the user meant to create. Only the name is checked: the
// folder is one that exists, whatever its name holds.
bool isSaveableName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return !name.isEmpty() && !name.contains(QLatin1Char('*')) &&
           !name.contains(QLatin1Char('?')) &&
           std::none_of(name.begin(), name.end(), isHiddenCharacter);
}

}  // namespace

FileCommands::FileCommands(MainWindow& window, const CommandServices& services)
    : window_(window), chosen_(services.dialogs, services.volumes) {}

void FileCommands::loadPatch() {
    if (const auto path = chosen_.chooseToLoad(&window_, texts::kLoadPatchItem))
        loadPatchFrom(*path);
}

void FileCommands::savePatch() {
    if (const auto path = chosen_.chooseToSave(&window_, texts::kSavePatchItem)) savePatchTo(*path);
}

void FileCommands::loadPatchSet() {
    if (const auto path = chosen_.chooseToLoad(&window_, texts::kLoadSetItem))
        loadPatchSetFrom(*path);
}

void FileCommands::savePatchSet() {
    if (const auto path = chosen_.chooseToSave(&window_, texts::kSaveSetItem))
        savePatchSetTo(*path);
}

void FileCommands::printSetNames() {
    const PrintResult result = PrintSetNamesOnDefaultPrinter(window_.library(), chosen_.fileName());
    if (result != PrintResult::Ok) window_.showMessage(PrintFailureText(result));
}

void FileCommands::loadPatchFrom(const QString& path) {
    const PatchFileRead read = LoadPatchFile(path);
    if (read.error != FileError::None) {
        window_.showMessage(texts::kLoadPatchErrorMessage);
        window_.setStatusText(texts::kReadyStatus);
        return;
    }
    // Only a complete read reaches the patch, its name and the title.
    window_.setTitle(path);
    // Kept on purpose: "RAW" stands only while the patch is stored and "Ready" follows at once in
    // the same call; the file command tests read it as the patch's entry is written.
    window_.setStatusText(read.form == FileForm::Raw ? texts::kRawStatus : texts::kReadyStatus);
    window_.library().storePatch(window_, read.data);
    window_.setStatusText(texts::kReadyStatus);
}

void FileCommands::savePatchTo(const QString& path) {
    window_.setBusy(true);
    const PatchData data = window_.library().selectedPatchData();
    if (!isSaveableName(path) || SavePatchFile(path, data) != FileError::None) {
        window_.showMessage(texts::kSavePatchErrorMessage);
    }
    window_.setBusy(false);
}

void FileCommands::loadPatchSetFrom(const QString& path) {
    window_.repaintNow();
    window_.showProgress();
    window_.setStatusText(texts::kLoadingSetStatus);
    window_.setBusy(true);
    window_.paintProgressNow();
    const auto progress = [this](int k) { window_.setProgress(k); };
    ReverbArea reverb;
    const SetFileRead read = LoadSetFile(path, reverb, progress);
    if (read.error != FileError::None) {
        window_.showMessage(texts::kLoadSetErrorMessage);
        window_.setBusy(false);
        window_.hideProgress();
        window_.setStatusText(texts::kReadyStatus);
        return;
    }
    // Only a whole area is kept: a part of one would be saved as reverb types it never held.
    reverb_.reset();
    if (read.reverb == ReverbFound::Complete) reverb_ = reverb;
    // Kept on purpose: the progress runs from 0 to 64 once more while the names are set; the file
    // command tests follow the fill through both runs.
    window_.library().storeSet(window_, read.stream, progress);
    window_.setBusy(false);
    window_.setTitle(texts::kLoadedSetTitlePrefix + path);
    window_.hideProgress();
    window_.setStatusText(texts::kReadyStatus);
}

void FileCommands::savePatchSetTo(const QString& path) {
    // Kept on purpose: the title names the file before the save, and keeps it when the save
    // fails; the fault matrix tests check the title after a failed save.
    window_.setTitle(path);
    window_.setStatusText(texts::kSavingSetStatus);
    window_.showProgress();
    window_.setBusy(true);
    window_.paintProgressNow();
    const auto progress = [this](int k) { window_.setProgress(k); };
    const auto save = [&] {
        const SetStream stream = window_.library().setStream();
        return reverb_ ? SaveSetFile(path, stream, *reverb_, progress)
                       : SaveSetFile(path, stream, progress);
    };
    if (!isSaveableName(path) || save() != FileError::None) {
        window_.showMessage(texts::kSaveSetErrorMessage);
    }
    window_.setBusy(false);
    window_.hideProgress();
    window_.setStatusText(texts::kReadyStatus);
}

}  // namespace bw
