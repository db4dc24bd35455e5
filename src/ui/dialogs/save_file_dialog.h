#pragma once

#include "ui/dialogs/file_chooser.h"

class QLineEdit;
class QPushButton;

namespace bw {

// The dialog that names a file to write (objectName frmSaveFile). Clicking a file, or Return,
// Enter or Space on File1's current file, copies its name into the name box Text1 (moving
// through File1 by keys leaves a typed name alone); the button Command1 ("Save"),
// clicked or given Return while it has the focus, sets the chosen file name to the folder and the
// name box's text, unchecked, and hides the dialog (accept). Closing it from its
// frame rejects and leaves the name alone. Commands reach it through ChosenFile::ShowSaveDialog
// (ui/dialogs/chosen_file.h), which keeps the one instance.
class SaveFileDialog : public FileChooser {
    Q_OBJECT
  public:
    explicit SaveFileDialog(QWidget* owner = nullptr);

  private:
    void onFileClicked();
    void onSaveClicked();

    QLineEdit* nameBox_;
    QPushButton* saveButton_;
};

}  // namespace bw
