#pragma once

#include <QDialog>

#include "ui/dialogs/file_browser.h"

namespace bw {

// What both file chooser dialogs share: the drive, directory and file lists starting at the
// program's current directory, their Change events, and telling a choice (accept) from a close
// by the frame, the close button or Esc (reject).
class FileChooser : public QDialog {
    Q_OBJECT
  public:
    explicit FileChooser(QWidget* owner);

    DriveList* Drive1;
    DirList* Dir1;
    FileList* File1;

    // True once the user has closed the dialog instead of making a choice.
    bool closedFromFrame() const { return closedFromFrame_; }

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Drive1_Change();
    void Dir1_Change();

    bool closedFromFrame_ = false;
    bool shownBefore_ = false;
};

}  // namespace bw
