#include "ui/dialogs/file_chooser.h"

#include <QDir>

namespace bw {

FileChooser::FileChooser(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    Dir1 = new DirList(QDir::currentPath(), this);
    Dir1->setObjectName("Dir1");
    File1 = new FileList(Dir1->path(), this);
    File1->setObjectName("File1");
    Drive1 = new DriveList(this);
    Drive1->setObjectName("Drive1");
    Drive1->setDriveOf(Dir1->path());
    connect(Drive1, &DriveList::driveChanged, this, &FileChooser::Drive1_Change);
    connect(Dir1, &DirList::pathChanged, this, &FileChooser::Dir1_Change);
}

void FileChooser::reject() {
    closedFromFrame_ = true;
    QDialog::reject();
}

void FileChooser::showEvent(QShowEvent* event) {
    if (shownBefore_) {
        // Files saved or removed while the dialog was hidden show up.
        Dir1->refresh();
        File1->refresh();
    } else {
        shownBefore_ = true;
        // Shown again, the dialog keeps its place instead of being centred anew.
        setAttribute(Qt::WA_Moved);
    }
    closedFromFrame_ = false;
    QDialog::showEvent(event);
}

void FileChooser::Drive1_Change() {
    const QString drive = Drive1->drive();
    // A drive opens at the program's current directory when that lies on it, else at its root.
    const QString current = QDir::currentPath();
    const int index = VolumeOf(Drive1->volumes(), current);
    const QString target =
        index >= 0 && Drive1->volumes()[index].rootPath == drive ? current : drive;
    if (!Dir1->setPath(target)) Drive1->setDriveOf(Dir1->path());
}

void FileChooser::Dir1_Change() {
    File1->setPath(Dir1->path());
    // Folders can lead onto another mounted volume; the drive list follows without a Change.
    Drive1->setDriveOf(Dir1->path());
}

}  // namespace bw
