#pragma once

#include <QComboBox>
#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <functional>

// The drive, directory and file lists that both file chooser dialogs are built from. None of
// them ever changes the process's current directory.

namespace bw {

// A mounted volume as the drive list offers it.
struct Volume {
    QString rootPath;  // absolute, clean; "/" for the file system's root
    QString label;     // shown after the path when not empty
};

// Where the drive list gets its volumes. Empty means the mounted volumes from QStorageInfo
// (or the root alone when none are found). Tests put in volumes that cannot be read.
inline std::function<QList<Volume>()> VolumeSource;

// The volumes VolumeSource gives, sorted by path, never empty.
QList<Volume> ListVolumes();

// Index in `volumes` of the volume holding `path` (the longest root that is a prefix of it),
// or -1 when none does.
int VolumeOf(const QList<Volume>& volumes, const QString& path);

// The directory a path names when it can be listed: absolute and clean. Empty when it is no
// directory or cannot be read.
QString ReadableDirectory(const QString& path);

// Drive list: a drop-down of the volumes, read once when it is created.
class DriveList : public QComboBox {
    Q_OBJECT
  public:
    explicit DriveList(QWidget* parent = nullptr);
    const QList<Volume>& volumes() const { return volumes_; }
    // Root of the volume shown, empty when there is none.
    QString drive() const;
    // Shows the volume holding `path`; raises no Change.
    void setDriveOf(const QString& path);

  signals:
    // The user picked another volume, by mouse or keyboard.
    void driveChanged();

  private:
    QList<Volume> volumes_;
    int shown_ = -1;
};

// Directory list: the folders from the root down to the current path, then the current
// folder's subfolders, each indented under its parent. A double click or Enter opens one.
class DirList : public QTreeWidget {
    Q_OBJECT
  public:
    explicit DirList(const QString& path, QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Lists `path` and raises pathChanged when it differs from the one listed. Returns false,
    // changing nothing, when the directory cannot be read.
    bool setPath(const QString& path);
    // Reads the listed folders again from disk.
    void refresh();

  signals:
    void pathChanged();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

  private:
    void open(QTreeWidgetItem* item);
    QString path_;
};

// File list: the files of one directory whose names match the pattern, letters in any case;
// no folders and no hidden files.
class FileList : public QListWidget {
    Q_OBJECT
  public:
    explicit FileList(const QString& path, QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Patterns separated by ";", as "*.syx;*.d50".
    void setPattern(const QString& pattern);
    // Lists `path`; an unreadable directory lists nothing.
    void setPath(const QString& path);
    // Reads the directory again, keeping the selected name when it is still there.
    void refresh();
    // Name of the selected file, empty when none is.
    QString fileName() const;

  signals:
    // The user selected a file, by a click or by moving the selection with the keyboard.
    void fileClicked();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString path_;
    QStringList filters_;
};

// Pixels for a length in twips, at 15 twips to the pixel.
constexpr int Twips(int twips) {
    return (twips + 7) / 15;
}

}  // namespace bw
