#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>

// What the drive, directory and file lists read of the file system. None of them ever changes
// the process's current directory.

namespace bw {

// A mounted volume as the drive list offers it.
struct Volume {
    QString rootPath;     // absolute, clean; "/" for the file system's root
    QString label;        // shown after the path when not empty
    bool offered = true;  // false: listed only while a folder on it is
};

// Where the drive list gets its volumes, given to each dialog when it is made.
class VolumeSource {
  public:
    virtual ~VolumeSource() = default;
    // The volumes in any order, possibly with duplicates; ListVolumes tidies them.
    virtual QList<Volume> volumes() const = 0;
};

// The program's source: the mounted volumes from the kernel's mount table (MountedVolumes).
class MountTableVolumes : public VolumeSource {
  public:
    QList<Volume> volumes() const override;
};

// The volumes `source` gives, cleaned, sorted by path and each once (offered where any of them
// is); never empty.
QList<Volume> ListVolumes(const VolumeSource& source);

// Whether `path` is `root` or lies under it; both clean.
bool PathHolds(const QString& root, const QString& path);

// Index in `volumes` of the volume holding `path` (the longest root that is a prefix of it),
// or -1 when none does.
int VolumeOf(const QList<Volume>& volumes, const QString& path);

// The directory a path names when it can be listed: absolute and clean. Empty when it is no
// directory or cannot be read.
QString ReadableDirectory(const QString& path);

// How long the user-interface thread waits on a drive it reads: a picked one, and the one of the
// current directory when a dialog is made.
inline constexpr std::chrono::milliseconds kDriveReadTime{2000};

// ReadableDirectory of `path` (also opened and read), asked of a helper thread that is waited on
// for `wait` at most, without handling input. A file system that has not answered by then (a dead
// share, a stalled FUSE mount) counts as one that cannot be read: the thread is left to finish on
// its own, and until it has, asking again for the same path waits on it instead of starting
// another. For the user-interface thread only.
QString ReadableDirectoryWithin(const QString& path,
                                std::chrono::milliseconds wait = kDriveReadTime);

// The order in which the lists show names: as QDir sorts them with QDir::Name | QDir::IgnoreCase,
// names equal but for letter case by their code units.
bool ListedBefore(const QString& a, const QString& b);

// Whether the entry `name` of the folder open as `folder`, of readdir's type `type`, is of the
// type `kind` (DT_REG, DT_DIR) once links are followed: a link counts as what it leads to, a
// dangling one as nothing. Only a link or an entry of unknown type is looked at (fstatat).
bool EntryIsOfKind(int folder, const char* name, unsigned char type, unsigned char kind);

// The names of the folders in `path` (links followed), sorted as ListedBefore has it, without
// those whose names begin with a dot; read with readdir, so a folder of many files costs no more
// than a look at each entry's type. Empty when it cannot be read.
QStringList SubfolderNames(const QString& path);

// `dir` and `name` with one "/" between them; a root such as "/" already ends in one. `name`
// is taken as it is, however odd.
QString JoinPath(const QString& dir, const QString& name);

}  // namespace bw
