// Which mounts the drive list offers: volumes a user can browse for files, not the kernel's own,
// as the mount table and udev's label links name them; and how a drive is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include "ui/dialogs/file_system.h"
#include "ui/dialogs/mount_table.h"

namespace {

using bw::IsBrowsableFileSystem;

QStringList Shown(const QList<bw::Volume>& volumes) {
    QStringList shown;
    for (const bw::Volume& v : volumes)
        shown << (v.label.isEmpty() ? v.rootPath : v.rootPath + " [" + v.label + "]");
    return shown;
}

TEST(DriveList, OffersOnlyBrowsableFileSystems) {
    struct Case {
        const char* type;
        bool offered;
    };
    const Case cases[] = {
        // Disks, memory and layered file systems a user keeps files on.
        {"ext4", true},
        {"btrfs", true},
        {"xfs", true},
        {"vfat", true},
        {"exfat", true},
        {"ntfs3", true},
        {"iso9660", true},
        {"fuseblk", true},
        {"tmpfs", true},
        {"overlay", true},
        // Network shares.
        {"nfs", true},
        {"nfs4", true},
        {"cifs", true},
        {"smb3", true},
        {"fuse.sshfs", true},
        // Installed snaps and the kernel's virtual file systems.
        {"squashfs", false},
        {"proc", false},
        {"sysfs", false},
        {"devtmpfs", false},
        {"devpts", false},
        {"cgroup", false},
        {"cgroup2", false},
        {"securityfs", false},
        {"debugfs", false},
        {"tracefs", false},
        {"bpf", false},
        {"pstore", false},
        {"mqueue", false},
        {"hugetlbfs", false},
        {"configfs", false},
        {"fusectl", false},
        {"binfmt_misc", false},
        {"autofs", false},
        {"efivarfs", false},
        {"nsfs", false},
        {"rpc_pipefs", false},
        // The desktop's FUSE mounts that hold no files of their own.
        {"fuse.gvfsd-fuse", false},
        {"fuse.portal", false},
        {"fuse", true},
        {"fuse.portal2", true},
        // Only the whole name counts, in its own letter case.
        {"procfs", true},
        {"sys", true},
        {"SQUASHFS", true},
        {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBrowsableFileSystem(c.type), c.offered) << c.type;
}

// On this machine's own mounts: a kernel file system's root is not listed unless a browsable
// volume is mounted at the same place.
TEST(DriveList, LeavesOutTheKernelMountsOfThisMachine) {
    QStringList listed;
    for (const bw::Volume& v : bw::ListVolumes(bw::MountTableVolumes())) listed << v.rootPath;
    QStringList browsable, kernel;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        const QString root = QDir::cleanPath(info.rootPath());
        (IsBrowsableFileSystem(info.fileSystemType()) ? browsable : kernel) << root;
    }
    for (const QString& root : kernel) {
        if (browsable.contains(root)) continue;
        EXPECT_FALSE(listed.contains(root)) << root.toStdString();
    }
}

TEST(DriveList, UnescapesMountTableFields) {
    struct Case {
        const char* field;
        QByteArray plain;
    };
    const Case cases[] = {
        {"/media/me/My\\040Disk", "/media/me/My Disk"},
        {"a\\011b\\012c", "a\tb\nc"},
        {"back\\134slash", "back\\slash"},
        {"\\134040", "\\040"},  // an escaped backslash ends its escape
        {"\\101\\040\\102", "A B"},
        {"\\377", "\xff"},
        // Not three octal digits: the backslash stays.
        {"a\\x20b", "a\\x20b"},
        {"a\\08", "a\\08"},
        {"end\\04", "end\\04"},
        {"end\\", "end\\"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(bw::UnescapeMountField(c.field), c.plain) << c.field;
}

TEST(DriveList, ReadsTheFieldsOfMountTableLines) {
    const QList<bw::Mount> mounts = bw::ParseMountInfo(
        "36 35 98:0 /mnt1 /mnt/a\\040b rw,noatime master:1 shared:7 - fuse.my\\040fs "
        "host:/sh\\134are rw,errors=continue\n"
        "37 36 0:5 / /plain rw - ext4 /dev/sda1 rw\n"
        "\n"
        "38 36 0:5 / /no-optional-dash rw ext4 /dev/sda1 rw\n"  // no "-"
        "39 36 0:5 / /short rw - ext4\n"                        // no source
        "x 36 0:5 / /bad-id rw - ext4 /dev/sda1 rw\n"
        "40 36 0:5 / relative rw - ext4 /dev/sda1 rw\n"
        "41 40 0:6 / /last rw - tmpfs tmpfs");  // the text's last line needs no line end
    ASSERT_EQ(mounts.size(), 3);
    EXPECT_EQ(mounts[0].id, 36);
    EXPECT_EQ(mounts[0].parentId, 35);
    EXPECT_EQ(mounts[0].mountPoint, "/mnt/a b");
    EXPECT_EQ(mounts[0].type, "fuse.my fs");
    EXPECT_EQ(mounts[0].source, "host:/sh\\are");
    EXPECT_EQ(mounts[1].mountPoint, "/plain");
    EXPECT_EQ(mounts[1].type, "ext4");
    EXPECT_EQ(mounts[1].source, "/dev/sda1");
    EXPECT_EQ(mounts[2].mountPoint, "/last");
    EXPECT_EQ(mounts[2].parentId, 40);
}

// The table a desktop's kernel writes, line by line, and what the drive list makes of it.
TEST(DriveList, OffersTheBrowsableMountsOfTheTable) {
    struct Case {
        const char* name;
        const char* table;
        QStringList offered;
    };
    const QString label = "USB STICK";
    const QHash<QString, QString> labels = {{"/dev/sdb1", label}, {"/dev/vda", "ROOT"}};
    const Case cases[] = {
        {"root", "1 0 8:1 / / rw shared:1 - ext4 /dev/sda1 rw", {"/"}},
        {"no root in the table (a chroot)",
         "5 1 0:3 / /mnt/x rw - ext4 /dev/sdc1 rw",
         {"/mnt/x", "/"}},
        {"empty table", "", {"/"}},
        {"an early root left under the real one",
         "1 0 0:1 / / rw - rootfs rootfs rw\n2 1 8:1 / / rw - ext4 /dev/sda1 rw",
         {"/"}},
        {"escaped mount point",
         "3 1 8:17 / /media/me/My\\040Disk rw - vfat /dev/sdb1 rw",
         {"/media/me/My Disk [" + label + "]", "/"}},
        {"the system's places",
         "10 1 0:5 / /dev rw - devtmpfs udev rw\n"
         "11 10 0:6 / /dev/shm rw - tmpfs tmpfs rw\n"
         "12 1 0:7 / /proc rw - proc proc rw\n"
         "13 12 0:8 / /proc/sys/fs/binfmt_misc rw - tmpfs x rw\n"
         "14 1 0:9 / /sys rw - sysfs sysfs rw\n"
         "15 14 0:10 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
         "16 1 0:11 / /var/run rw - tmpfs tmpfs rw\n"
         "17 1 0:12 / /var/run/user/1000 rw - tmpfs tmpfs rw\n"
         "18 1 0:13 / /var/lock rw - tmpfs tmpfs rw",
         {"/"}},
        {"places that only begin like them",
         "20 1 0:5 / /device rw - tmpfs tmpfs rw\n"
         "21 1 0:6 / /system rw - tmpfs tmpfs rw\n"
         "22 1 0:7 / /var/running rw - tmpfs tmpfs rw\n"
         "23 1 0:8 / /run/lock rw - tmpfs tmpfs rw\n"
         "24 1 0:9 / /home/proc rw - tmpfs tmpfs rw",
         {"/device", "/system", "/var/running", "/run/lock", "/home/proc", "/"}},
        {"types left out",
         "30 1 0:20 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
         "31 1 0:21 / /run/user/1000/doc rw - fuse.portal portal rw\n"
         "32 1 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
         "33 1 0:22 / /boot/efi rw - autofs systemd-1 rw\n"
         "34 1 0:23 / /mnt/share rw - nfs4 host:/export rw\n"
         "35 1 0:24 / /home/me/remote rw - fuse.sshfs me@host:/ rw",
         {"/mnt/share", "/home/me/remote", "/"}},
        {"a mount on top of another",
         "40 1 0:22 / /boot/efi rw - autofs systemd-1 rw\n"
         "41 40 8:18 / /boot/efi rw - vfat /dev/sdb1 rw\n"
         "42 1 8:19 / /mnt/x rw - ext4 /dev/sdb2 rw\n"
         "43 42 0:5 / /mnt/x rw - autofs x rw",
         {"/boot/efi [" + label + "]", "/"}},
        {"the top found by parents, not by order",
         "51 50 8:19 / /mnt/y rw - ext4 /dev/sdb2 rw\n"
         "50 1 0:5 / /mnt/y rw - proc proc rw",
         {"/mnt/y", "/"}},
        {"labels only for devices",
         "60 1 8:17 /sub /mnt/bind rw - ext4 /dev/sdb1 rw\n"
         "61 1 0:5 / /mnt/fake rw - fuse.x /dev/sdb1x rw\n"
         "62 1 0:6 / /mnt/share rw - cifs //dev/sdb1 rw",
         {"/mnt/bind [" + label + "]", "/mnt/fake", "/mnt/share", "/"}},
        {"a bind-mounted file, offered: only reading it tells",
         "70 1 254:0 /etc/hosts /etc/hosts rw - ext4 /dev/vda rw",
         {"/etc/hosts [ROOT]", "/"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shown(bw::VolumesOfMounts(bw::ParseMountInfo(c.table), labels)), c.offered)
            << c.name;
    }
}

TEST(DriveList, DecodesLabelsAsUdevSpellsThem) {
    struct Case {
        const char* name;
        QString label;
    };
    const Case cases[] = {
        {"My\\x20Disk", "My Disk"},
        {"a\\x2fb", "a/b"},
        {"A\\x2FB", "A/B"},
        {"\\xc3\\xa9t\\xc3\\xa9", QString::fromUtf8("\xc3\xa9t\xc3\xa9")},
        {"\xc3\xa9t\xc3\xa9", QString::fromUtf8("\xc3\xa9t\xc3\xa9")},  // kept as it is
        {"back\\x5cx20", "back\\x20"},
        {"\\x4", "\\x4"},
        {"\\xzz", "\\xzz"},
        {"BOOT", "BOOT"},
    };
    for (const Case& c : cases) EXPECT_EQ(bw::DecodeDiskLabel(c.name), c.label) << c.name;
}

// A tree of links as udev makes them: labels lead to the device, and mapper names lead there too.
TEST(DriveList, ReadsLabelsFromTheirLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dev = dir.path() + "/dev";
    ASSERT_TRUE(QDir().mkpath(dev + "/disk/by-label"));
    ASSERT_TRUE(QDir().mkpath(dev + "/mapper"));
    for (const char* node : {"sda1", "sdb1", "dm-0"}) {
        QFile f(dev + "/" + node);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto link = [&](const QString& target, const QString& at) {
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(dev + at).constData()) == 0;
    };
    ASSERT_TRUE(link("../../sda1", "/disk/by-label/My\\x20Disk"));
    ASSERT_TRUE(link(dev + "/sdb1", "/disk/by-label/BOOT"));  // an absolute link
    ASSERT_TRUE(link("../../dm-0", "/disk/by-label/crypt"));
    ASSERT_TRUE(link("../dm-0", "/mapper/vg-home"));
    ASSERT_TRUE(link("vg-home", "/mapper/home"));  // a link to a link
    ASSERT_TRUE(link("loop", "/mapper/loop"));     // a loop of links ends
    {
        QFile plain(dev + "/disk/by-label/not-a-link");
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }

    const QHash<QString, QString> labels = bw::ReadDiskLabels(dev + "/disk/by-label");
    const QHash<QString, QString> expected = {
        {dev + "/sda1", "My Disk"}, {dev + "/sdb1", "BOOT"}, {dev + "/dm-0", "crypt"}};
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(bw::FollowLinks(dev + "/mapper/home"), dev + "/dm-0");
    EXPECT_EQ(bw::FollowLinks(dev + "/mapper/vg-home"), dev + "/dm-0");
    EXPECT_EQ(bw::FollowLinks(dev + "/sda1"), dev + "/sda1");
    EXPECT_EQ(bw::FollowLinks(dev + "/mapper/loop"), dev + "/mapper/loop");
    EXPECT_EQ(bw::FollowLinks(dev + "/missing"), dev + "/missing");
    EXPECT_TRUE(bw::ReadDiskLabels(dir.path() + "/none").isEmpty());
}

// This machine's table, read as the drive list reads it: the root is there, the system's
// places are not.
TEST(DriveList, OffersTheRootOfThisMachine) {
    const QList<bw::Volume> volumes = bw::MountedVolumes();
    QStringList roots;
    for (const bw::Volume& v : volumes) roots << v.rootPath;
    EXPECT_TRUE(roots.contains("/"));
    for (const QString& root : roots) {
        for (const char* place : {"/proc", "/sys", "/dev"}) {
            EXPECT_FALSE(root == place || root.startsWith(QString(place) + "/"))
                << root.toStdString();
        }
    }
}

TEST(DriveList, ReadsADriveInTime) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/folder";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile file(dir.path() + "/file");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::symlink("folder", QFile::encodeName(dir.path() + "/link").constData()), 0);
    struct Case {
        QString path;
        QString readable;
    };
    const Case cases[] = {
        {folder, folder},
        {folder + "/", folder},
        {dir.path() + "/link", dir.path() + "/link"},  // the name as given, not where it leads
        {dir.path() + "/file", ""},                    // as a single file bind-mounted as a drive
        {dir.path() + "/missing", ""},
        {"", ""},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bw::ReadableDirectoryWithin(c.path), c.readable) << c.path.toStdString();
        // The same answer, asked again: nothing of the first read is left over.
        EXPECT_EQ(bw::ReadableDirectoryWithin(c.path), c.readable) << c.path.toStdString();
    }
}

}  // namespace
