#pragma once

#include "ui/dialogs/file_chooser.h"

class QLineEdit;
class QPushButton;

namespace bw {

// The dialog that names a file to write (objectName frmSaveFile). Clicking a file, or Return,
// Enter or Space on File1's current file, copies its name into the name box Text1 (moving
// through File1 by keys leaves a typed name alone); the button Command1 ("Save"),
// clicked or given Return while it has the focus, chooses the folder joined with the name box's
// text, unchecked, and hides the dialog (accept). Closing it from its frame rejects. The window's
// ChosenFile (ui/main_window/chosen_file.h) keeps the one instance and the path chosen.
class SaveFileDialog : public FileChooser {
    Q_OBJECT
  public:
    explicit SaveFileDialog(const VolumeSource& volumes, QWidget* owner = nullptr);

  private:
    void onFileChosen();
    void onSaveClicked();

    QLineEdit* nameBox_;
    QPushButton* saveButton_;
};

}  // namespace bw
