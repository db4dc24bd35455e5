/*
 * Runs a dialog's own modal loop and turns its result into a bool.
 */
#include "ui/dialogs/dialog_runner.h"

#include <QDialog>

namespace bw {

bool ModalDialogRunner::run(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace bw
