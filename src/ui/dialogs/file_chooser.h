#pragma once

#include <QDialog>

namespace bw {

class DirList;
class DriveList;
class FileList;

// What both file chooser dialogs share: the drive list Drive1, directory list Dir1 and file list
// File1 starting at the program's current directory, keeping one another in step, and telling a
// choice (accept) from a close by the frame, the close button or Esc (reject).
class FileChooser : public QDialog {
    Q_OBJECT
  public:
    explicit FileChooser(QWidget* owner);

    // The timestamp of the input event to the dialog handled last since it was shown (the one
    // that made the choice, once it is hidden); 0 when none had one.
    unsigned long inputTime() const { return inputTime_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  protected:
    DriveList* driveList() const { return driveList_; }
    DirList* dirList() const { return dirList_; }
    FileList* fileList() const { return fileList_; }
    // The chosen directory joined with `name`, as the dialogs hand a choice on.
    QString pathInChosenDirectory(const QString& name) const;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void onDriveChanged();
    void onDirectoryChanged();

    DriveList* driveList_;
    DirList* dirList_;
    FileList* fileList_;
    bool shownBefore_ = false;
    unsigned long inputTime_ = 0;
};

}  // namespace bw
