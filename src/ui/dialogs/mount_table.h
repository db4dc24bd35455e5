#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include "ui/dialogs/file_system.h"

// The drive list's volumes come from the kernel's table of mounts, read without touching any
// mounted file system: asking a dead network share or a stalled FUSE mount for its size or
// type can hold the caller for as long as the share stays dead.

namespace bw {

// One line of /proc/self/mountinfo, its fields unescaped.
struct Mount {
    int id = 0;
    int parentId = 0;  // the mount it was made on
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

// Where `path` leads once its links are followed, clean and absolute. Only the links themselves
// are read (readlink), so it stops at the first name that is no link, or after a few hops.
QString FollowLinks(const QString& path);

// The labels of the links in `folder` (udev's /dev/disk/by-label), by the device each leads to
// (as FollowLinks gives it). Empty when the folder is missing.
QHash<QString, QString> ReadDiskLabels(const QString& folder);

// What the drive list offers of `mounts`: at each mount point only the mount on top (the one no
// other mount there was made on; the last of them when there are more), none at or under /dev,
// /proc, /sys, /var/run or /var/lock, none of type rootfs or one IsBrowsableFileSystem leaves out.
// A mount of a device under /dev that has a label in `labels` (by ReadDiskLabels) shows it. The
// root is always offered.
QList<Volume> VolumesOfMounts(const QList<Mount>& mounts, const QHash<QString, QString>& labels);

// The volumes of this process's mount table with the labels of /dev/disk/by-label; the root alone
// when the table cannot be read (no /proc).
QList<Volume> MountedVolumes();

}  // namespace bw
