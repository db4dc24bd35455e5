#pragma once

#include "ui/file_chooser.h"

namespace bw {

// The dialog that picks a file to read. Selecting a file in File1 sets Module1::FileName and
// hides the dialog (accept); closing it from its frame rejects and leaves FileName alone.
// Commands reach it through ShowLoadFile (ui/module1.h), which keeps the one instance.
class frmLoadFile : public FileChooser {
    Q_OBJECT
  public:
    explicit frmLoadFile(QWidget* owner = nullptr);

  private:
    void Form_Load();
    void File1_Click();
};

}  // namespace bw
