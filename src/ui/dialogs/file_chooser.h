#pragma once

#include <QDialog>

namespace bw {

class DirList;
class DriveList;
class FileList;
class VolumeSource;

// What both file chooser dialogs share: the drive list Drive1 of the volumes `volumes` gives,
// directory list Dir1 and file list File1 starting at the program's current directory, keeping
// one another in step, and telling a choice (accept) from a close by the frame, the close button
// or Esc (reject).
class FileChooser : public QDialog {
    Q_OBJECT
  public:
    FileChooser(const VolumeSource& volumes, QWidget* owner);

    // The full path of the last choice made in this dialog; empty before the first.
    QString chosenPath() const { return chosenPath_; }

  protected:
    DriveList* driveList() const { return driveList_; }
    DirList* dirList() const { return dirList_; }
    FileList* fileList() const { return fileList_; }
    // The chosen directory joined with `name`, as the dialogs hand a choice on.
    QString pathInChosenDirectory(const QString& name) const;
    // Ends the dialog with `path` as its choice.
    void choose(const QString& path);

    void showEvent(QShowEvent* event) override;

  private:
    void onDriveChanged();
    void onDirectoryChanged();

    DriveList* driveList_;
    DirList* dirList_;
    FileList* fileList_;
    QString chosenPath_;
    bool shownBefore_ = false;
};

}  // namespace bw
