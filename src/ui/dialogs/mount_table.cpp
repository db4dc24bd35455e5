/*
 * Turns the kernel's mount table into the volumes of the drive list. MountedVolumes reads the
 * table, ParseMountInfo splits it into mounts, and VolumesOfMounts drops the covered ones, looks
 * up each label by device name and has IsShownMount say which are offered. Device names and labels
 * both go through DeviceNames, which follows links one at a time and refuses those that leave
 * /dev. What depends on the user is gathered beforehand by ThisViewer, and the mounted file
 * systems themselves are not opened to decide any of this.
 */
#include "ui/dialogs/mount_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace bw {

namespace {

const QChar kSeparator = QLatin1Char('/');

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// The value of a hex digit in either case, or -1, so one call serves both as the test and as the
// conversion.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// File system types of the system's own mounts, which a file manager does not show: the
// kernel's virtual ones, memory and layered ones, automounters and cluster internals.
bool IsSystemFileSystem(QByteArrayView type) {
    static constexpr const char* kTypes[] = {
        "adfs",        "afs",         "auto",        "autofs",    "autofs4",
        "bpf",         "binfmt_misc", "cgroup",      "cgroup2",   "configfs",
        "cxfs",        "debugfs",     "devfs",       "devpts",    "devtmpfs",
        "ecryptfs",    "efivarfs",    "fdescfs",     "fusectl",   "gfs",
        "gfs2",        "gpfs",        "hugetlbfs",   "kernfs",    "linprocfs",
        "linsysfs",    "lustre",      "lustre_lite", "mfs",       "mqueue",
        "ncpfs",       "nfsd",        "nsfs",        "nullfs",    "ocfs2",
        "overlay",     "proc",        "procfs",      "pstore",    "ptyfs",
        "rootfs",      "rpc_pipefs",  "securityfs",  "selinuxfs", "squashfs",
        "sysfs",       "tmpfs",       "tracefs",     "usbfs",     "fuse.gvfsd-fuse",
        "fuse.portal",
    };
    return std::any_of(std::begin(kTypes), std::end(kTypes),
                       [type](const char* name) { return type == QByteArrayView(name); });
}

// Compared whole, not as a prefix: "/dev/loop0" does not match "/dev/loop".
bool IsSystemDevice(const QString& source) {
    static constexpr QLatin1String kDevices[] = {
        QLatin1String("none"), QLatin1String("sunrpc"),    QLatin1String("devpts"),
        QLatin1String("nfsd"), QLatin1String("/dev/loop"), QLatin1String("/dev/vn"),
    };
    return std::find(std::begin(kDevices), std::end(kDevices), source) != std::end(kDevices);
}

// The system's own folders, where a mount is part of the installed system, not a user's volume.
bool IsSystemPlace(const QString& mountPoint) {
    static constexpr QLatin1String kPlaces[] = {
        QLatin1String("/"),
        QLatin1String("/bin"),
        QLatin1String("/boot"),
        QLatin1String("/compat/linux/proc"),
        QLatin1String("/compat/linux/sys"),
        QLatin1String("/dev"),
        QLatin1String("/etc"),
        QLatin1String("/home"),
        QLatin1String("/lib"),
        QLatin1String("/lib64"),
        QLatin1String("/libexec"),
        QLatin1String("/live/cow"),
        QLatin1String("/live/image"),
        QLatin1String("/media"),
        QLatin1String("/mnt"),
        QLatin1String("/opt"),
        QLatin1String("/rescue"),
        QLatin1String("/root"),
        QLatin1String("/run"),
        QLatin1String("/sbin"),
        QLatin1String("/srv"),
        QLatin1String("/tmp"),
        QLatin1String("/usr"),
        QLatin1String("/usr/X11R6"),
        QLatin1String("/usr/local"),
        QLatin1String("/usr/obj"),
        QLatin1String("/usr/ports"),
        QLatin1String("/usr/src"),
        QLatin1String("/usr/xobj"),
        QLatin1String("/var"),
        QLatin1String("/var/crash"),
        QLatin1String("/var/local"),
        QLatin1String("/var/log"),
        QLatin1String("/var/log/audit"),
        QLatin1String("/var/mail"),
        QLatin1String("/var/run"),
        QLatin1String("/var/tmp"),
        QLatin1String("/proc"),
        QLatin1String("/net"),
        QLatin1String("/sys"),
    };
    // These match the folder itself and nothing below it: /mnt is a system place, /mnt/usb is not.
    // Only the three folders in the loop that follows take in all that lies under them.
    if (std::find(std::begin(kPlaces), std::end(kPlaces), mountPoint) != std::end(kPlaces))
        return true;
    for (QLatin1String below :
         {QLatin1String("/dev/"), QLatin1String("/proc/"), QLatin1String("/sys/")}) {
        if (mountPoint.startsWith(below)) return true;
    }
    return mountPoint.endsWith(QLatin1String("/.gvfs"));
}

// Strictly below: a folder is not under itself, so a mount right at /media does not pass for a
// volume inside it.
bool IsUnder(const QString& folder, const QString& path) {
    return path != folder && PathHolds(folder, path);
}

// The target of the link at `path`, empty when it is no link.
QByteArray ReadLink(const char* path, int folder = AT_FDCWD) {
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n =
            ::readlinkat(folder, path, target.data(), static_cast<std::size_t>(target.size()));
        if (n < 0) return QByteArray();
        // readlinkat cuts a long target without an error, so only a result shorter than the buffer
        // is known to be whole. A result of 256 bytes in 256 is read again with 512.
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
    // A relative target counts from the folder that holds the link: "../../sdb1" in
    // /dev/disk/by-label becomes /dev/sdb1.
    return QDir::cleanPath(name.startsWith(kSeparator) ? name : folder + kSeparator + name);
}

// Names are spelled below /dev whatever folder DeviceNames was given; that folder only serves to
// open them.
const QString kDev = QStringLiteral("/dev");

// `relative` opened below `folder` on its mount, crossing no link and no mount; -1 with errno
// set when that cannot be, ENOSYS where the kernel has no openat2.
int OpenBeneath(int folder, const QByteArray& relative, int flags) {
    open_how how{};
    // openat2 refuses flag bits it does not know, so the value is widened by way of unsigned,
    // which keeps the upper half of the 64-bit field zero.
    how.flags = static_cast<__u64>(static_cast<unsigned>(flags | O_CLOEXEC));
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    return static_cast<int>(::syscall(SYS_openat2, folder, relative.constData(), &how, sizeof how));
}

// The parts of a clean `path` under /dev, as a name relative to it.
QByteArray BelowDev(const QStringList& parts, qsizetype count) {
    return QFile::encodeName(parts.first(count).join(kSeparator));
}

}  // namespace

QByteArray UnescapeMountField(QByteArrayView field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            // Three octal digits make one byte: "\040" gives 0, 4 << 3 and 0, which is 32, a
            // space. The result is not scanned again, so "\134040" ends as the four characters
            // "\040". A backslash without three octal digits after it is kept.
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
    constexpr qsizetype kRoot = 3;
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
            // Each single space splits, so an empty field keeps its place and the fields after it
            // keep their index.
            fields.append(line.sliced(start, (space < 0 ? line.size() : space) - start));
            if (space < 0) break;
            start = space + 1;
        }
        // The optional fields vary in number, so the dash that ends them is searched for. In "40
        // 28 8:17 / /mnt/usb rw shared:5 - vfat /dev/sdb1 rw" it is field 7, which puts the type
        // at 8 and the source at 9.
        qsizetype dash = kFirstOptional;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // Also covers a line without a dash. Past this test there are at least nine fields, so the
        // fixed indices used below are in range.
        if (dash + 2 >= fields.size()) continue;
        bool idOk = false, parentOk = false;
        const int id = fields[0].toInt(&idOk);
        const int parentId = fields[1].toInt(&parentOk);
        const QString mountPoint = QFile::decodeName(UnescapeMountField(fields[kMountPoint]));
        if (!idOk || !parentOk || !mountPoint.startsWith(kSeparator)) continue;
        mounts.append({id, parentId, QFile::decodeName(UnescapeMountField(fields[kRoot])),
                       mountPoint, UnescapeMountField(fields[dash + 1]),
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
            out += static_cast<char>(HexDigit(name[i + 2]) << 4 | HexDigit(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    // Decoded only once all bytes are joined, as one character may be spread over several escapes:
    // "\xc3\xa9" is a single é.
    return QString::fromUtf8(out);
}

// When the folder cannot be opened, folder_ stays negative; resolve then gives an empty name and
// labels an empty table.
DeviceNames::DeviceNames(const QString& folder)
    : folder_(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

DeviceNames::~DeviceNames() {
    if (folder_ >= 0) ::close(folder_);
}

// For /dev/mapper/data, a link to "../dm-0", the first part is a folder and the second a link; its
// target, taken from /dev/mapper, makes the name /dev/dm-0, which is walked from its start and
// returned as it holds no link.
QString DeviceNames::resolve(const QString& name) const {
    constexpr int kMostLinks = 8;
    QString at = QDir::cleanPath(name);
    if (folder_ < 0 || !IsUnder(kDev, at)) return QString();
    int links = 0;
    // Each part is opened in turn; the first that is a link is read, and the name made anew
    // from its target and the parts after it.
    for (qsizetype i = 1;;) {
        const QStringList parts = at.mid(kDev.size() + 1).split(kSeparator, Qt::SkipEmptyParts);
        if (i > parts.size()) return at;
        // O_PATH with O_NOFOLLOW opens a link in the last place as itself, even though OpenBeneath
        // forbids links. The parts before it were already found to be none.
        const int fd = OpenBeneath(folder_, BelowDev(parts, i), O_PATH | O_NOFOLLOW);
        // Without openat2 the name is returned with no link followed; any other failure, such as a
        // missing part or another mount, gives an empty name.
        if (fd < 0) return errno == ENOSYS ? at : QString();
        struct stat st {};
        const bool link = ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
        // The empty path makes readlinkat read the very link that `fd` has open, so it cannot be
        // exchanged for another between the test and the read.
        const QByteArray target = link ? ReadLink("", fd) : QByteArray();
        ::close(fd);
        if (!link) {
            ++i;
            continue;
        }
        // Eight links are followed and the ninth ends the walk, so links that lead in a circle
        // come to an end.
        if (target.isEmpty() || ++links > kMostLinks) return QString();
        const QString to = Resolve(JoinPath(kDev, parts.first(i - 1).join(kSeparator)), target);
        if (!IsUnder(kDev, to)) return QString();
        const QStringList rest = parts.mid(i);
        at = rest.isEmpty() ? to : JoinPath(to, rest.join(kSeparator));
        // The target may itself pass through links, so the walk starts over at its first part.
        i = 1;
    }
}

QHash<QString, QString> DeviceNames::labels() const {
    QHash<QString, QString> labels;
    if (folder_ < 0) return labels;
    int fd = OpenBeneath(folder_, "disk/by-label", O_RDONLY | O_DIRECTORY);
    // Only ENOSYS leads to the plain openat calls. With any other error, such as a missing folder,
    // fd stays -1 and the table comes back empty.
    const bool follows = fd >= 0 || errno != ENOSYS;
    if (!follows) {
        // No link is followed here: each part is opened as it is, refusing a link.
        const int disk = ::openat(folder_, "disk", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        fd = disk < 0 ? -1
                      : ::openat(disk, "by-label", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (disk >= 0) ::close(disk);
    }
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        // fdopendir takes over the descriptor only when it succeeds, after which closedir closes
        // it; on failure it is still ours to close.
        if (fd >= 0) ::close(fd);
        return labels;
    }
    const QString folder = kDev + QStringLiteral("/disk/by-label");
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray target = ReadLink(entry->d_name, ::dirfd(dir));
        if (target.isEmpty()) continue;  // ".", ".." and anything else that is no link
        const QString device = Resolve(folder, target);
        // The key has to be spelled as resolve spells a mount's source, or the lookup in
        // VolumesOfMounts misses. So links are followed here exactly when resolve can follow them.
        const QString leadsTo = follows ? resolve(device) : device;
        if (IsUnder(kDev, leadsTo)) labels.insert(leadsTo, DecodeDiskLabel(entry->d_name));
    }
    ::closedir(dir);
    return labels;
}

QHash<QString, bool> ParseFstabVisibility(QByteArrayView text) {
    QHash<QString, bool> shown;
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        // simplified turns tabs and runs of blanks into single spaces, so the split gives no empty
        // fields between columns.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4 || fields[0].startsWith('#')) continue;
        const QList<QByteArray> options = fields[3].split(',');
        const bool hide = options.contains("x-gvfs-hide");
        if (!hide && !options.contains("x-gvfs-show")) continue;
        const QString point = QDir::cleanPath(QFile::decodeName(UnescapeMountField(fields[1])));
        // Hiding wins, both within a line and between lines for the same place: once false is
        // stored, a later x-gvfs-show gives true && false. A place with neither option gets no
        // entry and is left to the rules of IsShownMount.
        shown.insert(point, !hide && shown.value(point, true));
    }
    return shown;
}

MountViewer ThisViewer() {
    MountViewer viewer;
    const QString home = QDir::homePath();
    // A home that is not absolute is left out; IsShownMount then counts nothing as lying in it.
    if (home.startsWith(kSeparator)) viewer.home = QDir::cleanPath(home);
    const uid_t uid = ::getuid();
    viewer.isRoot = uid == 0;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, so `found` is tested too. The name it
    // gives lies in `buffer` and is decoded while that is alive.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        viewer.userName = QFile::decodeName(found->pw_name);
    else
        viewer.userName = QFile::decodeName(qgetenv("USER"));
    QFile fstab(QStringLiteral("/etc/fstab"));
    if (fstab.open(QIODevice::ReadOnly)) viewer.fstabShown = ParseFstabVisibility(fstab.readAll());
    viewer.mayEnter = [](const QString& folder) {
        return ::access(QFile::encodeName(folder).constData(), R_OK | X_OK) == 0;
    };
    return viewer;
}

bool IsShownMount(const Mount& mount, const MountViewer& viewer) {
    const QString point = QDir::cleanPath(mount.mountPoint);
    // The fstab options go before all rules below: x-gvfs-show offers even a tmpfs, and
    // x-gvfs-hide hides even a drive under /media.
    if (const auto chosen = viewer.fstabShown.constFind(point); chosen != viewer.fstabShown.cend())
        return chosen.value();
    // A root other than "/" means that only a part of a file system is mounted here, as with a
    // bind mount of a folder; "/." finds a dot folder anywhere in the path.
    if (IsSystemFileSystem(mount.type) || IsSystemDevice(mount.source) || IsSystemPlace(point) ||
        mount.root != QLatin1String("/") || point.contains(QLatin1String("/.")))
        return false;
    const QString runMedia = QStringLiteral("/run/media");
    // Root sees the mounts of all users, others just their own. The name must not be empty:
    // JoinPath would then give "/run/media/", and every user's mounts would count as lying under
    // it.
    const bool inRunMedia = viewer.isRoot ? IsUnder(runMedia, point)
                                          : !viewer.userName.isEmpty() &&
                                                IsUnder(JoinPath(runMedia, viewer.userName), point);
    const QString media = QStringLiteral("/media");
    if (inRunMedia || IsUnder(media, point)) {
        // Only the folder that holds the mount is asked, never the mount itself.
        const QString holder = point.left(point.lastIndexOf(kSeparator));
        // For /media/usb the holder is /media itself and nothing is asked; for /media/user/usb,
        // /media/user must be open to the viewer. Holders in /run/media are not asked either.
        return !IsUnder(media, holder) || (viewer.mayEnter && viewer.mayEnter(holder));
    }
    return !viewer.home.isEmpty() && IsUnder(viewer.home, point);
}

QList<Volume> VolumesOfMounts(const QList<Mount>& mounts, const QHash<QString, QString>& labels,
                              const DeviceNames& names, const MountViewer& viewer) {
    // A mount made at the very place of another hides it.
    QSet<std::pair<int, QString>> covered;
    // A mount on top of another has it as its parent and shares its mount point. If mount 41 with
    // parent 30 sits at /mnt/a like mount 30, the pair (30, /mnt/a) is stored, so 30 is passed
    // over and 41 kept.
    for (const Mount& m : mounts) covered.insert({m.parentId, QDir::cleanPath(m.mountPoint)});
    QHash<QString, qsizetype> onTop;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const QString point = QDir::cleanPath(mounts[i].mountPoint);
        // Should several uncovered mounts still share a place, the last in the table replaces the
        // others.
        if (!covered.contains({mounts[i].id, point})) onTop.insert(point, i);
    }
    QList<Volume> volumes;
    bool root = false;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const Mount& m = mounts[i];
        const QString point = QDir::cleanPath(m.mountPoint);
        if (onTop.value(point, -1) != i || m.type == "rootfs") continue;
        const bool isRoot = point == QDir::rootPath();
        const QString device =
            m.source.startsWith(QLatin1String("/dev/")) ? names.resolve(m.source) : QString();
        // A mount that is not shown goes in as well, with `offered` false, so that the volume of a
        // folder on it can still be found. The root is offered whatever IsShownMount would say.
        volumes.append({point, device.isEmpty() ? QString() : labels.value(device),
                        isRoot || IsShownMount(m, viewer)});
        root = root || isRoot;
    }
    // Keeps the list from being empty and gives every absolute path a volume that holds it.
    if (!root) volumes.append({QDir::rootPath(), QString()});
    return volumes;
}

QList<Volume> MountedVolumes() {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    // Without a readable mount table the root alone is listed.
    if (!table.open(QIODevice::ReadOnly)) return {{QDir::rootPath(), QString()}};
    const DeviceNames names;
    // The same DeviceNames serves the labels and the mount sources, so both are resolved through
    // one open folder.
    return VolumesOfMounts(ParseMountInfo(table.readAll()), names.labels(), names, ThisViewer());
}

}  // namespace bw
