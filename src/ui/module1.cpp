/*
 * Runs the load and save dialogs modally, keeping at most one of each. After acceptance the dialog
 * stays alive, reachable through LoadFileDialog() or SaveFileDialog(); otherwise it is deleted and
 * they return null.
 */
#include "ui/module1.h"

#include <QPointer>
#include <QTimer>

#include "ui/frm_load_file.h"
#include "ui/frm_save_file.h"

namespace bw {

QString Module1::JoinFileName(const QString& dir, const QString& name) {
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

namespace {

QPointer<frmLoadFile> loadFile;
QPointer<frmSaveFile> saveFile;

template <class Dialog>
bool ShowModal(QPointer<Dialog>& slot, QWidget* owner, const QString& caption) {
    // A kept dialog moves to the new owner with its window flags passed along; setParent() without
    // them would make it an embedded child.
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
    // The owner may destroy the dialog while exec() runs; the QPointer is then null and nothing is
    // deleted twice.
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

frmLoadFile* LoadFileDialog() {
    return loadFile;
}
frmSaveFile* SaveFileDialog() {
    return saveFile;
}

}  // namespace bw
