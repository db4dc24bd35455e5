#pragma once

#include "ui/dialogs/file_chooser.h"

namespace bw {

// The dialog that picks a file to read. Selecting a file in File1 sets ChosenFile::FileName and
// hides the dialog (accept); closing it from its frame rejects and leaves FileName alone.
// Commands reach it through ShowLoadFile (ui/dialogs/chosen_file.h), which keeps the one instance.
class LoadFileDialog : public FileChooser {
    Q_OBJECT
  public:
    explicit LoadFileDialog(QWidget* owner = nullptr);

  private:
    void Form_Load();
    void File1_Click();
};

}  // namespace bw
