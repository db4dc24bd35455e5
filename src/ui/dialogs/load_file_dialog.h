#pragma once

#include "ui/dialogs/file_chooser.h"

namespace bw {

// The dialog that picks a file to read (objectName frmLoadFile). Clicking a file in File1, or
// Return, Enter or Space on its current file, chooses it and hides the dialog (accept); moving
// through File1 by keys chooses nothing. Closing it from its frame rejects. The window's
// ChosenFile (ui/main_window/chosen_file.h) keeps the one instance and the path chosen.
class LoadFileDialog : public FileChooser {
    Q_OBJECT
  public:
    explicit LoadFileDialog(const VolumeSource& volumes, QWidget* owner = nullptr);

  private:
    void onFileChosen();
};

}  // namespace bw
