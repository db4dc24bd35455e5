// The file commands of the File menu, in the order the user sees them happen: the dialog, the
// reporting means, the file, then the patches and the bank view. A command whose dialog was
// closed without a choice does nothing; a failed load changes nothing; a failed save leaves the
// file as it was.
#include <QFileInfo>

#include "files/access/file_access.h"
#include "ui/dialogs/chosen_file.h"
#include "ui/main_window/main_window.h"
#include "ui/printing/qt_line_printer.h"

namespace bw {

namespace {

const QString kLoadPatchFailed = QStringLiteral("Error loading patch! No patch loaded.");
const QString kSavePatchFailed = QStringLiteral("Error saving patch! Patch not saved.");
const QString kLoadSetFailed = QStringLiteral("Error loading patch set! Patch set not loaded.");
const QString kSaveSetFailed = QStringLiteral("Error saving patch set! Patch set not saved.");

// The progress fill for a patch count k: 44.632 units when all 64 patches are done, computed in
// double and handed on in single precision.
double progressUnits(int k) {
    return static_cast<float>(44.632 * k / 64.0);
}

// The save dialog passes its name box on unchanged. A name that is empty or holds a wildcard
// is the dialog's pattern, not a file the user meant to create.
bool isSaveableName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return !name.isEmpty() && !name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'));
}

}  // namespace

void MainWindow::LoadPatch() {
    if (!ShowLoadFile(this, QStringLiteral("Load Patch"))) return;
    const QString path = ChosenFile::FileName;
    const PatchFileRead read = LoadPatchFile(path);
    if (read.error != FileError::None) {
        showMessage(kLoadPatchFailed);
        setStatusText(QStringLiteral("Ready"));
        return;
    }
    // Only a complete read reaches the patch, its name and the title.
    setTitle(path);
    setStatusText(read.form == FileForm::Raw ? QStringLiteral("RAW") : QStringLiteral("Ready"));
    library_.storePatch(*this, read.data);
    setStatusText(QStringLiteral("Ready"));
}

void MainWindow::SavePatch() {
    if (!ShowSaveFile(this, QStringLiteral("Save Patch"))) return;
    setBusy(true);
    const PatchData data = library_.selectedPatchData();
    const QString path = ChosenFile::FileName;
    if (!isSaveableName(path) || SavePatchFile(path, data) != FileError::None) {
        showMessage(kSavePatchFailed);
    }
    setBusy(false);
}

void MainWindow::LoadPatchSet() {
    if (!ShowLoadFile(this, QStringLiteral("Load Patch Set"))) return;
    const QString path = ChosenFile::FileName;
    repaintNow();
    showProgress();
    setStatusText(QStringLiteral("Loading Patch Set - Please Wait..."));
    setBusy(true);
    const auto progress = [this](int k) { setProgressWidth(progressUnits(k)); };
    const SetFileRead read = LoadSetFile(path, progress);
    if (read.error != FileError::None) {
        showMessage(kLoadSetFailed);
        setBusy(false);
        hideProgress();
        setStatusText(QStringLiteral("Ready"));
        return;
    }
    library_.storeSet(*this, read.stream, progress);
    setBusy(false);
    setTitle(QStringLiteral("Bankwright - ") + path);
    hideProgress();
    setStatusText(QStringLiteral("Ready"));
}

void MainWindow::SavePatchSet() {
    if (!ShowSaveFile(this, QStringLiteral("Save Patch Set"))) return;
    const QString path = ChosenFile::FileName;
    setTitle(path);
    setStatusText(QStringLiteral("Saving Patch Set - Please Wait..."));
    showProgress();
    setBusy(true);
    const auto progress = [this](int k) { setProgressWidth(progressUnits(k)); };
    if (!isSaveableName(path) ||
        SaveSetFile(path, library_.setStream(), progress) != FileError::None) {
        showMessage(kSaveSetFailed);
    }
    setBusy(false);
    hideProgress();
    setStatusText(QStringLiteral("Ready"));
}

void MainWindow::PrintSetNames() {
    const PrintResult result = PrintSetNamesOnDefaultPrinter(library_, ChosenFile::FileName);
    if (result != PrintResult::Printed) showMessage(PrintFailureText(result));
}

}  // namespace bw
