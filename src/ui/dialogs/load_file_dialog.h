#pragma once

#include "ui/dialogs/file_chooser.h"

namespace bw {

// The dialog that picks a file to read (objectName frmLoadFile). Clicking a file in File1, or
// Return, Enter or Space on its current file, sets the chosen file name and hides the dialog
// (accept); moving through File1 by keys chooses nothing. Closing it
// from its frame rejects and leaves the name alone. Commands reach it through
// ChosenFile::ShowLoadDialog (ui/dialogs/chosen_file.h), which keeps the one instance.
class LoadFileDialog : public FileChooser {
    Q_OBJECT
  public:
    explicit LoadFileDialog(QWidget* owner = nullptr);

  private:
    void onFileClicked();
};

}  // namespace bw
