#include "ui/dialogs/chosen_file.h"

#include <QPointer>
#include <QTimer>

#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"

namespace bw {

QString ChosenFile::JoinFileName(const QString& dir, const QString& name) {
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

namespace {

QPointer<LoadFileDialog> loadFile;
QPointer<SaveFileDialog> saveFile;

template <class Dialog>
bool ShowModal(QPointer<Dialog>& slot, QWidget* owner, const QString& caption) {
    if (!slot)
        slot = new Dialog(owner);
    else if (slot->parentWidget() != owner)
        slot->setParent(owner, slot->windowFlags());
    Dialog* dialog = slot;
    dialog->setWindowTitle(caption);
    if (FileDialogHook) {
        QTimer::singleShot(0, dialog, [dialog, hook = FileDialogHook] { hook(dialog); });
    }
    const bool chosen = dialog->exec() == QDialog::Accepted && !dialog->closedFromFrame();
    if (!chosen && slot) delete slot.data();
    return chosen;
}

}  // namespace

bool ShowLoadFile(QWidget* owner, const QString& caption) {
    return ShowModal(loadFile, owner, caption);
}

bool ShowSaveFile(QWidget* owner, const QString& caption) {
    return ShowModal(saveFile, owner, caption);
}

LoadFileDialog* CurrentLoadFileDialog() {
    return loadFile;
}
SaveFileDialog* CurrentSaveFileDialog() {
    return saveFile;
}

}  // namespace bw
