// The commands of the File menu, each step in the order the user sees it happen: the dialog, the
// reporting means, the file, then the patches and the bank view.
#include "ui/main_window/file_commands.h"

#include <QFileInfo>

#include "files/access/file_access.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/file_name_check.h"
#include "ui/main_window/command_scope.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/window_files.h"
#include "ui/printing/default_printer_printout.h"
#include "ui/printing/print_result.h"

namespace bw {

namespace {

// The save dialog passes its name box on unchanged. A name that is empty or holds a wildcard
// is the dialog's pattern, not a file the user meant to create. Only the name is checked: the
// folder is one that exists, whatever its name holds.
bool isSaveableName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return !name.isEmpty() && !name.contains(QLatin1Char('*')) &&
           !name.contains(QLatin1Char('?')) && ShowsAsTyped(name);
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
    CommandScope scope(window_, CommandScope::Command::LoadPatch);
    const PatchFileRead read = LoadPatchFile(NativePath(path));
    if (read.error != FileError::None) {
        scope.fail(texts::kLoadPatchErrorMessage);
        return;
    }
    // Only a complete read reaches the patch, its name and the title.
    window_.setTitle(path);
    // Kept on purpose: "RAW" stands only while the patch is stored and "Ready" follows at once as
    // the scope ends; the file command tests read it as the patch's entry is written.
    window_.setStatusText(read.form == FileForm::Raw ? texts::kRawStatus : texts::kReadyStatus);
    window_.library().storePatch(window_, read.data);
}

void FileCommands::savePatchTo(const QString& path) {
    CommandScope scope(window_, CommandScope::Command::SavePatch);
    const PatchData data = window_.library().selectedPatchData();
    if (!isSaveableName(path) || SavePatchFile(NativePath(path), data) != FileError::None) {
        scope.fail(texts::kSavePatchErrorMessage);
    }
}

void FileCommands::loadPatchSetFrom(const QString& path) {
    CommandScope scope(window_, CommandScope::Command::LoadSet);
    ReverbArea reverb;
    const SetFileRead read = LoadSetFile(NativePath(path), reverb, scope.progress());
    if (read.error != FileError::None) {
        scope.fail(texts::kLoadSetErrorMessage);
        return;
    }
    // Only a whole area is kept: a part of one would be saved as reverb types it never held.
    reverb_.reset();
    if (read.reverb == ReverbFound::Complete) reverb_ = reverb;
    // Kept on purpose: the progress runs from 0 to 64 once more while the names are set; the file
    // command tests follow the fill through both runs.
    window_.library().storeSet(window_, read.stream, scope.progress());
    scope.setTitleAtEnd(texts::kLoadedSetTitlePrefix + path);
}

void FileCommands::savePatchSetTo(const QString& path) {
    // Kept on purpose: the title names the file before the save, and keeps it when the save
    // fails; the fault matrix tests check the title after a failed save.
    window_.setTitle(path);
    CommandScope scope(window_, CommandScope::Command::SaveSet);
    const auto save = [&] {
        const std::filesystem::path file = NativePath(path);
        const SetStream stream = window_.library().setStream();
        return reverb_ ? SaveSetFile(file, stream, *reverb_, scope.progress())
                       : SaveSetFile(file, stream, scope.progress());
    };
    if (!isSaveableName(path) || save() != FileError::None) {
        scope.fail(texts::kSaveSetErrorMessage);
    }
}

}  // namespace bw
