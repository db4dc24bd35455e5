// Which mounts the drive list offers: those a desktop's file manager shows, as the mount table,
// /etc/fstab and udev's label links name them; and how a drive is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ui/dialogs/file_system.h"
#include "ui/dialogs/mount_table.h"

namespace {

// Offered volumes as the list shows them, and in brackets those listed only while a folder on
// them is.
QStringList Shown(const QList<bw::Volume>& volumes) {
    QStringList shown;
    // The order of the volumes is kept, so a test that compares the result checks their order as
    // well as their text.
    for (const bw::Volume& v : volumes) {
        // A volume without a label shows its bare path. With one, the label follows in square
        // brackets, as in "/media/me/x [X]".
        const QString text = v.label.isEmpty() ? v.rootPath : v.rootPath + " [" + v.label + "]";
        // The round brackets go around the whole text, label included, so a labelled volume that
        // is not offered reads "(/media/me/bind [USB STICK])".
        shown << (v.offered ? text : "(" + text + ")");
    }
    return shown;
}

// Leaves an empty file at the path. Opening for writing creates it, or empties one already there,
// and the destructor of f closes it on return. The result is false when the file cannot be opened,
// for instance because its folder does not exist.
bool MakeFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

bool Link(const QString& target, const QString& at) {
    // symlink stores the target text as given and does not ask whether it exists, so links may be
    // made before their targets, in a loop, or with absolute paths. It fails if something already
    // stands at the new name.
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

// A tree that stands for /dev, as udev makes it: devices, mapper names and label links, and
// links that lead where no name may go.
class DevTree {
  public:
    // dev_ is built from dir_, so dir_ has to stay declared before it: members are initialised in
    // the order of their declaration.
    DevTree() : dev_(dir_.path() + "/dev") {
        // Each step runs only if the ones before it succeeded, so one failure leaves ok_ false for
        // good. The file "outside" is made beside the dev folder, not in it, to give the escaping
        // links a target that really exists.
        ok_ = dir_.isValid() && QDir().mkpath(dev_ + "/disk/by-label") &&
              QDir().mkpath(dev_ + "/mapper") && MakeFile(dir_.path() + "/outside");
        // Plain empty files take the place of device nodes, which an ordinary user could not
        // create.
        for (const char* node : {"sda1", "sdb1", "vda", "dm-0"})
            ok_ = ok_ && MakeFile(dev_ + "/" + node);
        // Relative targets count from the folder that holds the link: from disk/by-label,
        // "../../sda1" climbs to dev and names sda1, while "../../../outside" climbs one step
        // further and leaves the tree. The doubled backslash puts a literal \x20 in the file name.
        ok_ = ok_ && link("../../sda1", "/disk/by-label/My\\x20Disk") &&
              link("/dev/sdb1", "/disk/by-label/USB\\x20STICK") &&  // absolute, within /dev
              link("../../vda", "/disk/by-label/ROOT") &&
              link("../../dm-0", "/disk/by-label/crypt") &&
              link("../../../outside", "/disk/by-label/AWAY") &&
              link("../dm-0", "/mapper/vg-home") &&
              link("vg-home", "/mapper/home") &&  // a link to a link
              link("loop", "/mapper/loop") &&     // a loop of links
              link("../outside", "/out") && link("/etc", "/etc-link") && link("disk", "/d") &&
              MakeFile(dev_ + "/disk/by-label/not-a-link");
        // A chain of nine links to sda1: eight are followed, nine are not.
        for (int i = 1; i <= 9; ++i) {
            // l1 points to l2, l2 to l3, and so on until l9, which points to sda1. Starting from
            // l2 the links followed are l2 to l9, which makes eight; starting from l1 makes nine.
            ok_ = ok_ && link(i == 9 ? QString("sda1") : "l" + QString::number(i + 1),
                              "/l" + QString::number(i));
        }
    }
    // To be asserted before the tree is used, since the constructor reports a failed step only
    // here.
    bool ok() const { return ok_; }
    const QString& path() const { return dev_; }

  private:
    // The place of the link is taken below dev_, but the target is passed on untouched, so
    // "/dev/sdb1" is stored as an absolute path and not as one into the temporary folder.
    bool link(const QString& target, const QString& at) { return Link(target, dev_ + at); }
    // Removes the whole tree when the object goes, so a DevTree has to outlive whatever still
    // looks names up in it.
    QTemporaryDir dir_;
    QString dev_;
    bool ok_ = false;
};

TEST(DriveList, UnescapesMountTableFields) {
    struct Case {
        const char* field;
        // Bytes rather than text, because an escape can yield any byte: \377 is 255, which is not
        // valid UTF-8 by itself.
        QByteArray plain;
    };
    // Each escape is a backslash and three octal digits: \040 is 32, a space, and \101 is 65, the
    // letter A. The text is decoded once only, so in \134040 the first four characters become a
    // backslash and the 040 after it stays as digits. The hex form \x20 belongs to udev's label
    // names and is left alone here.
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
    // The number of optional fields before the lone "-" varies: two in the first line, none in the
    // second. Type and source therefore have to be found from the dash and not by a fixed
    // position. The last line also stops after its source, without the options that follow in the
    // first two, and still counts.
    const QList<bw::Mount> mounts = bw::ParseMountInfo(
        "36 35 98:0 /mnt1 /mnt/a\\040b rw,noatime master:1 shared:7 - fuse.my\\040fs "
        "host:/sh\\134are rw,errors=continue\n"
        "37 36 0:5 /sub\\040dir /plain rw - ext4 /dev/sda1 rw\n"
        "\n"
        "38 36 0:5 / /no-optional-dash rw ext4 /dev/sda1 rw\n"  // no "-"
        "39 36 0:5 / /short rw - ext4\n"                        // no source
        "x 36 0:5 / /bad-id rw - ext4 /dev/sda1 rw\n"
        "40 36 0:5 / relative rw - ext4 /dev/sda1 rw\n"
        "41 40 0:6 / /last rw - tmpfs tmpfs");  // the text's last line needs no line end
    // Fatal on failure, because the checks below index the list. Of the seven lines with text,
    // those with the ids 36, 37 and 41 are kept.
    ASSERT_EQ(mounts.size(), 3);
    EXPECT_EQ(mounts[0].id, 36);
    EXPECT_EQ(mounts[0].parentId, 35);
    EXPECT_EQ(mounts[0].root, "/mnt1");
    // Escapes are undone after the line is split at its spaces; otherwise the space from \040
    // would cut this field in two.
    EXPECT_EQ(mounts[0].mountPoint, "/mnt/a b");
    EXPECT_EQ(mounts[0].type, "fuse.my fs");
    EXPECT_EQ(mounts[0].source, "host:/sh\\are");
    EXPECT_EQ(mounts[1].root, "/sub dir");
    EXPECT_EQ(mounts[1].mountPoint, "/plain");
    EXPECT_EQ(mounts[1].type, "ext4");
    EXPECT_EQ(mounts[1].source, "/dev/sda1");
    // The last line follows the malformed ones, so finding it here shows that a bad line is passed
    // over and does not end the reading.
    EXPECT_EQ(mounts[2].mountPoint, "/last");
    EXPECT_EQ(mounts[2].parentId, 40);
}

// The table a desktop's kernel writes, line by line, with /etc/fstab, and what the drive list
// makes of it for the user "me".
TEST(DriveList, OffersWhatADesktopShows) {
    struct Case {
        const char* name;
        const char* table;
        // In the form Shown gives. Where the table has no root, "/" is expected at the end, after
        // the volumes that the table names.
        QStringList offered;
        // Empty for the cases that give no fstab, so that place, type and device alone decide what
        // is offered. It comes before asRoot, so a case for root has to spell out the empty text.
        const char* fstab = "";
        bool asRoot = false;
    };
    // Mounts at one path give one entry, that of the topmost. Mount 41 names 40 as its parent at
    // the same path, so the vfat stick shows and the autofs below it does not; where 43, an
    // autofs, lies on 42, the path is held back. Paths are compared by whole parts: /home/mex/x is
    // not below /home/me, nor is /run/media/mex/y below /run/media/me.
    const Case cases[] = {
        {"root", "1 0 8:1 / / rw shared:1 - ext4 /dev/vda rw", {"/ [ROOT]"}},
        {"no root in the table (a chroot)",
         "5 1 0:3 / /mnt/x rw - ext4 /dev/sdc1 rw",
         {"(/mnt/x)", "/"}},
        {"empty table", "", {"/"}},
        {"an early root left under the real one",
         "1 0 0:1 / / rw - rootfs rootfs rw\n2 1 8:1 / / rw - ext4 /dev/sda1 rw",
         {"/ [My Disk]"}},
        {"removable media, escaped",
         "3 1 8:17 / /media/me/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
         "4 1 8:18 / /media/disk rw - ext4 /dev/sdc1 rw\n"
         "5 1 8:19 / /run/media/me/cam rw - exfat /dev/sdd1 rw",
         {"/media/me/USB STICK [USB STICK]", "/media/disk", "/run/media/me/cam", "/"}},
        {"another user's media, and the folders themselves",
         "6 1 8:17 / /run/media/other/x rw - vfat /dev/sdb1 rw\n"
         "7 1 8:18 / /run/media/mex/y rw - ext4 /dev/sdc1 rw\n"
         "8 1 8:19 / /run/media/me rw - ext4 /dev/sdd1 rw\n"
         "9 1 0:30 / /media rw - ext4 /dev/sde1 rw",
         {"(/run/media/other/x [USB STICK])", "(/run/media/mex/y)", "(/run/media/me)", "(/media)",
          "/"}},
        {"for root, anyone's media",
         "6 1 8:17 / /run/media/other/x rw - vfat /dev/sdb1 rw",
         {"/run/media/other/x [USB STICK]", "/"},
         "",
         true},
        {"the home folder",
         "10 1 0:24 / /home/me/remote rw - fuse.sshfs me@host:/ rw\n"
         "11 1 0:25 / /home/me rw - ext4 /dev/sdc1 rw\n"
         "12 1 0:26 / /home/mex/x rw - ext4 /dev/sdc2 rw\n"
         "13 1 0:27 / /home/me/a/deep rw - nfs4 host:/export rw",
         {"/home/me/remote", "(/home/me)", "(/home/mex/x)", "/home/me/a/deep", "/"}},
        {"a part that begins with a dot",
         "14 1 0:24 / /home/me/.cache/x rw - fuse.sshfs a:/ rw\n"
         "15 1 0:25 / /media/me/.hidden rw - ext4 /dev/sdc1 rw\n"
         "16 1 0:26 / /home/me/a.b/c rw - ext4 /dev/sdc2 rw",
         {"(/home/me/.cache/x)", "(/media/me/.hidden)", "/home/me/a.b/c", "/"}},
        {"system types and devices, where a user's volume would show",
         "20 1 0:40 / /media/me/ram rw - tmpfs tmpfs rw\n"
         "21 1 0:41 / /media/me/layer rw - overlay overlay rw\n"
         "22 1 7:0 / /home/me/snap rw - squashfs /dev/loop0 ro\n"
         "23 1 0:43 / /media/me/auto rw - autofs systemd-1 rw\n"
         "24 1 0:44 / /media/me/none rw - ext4 none rw\n"
         "25 1 0:45 / /media/me/loop rw - ext4 /dev/loop rw\n"
         "26 1 0:46 / /home/me/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
         "27 1 0:47 / /media/me/loop0 rw - ext4 /dev/loop0 rw",
         {"(/media/me/ram)", "(/media/me/layer)", "(/home/me/snap)", "(/media/me/auto)",
          "(/media/me/none)", "(/media/me/loop)", "(/home/me/gvfs)", "/media/me/loop0", "/"}},
        {"the system's places",
         "30 1 0:5 / /dev rw - devtmpfs udev rw\n"
         "31 30 0:6 / /dev/shm rw - tmpfs tmpfs rw\n"
         "32 1 0:7 / /proc rw - proc proc rw\n"
         "33 1 0:9 / /sys rw - sysfs sysfs rw\n"
         "34 1 0:11 / /run/lock rw - tmpfs tmpfs rw\n"
         "35 1 0:12 / /run/user/1000 rw - tmpfs tmpfs rw\n"
         "36 1 0:13 / /run/credentials/x.service ro - ramfs ramfs rw\n"
         "37 1 8:2 / /boot rw - ext4 /dev/sda2 rw\n"
         "38 1 8:3 / /home rw - ext4 /dev/sda3 rw\n"
         "39 1 8:4 / /mnt/data rw - ext4 /dev/sda4 rw\n"
         "40 1 0:14 / /srv/music rw - nfs4 host:/music rw",
         {"(/dev)", "(/dev/shm)", "(/proc)", "(/sys)", "(/run/lock)", "(/run/user/1000)",
          "(/run/credentials/x.service)", "(/boot)", "(/home)", "(/mnt/data)", "(/srv/music)",
          "/"}},
        {"a bind mount of a folder below its file system's root",
         "50 1 8:17 /sub /media/me/bind rw - ext4 /dev/sdb1 rw\n"
         "51 1 254:0 /etc/hosts /home/me/hosts rw - ext4 /dev/vda rw",
         {"(/media/me/bind [USB STICK])", "(/home/me/hosts [ROOT])", "/"}},
        {"a folder under /media the user may not enter; only the holder is asked",
         "52 1 8:17 / /media/locked/disk rw - vfat /dev/sdb1 rw\n"
         "53 1 8:18 / /media/me/locked rw - ext4 /dev/sdc1 rw",
         {"(/media/locked/disk [USB STICK])", "/media/me/locked", "/"}},
        {"a mount on top of another",
         "40 1 0:22 / /media/me/x rw - autofs systemd-1 rw\n"
         "41 40 8:18 / /media/me/x rw - vfat /dev/sdb1 rw\n"
         "42 1 8:19 / /media/me/y rw - ext4 /dev/sdb2 rw\n"
         "43 42 0:5 / /media/me/y rw - autofs x rw",
         {"/media/me/x [USB STICK]", "(/media/me/y)", "/"}},
        {"the top found by parents, not by order",
         "51 50 8:19 / /media/me/y rw - ext4 /dev/sdb2 rw\n"
         "50 1 0:5 / /media/me/y rw - proc proc rw",
         {"/media/me/y", "/"}},
        {"labels only for names under /dev that lead to a device",
         "60 1 0:5 / /media/me/fake rw - fuse.x /dev/sdb1x rw\n"
         "61 1 0:6 / /media/me/share rw - cifs //dev/sdb1 rw\n"
         "62 1 0:7 / /media/me/mapped rw - ext4 /dev/mapper/home rw\n"
         "63 1 0:8 / /media/me/up rw - ext4 /dev/../dev/sdb1 rw\n"
         "64 1 0:9 / /media/me/away rw - ext4 /dev/out rw",
         {"/media/me/fake", "/media/me/share", "/media/me/mapped [crypt]",
          "/media/me/up [USB STICK]", "/media/me/away", "/"}},
        {"x-gvfs-show and x-gvfs-hide in fstab, at the same mount point",
         "70 1 8:4 / /mnt/data rw - ext4 /dev/sda4 rw\n"
         "71 1 8:17 / /media/me/stick rw - vfat /dev/sdb1 rw\n"
         "72 1 8:5 / /mnt/both rw - ext4 /dev/sda5 rw\n"
         "73 1 8:6 / /mnt/My\\040Data rw - ext4 /dev/sda6 rw\n"
         "74 1 8:7 / /srv/music rw - ext4 /dev/sda7 rw\n"
         "75 1 8:8 / /mnt/other rw - ext4 /dev/sda8 rw",
         {"/mnt/data", "(/media/me/stick [USB STICK])", "(/mnt/both)", "/mnt/My Data",
          "(/srv/music)", "(/mnt/other)", "/"},
         "# a comment\n"
         "UUID=1 /mnt/data ext4 defaults,x-gvfs-show 0 2\n"
         "/dev/sdb1\t/media/me/stick/ vfat x-gvfs-hide,noauto\n"
         "/dev/sda5 /mnt/both ext4 x-gvfs-show,x-gvfs-hide 0 0\n"
         "/dev/sda6 /mnt/My\\040Data ext4 x-gvfs-show\n"
         "#/dev/sda7 /srv/music ext4 x-gvfs-show\n"
         "/dev/sda8 /mnt/other ext4 x-gvfs-showing,x-gvfs-show=1\n"
         "short line x-gvfs-show"},
    };
    // Shared by all the cases, which only read it. Being declared before names, it is destroyed
    // after it, so the links exist for as long as names may be asked.
    const DevTree dev;
    ASSERT_TRUE(dev.ok());
    // The tables speak of /dev/sda1 and the like, while the links are under a temporary path.
    // DeviceNames takes that path as the place where /dev is found, so the labels expected above
    // come from DevTree's links.
    const bw::DeviceNames names(dev.path());
    const QHash<QString, QString> labels = names.labels();
    for (const Case& c : cases) {
        // A fresh viewer for each case, so neither fstab hints nor root's rights carry over to the
        // next.
        bw::MountViewer viewer;
        viewer.home = "/home/me";
        viewer.userName = "me";
        viewer.isRoot = c.asRoot;
        viewer.fstabShown = bw::ParseFstabVisibility(c.fstab);
        // Refuses exactly one folder, and the folders need not exist. /media/locked/disk is held
        // back since its holder is refused, but /media/me/locked is offered, as its holder is
        // /media/me.
        viewer.mayEnter = [](const QString& folder) { return folder != "/media/locked"; };
        EXPECT_EQ(Shown(bw::VolumesOfMounts(bw::ParseMountInfo(c.table), labels, names, viewer)),
                  c.offered)
            << c.name;
    }
}

// Each path once, offered where any of its entries is, sorted, never empty.
TEST(DriveList, KeepsEachVolumeOnce) {
    // Six entries that should become four. /mnt/data comes first as not offered and then as
    // offered, and ends up offered; /srv is not offered either time and stays so; /media/me/x/
    // loses its closing slash.
    struct Fixed : bw::VolumeSource {
        QList<bw::Volume> volumes() const override {
            return {{"/mnt/data", "", false}, {"/media/me/x/", "X", true}, {"/", ""},
                    {"/mnt/data", "", true},  {"/srv", "", false},         {"/srv", "", false}};
        }
    };
    EXPECT_EQ(Shown(bw::ListVolumes(Fixed())),
              QStringList({"/", "/media/me/x [X]", "/mnt/data", "(/srv)"}));
    // A source with nothing to give still leads to a list with the root in it.
    struct Empty : bw::VolumeSource {
        QList<bw::Volume> volumes() const override { return {}; }
    };
    EXPECT_EQ(Shown(bw::ListVolumes(Empty())), QStringList({"/"}));
}

TEST(DriveList, DecodesLabelsAsUdevSpellsThem) {
    struct Case {
        const char* name;
        // Text and not bytes: the two escapes \xc3\xa9 together make the single letter é, so
        // escapes have to be undone before the bytes are read as UTF-8.
        QString label;
    };
    // Hex digits count in either case, and two are needed, so \x4 stays as written. As with the
    // mount table there is one pass only: \x5c becomes a backslash, and the x20 behind it is not
    // taken as a new escape.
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

// Names looked up one link at a time inside /dev: labels lead to the device, mapper names lead
// there too, and nothing leads out of /dev or on for more than eight links.
TEST(DriveList, ReadsLabelsFromTheirLinks) {
    const DevTree dev;
    ASSERT_TRUE(dev.ok());
    const bw::DeviceNames names(dev.path());
    // Four of the six entries in by-label. AWAY leads out of the tree, and not-a-link is a plain
    // file, so neither gives a label. The keys are the devices' own names under /dev, not their
    // paths in the temporary folder.
    const QHash<QString, QString> expected = {{"/dev/sda1", "My Disk"},
                                              {"/dev/sdb1", "USB STICK"},
                                              {"/dev/vda", "ROOT"},
                                              {"/dev/dm-0", "crypt"}};
    EXPECT_EQ(names.labels(), expected);
    struct Case {
        const char* name;
        // Empty where the name leads to no device that may be named.
        QString leadsTo;
    };
    // /dev/mapper/home goes to vg-home and from there to ../dm-0, which gives /dev/dm-0. In
    // /dev/d/by-label/ROOT the part d is itself a link to disk, and ROOT then leads to vda.
    // /devices/sda1 begins with the same letters as /dev but is not below it.
    const Case cases[] = {
        {"/dev/sda1", "/dev/sda1"},
        {"/dev//sda1/", "/dev/sda1"},
        {"/dev/mapper/home", "/dev/dm-0"},
        {"/dev/mapper/vg-home", "/dev/dm-0"},
        {"/dev/d/by-label/ROOT", "/dev/vda"},  // a link in the middle of the name
        {"/dev/disk/by-label/USB\\x20STICK", "/dev/sdb1"},
        {"/dev/l2", "/dev/sda1"},  // eight links
        {"/dev/l1", ""},           // nine
        {"/dev/mapper/loop", ""},
        {"/dev/missing", ""},
        {"/dev/out", ""},  // a link whose target, cleaned, lies outside
        {"/dev/etc-link/passwd", ""},
        {"/dev/../dev/sda1", "/dev/sda1"},
        {"/dev/../etc/passwd", ""},
        {"/dev", ""},
        {"/devices/sda1", ""},
        {"sda1", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(names.resolve(c.name), c.leadsTo) << c.name;
    // With no such folder there are no labels, and even a plain /dev/sda1 resolves to nothing, so
    // a name has to be found in the given folder to count.
    const bw::DeviceNames none(dev.path() + "/none");
    EXPECT_TRUE(none.labels().isEmpty());
    EXPECT_EQ(none.resolve("/dev/sda1"), "");
}

// This machine's table, read as the drive list reads it: the root is offered, and no system
// place is.
TEST(DriveList, OffersTheRootOfThisMachine) {
    bool root = false;
    for (const bw::Volume& v : bw::MountedVolumes()) {
        // Tested before the skip below, and kept once true, so the place of the root in the list
        // does not matter.
        root = root || (v.rootPath == "/" && v.offered);
        // System places may be in the list as long as they are not offered, so only offered
        // volumes are held against the names below.
        if (!v.offered) continue;
        for (const char* place : {"/proc", "/sys", "/dev", "/run/user", "/run/lock"}) {
            // The slash is added so that only the place itself and what lies below it match, not a
            // name that merely begins alike, such as /devices for /dev.
            EXPECT_FALSE(v.rootPath == place || v.rootPath.startsWith(QString(place) + "/"))
                << v.rootPath.toStdString();
        }
    }
    // Checked after the loop, so an empty list fails here too, although no check inside the loop
    // would have run.
    EXPECT_TRUE(root);
}

TEST(DriveList, ReadsADriveInTime) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/folder";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile file(dir.path() + "/file");
        // Only the file's existence matters. It stays empty and is closed at the end of this
        // block, before any path is read.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The target is relative and so counts from the link's own folder, where "folder" was just
    // made.
    ASSERT_EQ(::symlink("folder", QFile::encodeName(dir.path() + "/link").constData()), 0);
    struct Case {
        QString path;
        // The path to read from, or empty if the path is not a directory that can be read. A
        // closing slash is dropped, except for "/", which would have nothing left.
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
