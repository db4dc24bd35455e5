#include "ui/dialogs/file_chooser.h"

#include <QDir>

#include "ui/common/user_texts.h"
#include "ui/dialogs/dir_list.h"
#include "ui/dialogs/drive_list.h"
#include "ui/dialogs/file_list.h"
#include "ui/dialogs/file_system.h"

namespace bw {

FileChooser::FileChooser(const VolumeSource& volumes, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    // The current directory may lie on a drive that does not answer: it is read as a picked drive
    // is, and the dialog opens at the root instead.
    const QString start = ReadableDirectoryWithin(QDir::currentPath());
    dirList_ = new DirList(start.isEmpty() ? QDir::rootPath() : start, this);
    dirList_->setObjectName(QStringLiteral("Dir1"));
    fileList_ = new FileList(dirList_->path(), texts::kFilePattern, this);
    fileList_->setObjectName(QStringLiteral("File1"));
    driveList_ = new DriveList(volumes, this);
    driveList_->setObjectName(QStringLiteral("Drive1"));
    driveList_->setDriveOf(dirList_->path());
    // Named for what they are: the lists' own texts are paths and file names.
    driveList_->setAccessibleName(texts::kDriveListName);
    dirList_->setAccessibleName(texts::kFolderListName);
    fileList_->setAccessibleName(texts::kFileListName);
    connect(driveList_, &DriveList::driveChanged, this, &FileChooser::onDriveChanged);
    connect(dirList_, &DirList::pathChanged, this, &FileChooser::onDirectoryChanged);
}

QString FileChooser::pathInChosenDirectory(const QString& name) const {
    return JoinPath(dirList_->path(), name);
}

void FileChooser::choose(const QString& path) {
    chosenPath_ = path;
    accept();
}

void FileChooser::showEvent(QShowEvent* event) {
    if (shownBefore_) {
        // Files saved or removed while the dialog was hidden show up.
        dirList_->refresh();
        fileList_->refresh();
    } else {
        shownBefore_ = true;
        // Shown again, the dialog keeps its place instead of being centred anew.
        setAttribute(Qt::WA_Moved);
    }
    // Where the focus is shows from the start, not only after the first Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
}

void FileChooser::onDriveChanged() {
    const QString drive = driveList_->drive();
    // A drive opens at the program's current directory when that lies on it, else at its root.
    const QString current = QDir::currentPath();
    const int index = VolumeOf(driveList_->allVolumes(), current);
    const QString target =
        index >= 0 && driveList_->allVolumes()[index].rootPath == drive ? current : drive;
    // An unreadable drive, or one that does not answer in time, puts the drive list back on the
    // drive of the folder still listed.
    if (ReadableDirectoryWithin(target).isEmpty() || !dirList_->setPath(target))
        driveList_->setDriveOf(dirList_->path());
}

void FileChooser::onDirectoryChanged() {
    fileList_->setPath(dirList_->path());
    // Folders can lead onto another mounted volume; the drive list follows.
    driveList_->setDriveOf(dirList_->path());
}

}  // namespace bw
