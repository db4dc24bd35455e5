#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

#include "ui/dialogs/file_system.h"

// The drive list's volumes come from the kernel's table of mounts, read without touching any
// mounted file system: asking a dead network share or a stalled FUSE mount for its size or
// type can hold the caller for as long as the share stays dead.

namespace bw {

// One line of /proc/self/mountinfo, its fields unescaped.
struct Mount {
    int id = 0;
    int parentId = 0;  // the mount it was made on
    QString root;      // the folder of its file system it shows: "/" unless a bind mount
    QString mountPoint;
    QByteArray type;  // with its subtype, as "fuse.sshfs"
    QString source;   // the device or share, as "/dev/sda1" or "host:/export"
};

// A field as the kernel escapes it: a space, tab, line end or backslash in it is written as a
// backslash and three octal digits ("\040"). A backslash not followed by three of them stays.
QByteArray UnescapeMountField(QByteArrayView field);

// The mounts of a mountinfo text, in its order. A line without all its fields is skipped.
QList<Mount> ParseMountInfo(QByteArrayView text);

// A volume label as udev spells it in a link's name: each byte it would not keep as it is, a
// space or a "/" among them, written as "\x" and two hex digits.
QString DecodeDiskLabel(QByteArrayView name);

// Names under /dev looked up without ever leaving /dev's own mount: a name there may lead
// anywhere (a "..", a link in /dev/shm, where anyone may make one), and a lookup that followed it
// could wait forever on a stalled mount. Each name is opened one part at a time with openat2 and
// neither a link nor a mount is crossed by the kernel; a link is read and its target taken only
// when, cleaned, it lies under /dev.
class DeviceNames {
  public:
    // `folder` is what "/dev" names: the real one, or a tree made to stand for it.
    explicit DeviceNames(const QString& folder = QStringLiteral("/dev"));
    ~DeviceNames();
    DeviceNames(const DeviceNames&) = delete;
    DeviceNames& operator=(const DeviceNames&) = delete;

    // Where `name` ("/dev/mapper/home") leads once its links are followed, at most 8 of them, as
    // "/dev/dm-0". Returns the name itself, unfollowed, where the system has no openat2. Empty
    // when it does not lie under /dev, is missing, or its lookup would leave /dev's mount or
    // follow more links.
    QString resolve(const QString& name) const;

    // The labels of udev's links in /dev/disk/by-label, by the device each leads to (as resolve
    // gives it). Empty when the folder is missing.
    QHash<QString, QString> labels() const;

  private:
    int folder_ = -1;
};

// What the drive list shows of the mounts beyond the root: the user whose desktop it is, the
// /etc/fstab entries that show or hide a mount by x-gvfs-show or x-gvfs-hide, and how to ask
// whether the user may read and enter a folder.
struct MountViewer {
    QString home;  // clean and absolute; empty when unknown
    QString userName;
    bool isRoot = false;
    QHash<QString, bool> fstabShown;  // by clean mount point: true to show, false to hide
    std::function<bool(const QString& folder)> mayEnter;
};

// The mount points of an /etc/fstab text that x-gvfs-hide hides (false) or x-gvfs-show shows
// (true); hiding wins where an entry has both. Comments and short lines are skipped.
QHash<QString, bool> ParseFstabVisibility(QByteArrayView text);

// This process's user, home and /etc/fstab, and the access test of the C library.
MountViewer ThisViewer();

// Whether a desktop's file manager shows this mount: none of a system type, device or place, no
// bind mount of a folder below its file system's root, none with a path part that begins with
// a dot; of the rest only those under /media/, /run/media/USER/ (for root anything under
// /run/media/) and the user's home, and not one under /media/ whose folder the user may not read
// and enter. An fstab entry at the same place with x-gvfs-hide or x-gvfs-show decides instead.
bool IsShownMount(const Mount& mount, const MountViewer& viewer);

// The volumes of `mounts` to pick from: at each mount point only the mount on top (the one no
// other mount there was made on; the last of them when there are more), none of type rootfs,
// each offered as IsShownMount has it; the root is always there and offered. A mount of a device
// under /dev that has a label in `labels` (by the device `names` resolves it to) shows it.
QList<Volume> VolumesOfMounts(const QList<Mount>& mounts, const QHash<QString, QString>& labels,
                              const DeviceNames& names, const MountViewer& viewer);

// The volumes of this process's mount table, for ThisViewer, with the labels of
// /dev/disk/by-label; the root alone when the table cannot be read (no /proc).
QList<Volume> MountedVolumes();

}  // namespace bw
