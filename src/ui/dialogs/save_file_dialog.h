#pragma once

#include <QLineEdit>
#include <QPushButton>

#include "ui/dialogs/file_chooser.h"

namespace bw {

// The dialog that names a file to write. Selecting a file copies its name into Text1;
// Command1 ("Save") sets ChosenFile::FileName to the folder and Text1's text, unchecked, and hides
// the dialog (accept). Closing it from its frame rejects and leaves FileName alone.
// Commands reach it through ShowSaveFile (ui/dialogs/chosen_file.h), which keeps the one instance.
class SaveFileDialog : public FileChooser {
    Q_OBJECT
  public:
    explicit SaveFileDialog(QWidget* owner = nullptr);

    QLineEdit* Text1;
    QPushButton* Command1;

  private:
    void Form_Load();
    void File1_Click();
    void Command1_Click();
};

}  // namespace bw
