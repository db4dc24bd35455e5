// A mounted file system that never answers, as a dead network share or a stalled FUSE mount:
// the dialogs open without waiting on it, picking it in the drive list comes back as a drive
// that cannot be read, and a read of it left hanging harms nothing when it ends late or never.
//
// The stalled file system is a FUSE mount whose server never answers: every stat, statfs and
// open of it waits until the test cuts the connection. It is made only inside the process's own
// mount namespace (as root, or in a user namespace of its own), so nothing else on the machine
// ever sees it; where neither can be had, or /dev/fuse is missing, the cases are skipped with the
// reason. Each case runs under a watchdog that cuts the connection when the case has not come back
// in a minute, so that a dialog waiting on the mount fails the case instead of hanging the run.

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/files/file_bytes.h"
#include "support/files/private_mounts.h"
#include "support/ui/dialog_driver.h"
#include "support/ui/gui_test_fixture.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/dir_list.h"
#include "ui/dialogs/drive_list.h"
#include "ui/dialogs/file_list.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/mount_table.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/main_window/chosen_file.h"

using namespace bw;
using namespace bw::testing;
namespace texts = bw::texts;

namespace {

// Why no stalled mount can be made here; empty when one can.
std::string noStall;

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool WriteFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

// A mount namespace of the process's own, entered while it has one thread; its mounts go with
// the process. Sets noStall when there is none.
void EnterOwnMountNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) noStall = Reason("unshare(CLONE_NEWNS)");
    } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        noStall = Reason("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    } else if (!WriteFile("/proc/self/setgroups", "deny") ||
               !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
               !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        noStall = Reason("mapping the user namespace");
    }
    if (noStall.empty()) noStall = MakeMountsPrivate();
    if (noStall.empty() && ::access("/dev/fuse", R_OK | W_OK) != 0) noStall = Reason("/dev/fuse");
}

// A FUSE mount at `where` whose server never reads a request: whatever touches it waits until
// cut() shuts the connection, after which it fails at once.
class StalledMount {
  public:
    explicit StalledMount(const QString& where) : where_(QFile::encodeName(where).toStdString()) {
        if (!noStall.empty()) {
            error_ = noStall;
            return;
        }
        const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            error_ = Reason("open /dev/fuse");
            return;
        }
        const std::string options = "fd=" + std::to_string(fd) +
                                    ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                                    ",group_id=" + std::to_string(::getgid());
        if (::mount("bankwright-stall", where_.c_str(), "fuse.bwstall", MS_NOSUID | MS_NODEV,
                    options.c_str()) != 0) {
            error_ = Reason("mount -t fuse");
            ::close(fd);
            return;
        }
        fd_ = fd;
    }
    ~StalledMount() { cut(); }
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;

    // Empty when the mount stands.
    const std::string& error() const { return error_; }
    // Removes the mount and ends the connection: everything waiting on it fails with ENOTCONN.
    // Safe from any thread, and more than once.
    void cut() {
        const int fd = fd_.exchange(-1);
        if (fd < 0) return;
        ::umount2(where_.c_str(), MNT_DETACH);
        ::close(fd);
    }
    // Leaves the connection as it is for the end of the process.
    void keep() { fd_ = -1; }

  private:
    std::string where_;
    std::string error_;
    std::atomic<int> fd_{-1};
};

// Cuts the stalled mount when a case has not come back within a minute.
class Watchdog {
  public:
    explicit Watchdog(StalledMount& mount)
        : thread_([this, &mount] {
              std::unique_lock lock(mutex_);
              if (!stop_.wait_for(lock, std::chrono::minutes(1), [this] { return stopped_; })) {
                  fired_ = true;
                  mount.cut();
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }
    bool fired() const { return fired_; }

  private:
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopped_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// The threads of this process.
int Threads() {
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir)) n += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return n;
}

// Picks the drive at `root` as a user does, with a key that moves onto it from its neighbour.
bool PickDrive(DriveList* drives, const QString& root) {
    int at = -1;
    for (int i = 0; i < drives->volumes().size(); ++i) {
        if (drives->volumes()[i].rootPath == root) at = i;
    }
    if (at < 0 || drives->count() < 2) return false;
    drives->setCurrentIndex(at > 0 ? at - 1 : at + 1);
    drives->setFocus();
    QTest::keyClick(drives, at > 0 ? Qt::Key_Down : Qt::Key_Up);
    return true;
}

QStringList Roots(const DriveList* drives) {
    QStringList roots;
    for (const Volume& v : drives->volumes()) roots << v.rootPath;
    return roots;
}

// Shows a dialog as the window's commands do, through a chosen file of its own.
template <class Dialog>
bool Show(std::function<void(Dialog*)> drive) {
    ChosenFile chosenFile(AnsweringDialogs(), TestVolumes());
    Seen seen;
    AnswerNextDialog(AnswerBy([drive](QDialog* d) {
                         auto* dialog = qobject_cast<Dialog*>(d);
                         QVERIFY(dialog);
                         drive(dialog);
                     }),
                     seen);
    const bool chosen = std::is_same_v<Dialog, LoadFileDialog>
                            ? chosenFile.chooseToLoad(nullptr, texts::kLoadSetItem).has_value()
                            : chosenFile.chooseToSave(nullptr, texts::kSaveSetItem).has_value();
    StopAnswering();
    return chosen;
}

constexpr char kExitArgument[] = "--exit-while-a-read-hangs";
constexpr char kAbandoned[] = "read abandoned";

// The child of endingTheProgramWhileAReadHangs: picks a stalled drive in `folder` and ends with
// its read still hanging. Exits with 77 when no stalled mount can be made.
int PickAndExit(const QString& folder) {
    const QString where = folder + QStringLiteral("/stalled");
    if (!QDir().mkpath(where)) return 1;
    StalledMount mount(where);
    if (!mount.error().empty()) {
        std::fprintf(stderr, "%s\n", mount.error().c_str());
        return 77;
    }
    mount.keep();
    auto* dialog = new LoadFileDialog(TestVolumes());  // left as it is: the program ends with it
    dialog->show();
    if (!PickDrive(DriveListOf(dialog), where)) return 2;
    if (DriveListOf(dialog)->drive() == where) return 3;
    std::printf("%s\n", kAbandoned);
    std::fflush(stdout);
    return 0;
}

}  // namespace

class StalledDriveTest : public GuiTestFixture {
    Q_OBJECT

  private:
    std::unique_ptr<StalledMount> stall;
    std::string shmLink;  // a link of the test's own in /dev/shm

    // A stalled mount at `where`, made as a folder first; why there is none, empty when it
    // stands.
    std::string stallAt(const QString& where) {
        if (!QDir().mkpath(where)) return "no folder " + where.toStdString();
        stall = std::make_unique<StalledMount>(where);
        return stall->error();
    }

  private slots:
    void init() {
        QVERIFY(enterWorkFolder({"work"}, "work"));
        // Mounts in the home folder are the drive list's to offer.
        qputenv("HOME", QFile::encodeName(basePath()));
    }
    void cleanup() {
        // Before the folder goes: removing it would wait on the mount.
        stall.reset();
        if (!shmLink.empty()) ::unlink(shmLink.c_str());
        shmLink.clear();
        leaveWorkFolder();
    }

    // The mount shows in the drive list and as a folder in Dir1, and neither dialog waits on it.
    void dialogsOpenBesideAStalledMount() {
        const QString where = workFile("stalled");
        QVERIFY(WriteBytes(workFile("a.syx"), QByteArray()));
        if (const std::string why = stallAt(where); !why.empty())
            QSKIP(("no stalled mount: " + why).c_str());
        const Watchdog watchdog(*stall);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!Show<LoadFileDialog>([&](LoadFileDialog* d) {
            QVERIFY(Roots(DriveListOf(d)).contains(where));
            QCOMPARE(DirListOf(d)->path(), workPath());
            QCOMPARE(FileNamesShown(d), QStringList({"a.syx"}));
            d->close();
        }));
        QVERIFY(!Show<SaveFileDialog>([&](SaveFileDialog* d) {
            QVERIFY(Roots(DriveListOf(d)).contains(where));
            QCOMPARE(DirListOf(d)->path(), workPath());
            QCOMPARE(
                DirListOf(d)
                    ->findItems(QStringLiteral("stalled"), Qt::MatchExactly | Qt::MatchRecursive)
                    .size(),
                1);
            d->close();
        }));
        qInfo("both dialogs opened and closed in %lld ms", clock.elapsed());
        QVERIFY2(!watchdog.fired(), "a dialog waited on the stalled mount");
    }

    // Picked, the drive does not answer: after the wait the list is back on the drive of the
    // folder listed, with no message; picked again it adds no second read. When the mount is cut,
    // the reads left hanging end on their own.
    void pickingAStalledDriveComesBackAsUnreadable() {
        const QString where = basePath() + QStringLiteral("/stalled");
        QVERIFY(WriteBytes(workFile("a.syx"), QByteArray()));
        if (const std::string why = stallAt(where); !why.empty())
            QSKIP(("no stalled mount: " + why).c_str());
        const Watchdog watchdog(*stall);
        const int threadsBefore = Threads();
        QVERIFY(!Show<LoadFileDialog>([&](LoadFileDialog* d) {
            DriveList* drives = DriveListOf(d);
            const QString shown = drives->currentText();
            QElapsedTimer clock;
            for (int pick = 1; pick <= 2; ++pick) {
                clock.start();
                QVERIFY(PickDrive(drives, where));
                qInfo("pick %d of the stalled drive came back in %lld ms", pick, clock.elapsed());
                QCOMPARE(drives->currentText(), shown);
                QCOMPARE(DirListOf(d)->path(), workPath());
                QCOMPARE(FileListOf(d)->path(), workPath());
                QCOMPARE(FileNamesShown(d), QStringList({"a.syx"}));
                QVERIFY(d->isVisible());
            }
            // One read hangs, whichever the number of picks.
            QTRY_COMPARE(Threads(), threadsBefore + 1);

            stall->cut();
            QTRY_COMPARE(Threads(), threadsBefore);
            // Cut, the mount is gone; its folder is empty and can be read now.
            QVERIFY(PickDrive(drives, where));
            QCOMPARE(drives->drive(), where);
            QCOMPARE(DirListOf(d)->path(), where);
            QVERIFY(FileNamesShown(d).isEmpty());
            d->close();
        }));
        QVERIFY2(!watchdog.fired(), "picking the stalled drive waited on it");
    }

    // The current directory itself on the stalled mount: the dialog is made after the wait,
    // at the root, and the program's current directory stays.
    void dialogMadeOnAStalledDriveOpensAtTheRoot() {
        // Mounted over the current directory, whose path then leads into the stall.
        if (const std::string why = stallAt(workPath()); !why.empty())
            QSKIP(("no stalled mount: " + why).c_str());
        const Watchdog watchdog(*stall);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!Show<SaveFileDialog>([&](SaveFileDialog* d) {
            qInfo("the dialog on the stalled drive was made in %lld ms", clock.elapsed());
            QCOMPARE(DirListOf(d)->path(), QStringLiteral("/"));
            QCOMPARE(FileListOf(d)->path(), QStringLiteral("/"));
            QCOMPARE(DriveListOf(d)->drive(), QStringLiteral("/"));
            QVERIFY(Roots(DriveListOf(d)).contains(workPath()));
            d->close();
        }));
        QCOMPARE(QDir::currentPath(), workPath());
        QVERIFY2(!watchdog.fired(), "the dialog waited on the stalled drive");
    }

    // Sources that name the stalled mount through /dev, by ".." and through a link in /dev/shm
    // (a file system of its own, where anyone may make links): no label is looked up there.
    void sourcesNeverLeadOutOfDev() {
        const QString where = basePath() + QStringLiteral("/stalled");
        if (const std::string why = stallAt(where); !why.empty())
            QSKIP(("no stalled mount: " + why).c_str());
        const Watchdog watchdog(*stall);
        shmLink = "/dev/shm/bankwright-stall-" + std::to_string(::getpid());
        if (::symlink(QFile::encodeName(where).constData(), shmLink.c_str()) != 0)
            QSKIP(Reason("a link in /dev/shm").c_str());
        const QString link = QString::fromStdString(shmLink);
        const QString table =
            "1 0 8:1 / / rw - ext4 /dev/vda1 rw\n"
            "2 1 0:50 / " +
            basePath() + "/a rw - ext4 /dev/.." + where +
            "/x rw\n"
            "3 1 0:51 / " +
            basePath() + "/b rw - ext4 " + link +
            "/x rw\n"
            "4 1 0:52 / " +
            basePath() + "/c rw - ext4 " + link +
            " rw\n"
            "5 1 0:53 / " +
            basePath() + "/d rw - ext4 /dev/../dev/shm/../.." + where + " rw";
        QElapsedTimer clock;
        clock.start();
        const DeviceNames names;
        const QList<Volume> volumes = VolumesOfMounts(ParseMountInfo(QFile::encodeName(table)),
                                                      names.labels(), names, ThisViewer());
        qInfo("the table was read in %lld ms", clock.elapsed());
        QVERIFY2(!watchdog.fired(), "a source was followed into the stalled mount");
        QStringList shown;
        for (const Volume& v : volumes) {
            if (v.rootPath != "/")
                shown << v.rootPath + "|" + v.label + "|" + (v.offered ? "+" : "-");
        }
        const QString base = basePath();
        QCOMPARE(shown,
                 QStringList({base + "/a||+", base + "/b||+", base + "/c||+", base + "/d||+"}));
    }

    // The program ends while a read of a picked drive still hangs: it ends at once, and well.
    void endingTheProgramWhileAReadHangs() {
        if (!noStall.empty()) QSKIP(("no stalled mount: " + noStall).c_str());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LeakSanitizer's check at the end stops every thread, which one held by the mount
        // never does.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kExitArgument), basePath()});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray err = child.readAllStandardError();
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 77)
            QSKIP(("no stalled mount in the child: " + err.trimmed().toStdString()).c_str());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, err.constData());
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray(kAbandoned));
    }
};

int main(int argc, char** argv) {
    EnterOwnMountNamespace();
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kExitArgument) == 0)
        return PickAndExit(QString::fromLocal8Bit(argv[2]));
    StalledDriveTest test;
    const int failed = QTest::qExec(&test, argc, argv);
    // ctest shows the run as skipped, with the reason the cases gave.
    return failed == 0 && !noStall.empty() ? 77 : failed;
}

#include "stalled_drive_test.moc"
