// The file commands of the File menu, in the order the user sees them happen: the dialog, the
// reporting means, the file, then the patches and the bank view. A command whose dialog was
// closed without a choice does nothing; a failed load changes nothing; a failed save leaves the
// file as it was.
#include <QFileInfo>
#include <algorithm>

#include "files/access/file_access.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/chosen_file.h"
#include "ui/main_window/main_window.h"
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

void MainWindow::loadPatch() {
    if (!ChosenFile::ShowLoadDialog(this, texts::kLoadPatchItem)) return;
    const QString path = ChosenFile::FileName();
    const PatchFileRead read = LoadPatchFile(path);
    if (read.error != FileError::None) {
        showMessage(texts::kLoadPatchErrorMessage);
        setStatusText(texts::kReadyStatus);
        return;
    }
    // Only a complete read reaches the patch, its name and the title.
    setTitle(path);
    setStatusText(read.form == FileForm::Raw ? texts::kRawStatus : texts::kReadyStatus);
    library_.storePatch(*this, read.data);
    setStatusText(texts::kReadyStatus);
}

void MainWindow::savePatch() {
    if (!ChosenFile::ShowSaveDialog(this, texts::kSavePatchItem)) return;
    setBusy(true);
    const PatchData data = library_.selectedPatchData();
    const QString path = ChosenFile::FileName();
    if (!isSaveableName(path) || SavePatchFile(path, data) != FileError::None) {
        showMessage(texts::kSavePatchErrorMessage);
    }
    setBusy(false);
}

void MainWindow::loadPatchSet() {
    if (!ChosenFile::ShowLoadDialog(this, texts::kLoadSetItem)) return;
    const QString path = ChosenFile::FileName();
    repaintNow();
    showProgress();
    setStatusText(texts::kLoadingSetStatus);
    setBusy(true);
    paintProgressNow();
    const auto progress = [this](int k) { setProgress(k); };
    const SetFileRead read = LoadSetFile(path, progress);
    if (read.error != FileError::None) {
        showMessage(texts::kLoadSetErrorMessage);
        setBusy(false);
        hideProgress();
        setStatusText(texts::kReadyStatus);
        return;
    }
    library_.storeSet(*this, read.stream, progress);
    setBusy(false);
    setTitle(texts::kLoadedSetTitlePrefix + path);
    hideProgress();
    setStatusText(texts::kReadyStatus);
}

void MainWindow::savePatchSet() {
    if (!ChosenFile::ShowSaveDialog(this, texts::kSaveSetItem)) return;
    const QString path = ChosenFile::FileName();
    setTitle(path);
    setStatusText(texts::kSavingSetStatus);
    showProgress();
    setBusy(true);
    paintProgressNow();
    const auto progress = [this](int k) { setProgress(k); };
    if (!isSaveableName(path) ||
        SaveSetFile(path, library_.setStream(), progress) != FileError::None) {
        showMessage(texts::kSaveSetErrorMessage);
    }
    setBusy(false);
    hideProgress();
    setStatusText(texts::kReadyStatus);
}

void MainWindow::printSetNames() {
    const PrintResult result = PrintSetNamesOnDefaultPrinter(library_, ChosenFile::FileName());
    if (result != PrintResult::Printed) showMessage(PrintFailureText(result));
}

}  // namespace bw
