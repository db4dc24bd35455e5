/*
 * Runs the load and save dialogs through one template, which creates a dialog on demand, shows it
 * modally and deletes it again unless it was accepted. Both dialogs share the path and time of the
 * last choice: the time is read from the accepted dialog here, the path comes in through
 * SetFileName.
 */
#include "ui/dialogs/chosen_file.h"

#include <QPointer>
#include <QTimer>

#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"

namespace bw::ChosenFile {

namespace {

QString fileName;
unsigned long choiceTime = 0;
QPointer<LoadFileDialog> loadDialog;
QPointer<SaveFileDialog> saveDialog;

template <class Dialog>
bool ShowModal(QPointer<Dialog>& slot, QWidget* owner, const QString& caption) {
    // A kept dialog moves to the new owner with its window flags passed along: setParent(owner)
    // alone would clear them and embed the dialog as a plain child.
    if (!slot)
        slot = new Dialog(owner);
    else if (slot->parentWidget() != owner)
        slot->setParent(owner, slot->windowFlags());
    Dialog* dialog = slot;
    dialog->setWindowTitle(caption);
    if (DialogTestHook) {
        QTimer::singleShot(0, dialog, [dialog, hook = DialogTestHook] { hook(dialog); });
    }
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (chosen) choiceTime = dialog->inputTime();
    // The slot is already null when the dialog was destroyed inside exec(), for example together
    // with its owner.
    if (!chosen && slot) delete slot.data();
    return chosen;
}

}  // namespace

QString FileName() {
    return fileName;
}

void SetFileName(const QString& path) {
    fileName = path;
}

unsigned long ChoiceTime() {
    return choiceTime;
}

bool ShowLoadDialog(QWidget* owner, const QString& caption) {
    return ShowModal(loadDialog, owner, caption);
}

bool ShowSaveDialog(QWidget* owner, const QString& caption) {
    return ShowModal(saveDialog, owner, caption);
}

LoadFileDialog* CurrentLoadDialog() {
    return loadDialog;
}

SaveFileDialog* CurrentSaveDialog() {
    return saveDialog;
}

}  // namespace bw::ChosenFile
