/*
 * Turns the kernel's mount table into the volumes offered for browsing, with disk labels where
 * known. MountedVolumes reads the table, ParseMountInfo splits it into mounts, ReadDiskLabels maps
 * device paths to labels, and VolumesOfMounts joins the two and drops hidden and system mounts.
 * Both sides of that join pass through FollowLinks, so a change in how links are resolved has to
 * reach both or labels stop matching. Volumes come out in table order, with the root added last
 * when it was left out.
 */
#include "ui/dialogs/mount_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <utility>

namespace bw {

namespace {

const QChar kSeparator = QLatin1Char('/');

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// Gives -1 for anything but a hex digit; DecodeDiskLabel tests for that before it shifts the value
// into a byte.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Mounts where the system keeps its own state rather than a user's files; those of type
// rootfs are the early root left under the real one.
bool IsSystemPlace(const QString& mountPoint) {
    static constexpr QLatin1String kPlaces[] = {
        QLatin1String("/dev"),     QLatin1String("/proc"),     QLatin1String("/sys"),
        QLatin1String("/var/run"), QLatin1String("/var/lock"),
    };
    for (QLatin1String place : kPlaces) {
        // PathHolds compares whole path parts: "/dev" drops "/dev" and "/dev/shm" but keeps
        // "/devices".
        if (PathHolds(place, mountPoint)) return true;
    }
    return false;
}

// The target of the link at `path`, empty when it is no link.
QByteArray ReadLink(const char* path, int folder = AT_FDCWD) {
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n =
            ::readlinkat(folder, path, target.data(), static_cast<std::size_t>(target.size()));
        if (n < 0) return QByteArray();
        // readlinkat cuts a long target silently and adds no terminator, so a result that fills
        // the buffer may be incomplete. A 256-byte target is therefore read again with 512 bytes.
        if (n < target.size()) {
            target.truncate(n);
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// `target` of a link in `folder`, as an absolute clean path.
QString Resolve(const QString& folder, const QByteArray& target) {
    const QString name = QFile::decodeName(target);
    // A relative target counts from the link's folder: "../../sda1" in "/dev/disk/by-label"
    // becomes "/dev/sda1".
    return QDir::cleanPath(name.startsWith(kSeparator) ? name : folder + kSeparator + name);
}

}  // namespace

QByteArray UnescapeMountField(QByteArrayView field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is copied as it stands. "\040" gives 0,
        // 4, 0, so 4 << 3 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

QList<Mount> ParseMountInfo(QByteArrayView text) {
    // ID, parent ID, major:minor, root, mount point, options, optional fields, "-", type,
    // source, options of the file system.
    constexpr qsizetype kMountPoint = 4;
    constexpr qsizetype kFirstOptional = 6;
    QList<Mount> mounts;
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        const QByteArrayView line = end < 0 ? text : text.first(end);
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);

        QList<QByteArrayView> fields;
        for (qsizetype start = 0;;) {
            const qsizetype space = line.indexOf(' ', start);
            fields.append(line.sliced(start, (space < 0 ? line.size() : space) - start));
            if (space < 0) break;
            start = space + 1;
        }
        // The number of optional fields varies, so type and source are found from the "-". In "36
        // 35 8:1 / /mnt rw - ext4 /dev/sda1 rw" it is field 6, which puts the type at 7 and the
        // source at 8.
        qsizetype dash = kFirstOptional;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // Also skips blank lines and lines without a "-". Since dash is at least 6, passing this
        // test makes the fixed fields read below present too.
        if (dash + 2 >= fields.size()) continue;
        bool idOk = false, parentOk = false;
        const int id = fields[0].toInt(&idOk);
        const int parentId = fields[1].toInt(&parentOk);
        // Unescaping has to wait until the line is split, or an escaped space in a mount point
        // would break the field in two.
        const QString mountPoint = QFile::decodeName(UnescapeMountField(fields[kMountPoint]));
        if (!idOk || !parentOk || !mountPoint.startsWith(kSeparator)) continue;
        mounts.append({id, parentId, mountPoint, UnescapeMountField(fields[dash + 1]),
                       QFile::decodeName(UnescapeMountField(fields[dash + 2]))});
    }
    return mounts;
}

QString DecodeDiskLabel(QByteArrayView name) {
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            HexDigit(name[i + 2]) >= 0 && HexDigit(name[i + 3]) >= 0) {
            // Bytes are collected first and decoded as UTF-8 at the end, because one character may
            // span several escapes: "\xc3\xa9" is a single letter.
            out += static_cast<char>(HexDigit(name[i + 2]) << 4 | HexDigit(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return QString::fromUtf8(out);
}

QString FollowLinks(const QString& path) {
    QString at = QDir::cleanPath(path);
    // udev's links lead straight to the device; a few hops cover links to links.
    for (int hop = 0; hop < 8; ++hop) {
        const QByteArray target = ReadLink(QFile::encodeName(at).constData());
        // Reading fails on a path that is no link, which is the normal end; the hop limit ends a
        // circle of links.
        if (target.isEmpty()) break;
        at = Resolve(at.left(at.lastIndexOf(kSeparator)), target);
    }
    return at;
}

QHash<QString, QString> ReadDiskLabels(const QString& folder) {
    QHash<QString, QString> labels;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return labels;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray target = ReadLink(entry->d_name, fd);
        if (target.isEmpty()) continue;  // ".", ".." and anything else that is no link
        // Keyed by the final device path, so a mount's source finds its label whichever link names
        // it. For two labels on one device, the one read later stays.
        labels.insert(FollowLinks(Resolve(folder, target)), DecodeDiskLabel(entry->d_name));
    }
    ::closedir(dir);
    return labels;
}

QList<Volume> VolumesOfMounts(const QList<Mount>& mounts, const QHash<QString, QString>& labels) {
    // A mount made at the very place of another hides it.
    QSet<std::pair<int, QString>> covered;
    // Holds each mount's parent ID with its own place. If mount 41 at /mnt has parent 30, also at
    // /mnt, the pair {30, /mnt} marks mount 30 as hidden.
    for (const Mount& m : mounts) covered.insert({m.parentId, QDir::cleanPath(m.mountPoint)});
    QHash<QString, qsizetype> onTop;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const QString point = QDir::cleanPath(mounts[i].mountPoint);
        // Filled before any filtering by type or place, so a mount that is left out still hides
        // the one beneath it instead of letting that show through.
        if (!covered.contains({mounts[i].id, point})) onTop.insert(point, i);
    }
    QList<Volume> volumes;
    bool root = false;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const Mount& m = mounts[i];
        const QString point = QDir::cleanPath(m.mountPoint);
        if (onTop.value(point, -1) != i || IsSystemPlace(point) || m.type == "rootfs" ||
            !IsBrowsableFileSystem(m.type))
            continue;
        // Only names under /dev are followed: another source may name a path on any mount.
        const QString label = m.source.startsWith(QLatin1String("/dev/"))
                                  ? labels.value(FollowLinks(m.source))
                                  : QString();
        volumes.append({point, label});
        root = root || point == QDir::rootPath();
    }
    // The root is offered even when its own mount was filtered out, as with a squashfs root, so
    // the result is never empty.
    if (!root) volumes.append({QDir::rootPath(), QString()});
    return volumes;
}

QList<Volume> MountedVolumes() {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) return {{QDir::rootPath(), QString()}};
    return VolumesOfMounts(ParseMountInfo(table.readAll()),
                           ReadDiskLabels(QStringLiteral("/dev/disk/by-label")));
}

}  // namespace bw
