// Which mounts the drive list offers: volumes a user can browse for files, not the kernel's own.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QStorageInfo>

#include "ui/dialogs/file_system.h"

namespace {

using bw::IsBrowsableFileSystem;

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
    bw::VolumeSource = nullptr;
    QStringList listed;
    for (const bw::Volume& v : bw::ListVolumes()) listed << v.rootPath;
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

}  // namespace
