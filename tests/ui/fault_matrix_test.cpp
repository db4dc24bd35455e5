// Bad files and failing disks, each driven through the real window: the menu item, the dialog
// answered through its widgets, the message box recorded. Every case must end with the command's
// own message and nothing lost: a failed load leaves patches, names, entries and title as they
// were; a failed save leaves the target byte for byte as it was, or absent. Files that look odd
// but hold a whole dump must load exactly as the plain dump does. A load must never hang: each
// runs under a watchdog that ends the test instead.
//
// Permission bits stop nothing for root, so as root the read-only and full cases use tmpfs
// mounts made under the test's own temporary folder (inside a private mount namespace when the
// system allows one, so nothing outlives the test); otherwise they use permission bits and a
// file size limit.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/patch_names.h"
#include "files/codecs/dump_walk.h"
#include "support/codecs/dump_fixtures.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/files/unprivileged_user.h"
#include "support/files/watchdog.h"
#include "support/ui/gui_test_fixture.h"
#include "support/ui/window_driver.h"
#include "support/ui/window_state.h"
#include "ui/common/user_texts.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/message_box.h"

using namespace bw;
using namespace bw::testing;

namespace {

// One character, as a key event brings it; QString::fromUcs4 would drop a U+FEFF.
QString Character(char32_t c) {
    if (!QChar::requiresSurrogates(c)) return QString(QChar(static_cast<char16_t>(c)));
    const QChar pair[] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return QString(pair, 2);
}

// What the chosen name is when the load opens it.
enum class Target {
    File,
    Directory,
    DanglingLink,
    FifoLink,        // a link to a FIFO no program writes: a blocking open waits for a writer
    TerminalLink,    // a link to /dev/ptmx: a read waits for input that never comes
    SparseGigabyte,  // the bytes, then a hole up to 1 GiB
};
enum class Fault { ReadOnlyFolder, ReadOnlyFile, VanishingFolder, FullDisk };

bool IsRoot() {
    return ::geteuid() == 0;
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// A mount made for one case, undone by the destructor.
class Mount {
  public:
    // A tmpfs of `kib` KiB on `where`, an existing empty folder. Empty `why` on success.
    static std::unique_ptr<Mount> Tmpfs(const QString& where, int kib, std::string& why) {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
        if (::mount("tmpfs", Native(where).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            why = std::string("mount -t tmpfs: ") + std::strerror(errno);
            return nullptr;
        }
        return std::unique_ptr<Mount>(new Mount(where));
    }
    // `path` (a file) bound onto itself, read-only.
    static std::unique_ptr<Mount> ReadOnlyBind(const QString& path, std::string& why) {
        const QByteArray p = Native(path);
        if (::mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) != 0) {
            why = std::string("mount --bind: ") + std::strerror(errno);
            return nullptr;
        }
        auto bound = std::unique_ptr<Mount>(new Mount(path));
        if (!bound->remount(MS_BIND, why)) return nullptr;
        return bound;
    }
    // Makes a tmpfs read-only, keeping what it holds.
    bool readOnly(std::string& why) { return remount(0, why); }

    ~Mount() { ::umount2(Native(where_).constData(), MNT_DETACH); }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

  private:
    explicit Mount(QString where) : where_(std::move(where)) {}
    bool remount(unsigned long extra, std::string& why) {
        if (::mount(nullptr, Native(where_).constData(), nullptr,
                    MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV | extra, nullptr) != 0) {
            why = std::string("mount -o remount,ro: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    QString where_;
};

// Writes `path` with filler until the disk holding it has no byte left.
bool FillUp(const QString& path) {
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'x');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
    struct statvfs disk {};
    return ::statvfs(Native(path).constData(), &disk) == 0 && disk.f_bavail == 0;
}

// While it lives, no file can grow past `bytes`; writes beyond fail with EFBIG instead of
// raising SIGXFSZ. Stands in for a full disk where nothing can be mounted.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

constexpr qint64 kGigabyte = qint64{1} << 30;

// Makes `file` from `bytes` as `target` says; false when a step failed.
bool MakeTarget(const QString& file, const QByteArray& bytes, Target target) {
    if (target == Target::SparseGigabyte)
        return WriteBytes(file, bytes) && QFile::resize(file, kGigabyte) &&
               SetModifiedMinuteAgo(file);  // the resize made it new again
    // What the dialog does not list starts as a listed file; SwapIn puts it in place later.
    return WriteBytes(file, bytes);
}

// The dialog lists only what is a regular file once links are followed. Anything else can still
// be chosen when it replaces a listed file after the listing: puts `target` in place of `file`
// for the kinds the dialog does not list. False when that failed.
bool SwapIn(const QString& file, Target target) {
    switch (target) {
        case Target::Directory:
            return QFile::remove(file) && QDir().mkdir(file);
        case Target::DanglingLink:
            return QFile::remove(file) && QFile::link(file + ".nowhere/gone.syx", file);
        case Target::FifoLink:
            return QFile::remove(file) && ::mkfifo(Native(file + ".fifo").constData(), 0600) == 0 &&
                   QFile::link(file + ".fifo", file);
        case Target::TerminalLink:
            return QFile::remove(file) && QFile::link(QStringLiteral("/dev/ptmx"), file);
        default:
            return true;
    }
}

QByteArray SetDump(int seed) {
    const SetStream set = fixtures::SampleSet(seed);
    return ToBytes(fixtures::SysExDump(set, fixtures::SetFileLayout()));
}

QByteArray PatchDump(int seed) {
    const PatchData patch = fixtures::SamplePatch(seed);
    return ToBytes(fixtures::SysExDump(patch, fixtures::PatchFileLayout()));
}

struct stat Lstat(const QString& path) {
    struct stat st {};
    ::lstat(Native(path).constData(), &st);
    return st;
}

std::optional<QByteArray> Attribute(const QString& path, const char* name) {
    char value[4096];
    const ssize_t got = ::lgetxattr(Native(path).constData(), name, value, sizeof value);
    if (got < 0) return std::nullopt;
    return QByteArray(value, got);
}

QStringList Listing(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class FaultMatrixTest : public GuiTestFixture {
    Q_OBJECT

  private:
    QString startDir_;  // in the build tree, where the test starts
    std::unique_ptr<MainWindow> window_;
    std::vector<std::unique_ptr<Mount>> mounts_;
    std::vector<QString> locked_;  // folders and files made read-only by permission bits

    static constexpr int kSetInMemory = 100;
    static constexpr int kSelectedBank = 3;
    static constexpr int kSelectedSlot = 5;

    void lock(const QString& p, mode_t mode) {
        QVERIFY(::chmod(Native(p).constData(), mode) == 0);
        locked_.push_back(p);
    }

    // A window with a set of its own in memory, a patch selected and both clipboards filled,
    // so that a command that changes anything shows.
    void makeWindow() {
        window_ = std::make_unique<MainWindow>(TestServices());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->library().storeSet(*window_, fixtures::SampleSet(kSetInMemory));
        ClickEntry(*window_, 6, 1);
        window_->library().copyBank();
        ClickEntry(*window_, kSelectedBank, kSelectedSlot);
        window_->library().copyPatch();
        QCOMPARE(window_->library().curPatch(), kSelectedBank * 8 + kSelectedSlot);
    }

    // The set of `seed`, or its first patch in the selected slot, loaded from `file` as from any
    // dump: data, names and entries, title and status line, no message, the window at rest.
    void checkLoaded(const MessageRecorder& boxes, bool set, int seed, const QString& file) {
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(RestProblem(*window_), QString());
        QCOMPARE(window_->title(), set ? texts::kLoadedSetTitlePrefix + file : file);
        QCOMPARE(window_->statusText(), texts::kReadyStatus);

        const PatchLibrary& lib = window_->library();
        const int first = set ? 0 : lib.curPatch();
        const int count = set ? kSetPatches : 1;
        for (int k = 0; k < count; ++k) {
            const Patch& p = lib.patch(first + k);
            const PatchData want = fixtures::SamplePatch(seed + k);
            QCOMPARE(QString::fromStdString(fixtures::Mismatch(p.data(), want)), QString());
            const std::string decoded = DecodePatchName(p.Data);
            QCOMPARE(p.name(), decoded + std::string(kNameWidth - decoded.size(), ' '));
            QCOMPARE(BankListOf(*window_, (first + k) / 8)->item((first + k) % 8)->text(),
                     QString::fromStdString(decoded));
        }
    }

    // The command's message, once, and the window at rest.
    void checkMessage(const MessageRecorder& boxes, const QString& text) {
        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QCOMPARE(boxes.boxes[0].text, text);
        QCOMPARE(boxes.boxes[0].title, texts::kApplicationTitle);
        QCOMPARE(RestProblem(*window_), QString());
    }

    // What a save writes from the window: the set in memory, or the selected patch.
    QByteArray saved(bool set) const {
        const PatchLibrary& lib = window_->library();
        if (set) return ToBytes(fixtures::SysExDump(lib.setStream(), fixtures::SetFileLayout()));
        return ToBytes(fixtures::SysExDump(lib.selectedPatchData(), fixtures::PatchFileLayout()));
    }

    // The save's message, once, and nothing else changed but the chosen file and the title and
    // status a set save sets.
    void checkFailedSave(bool set, const MessageRecorder& boxes, const WindowState& before,
                         const QString& target) {
        checkMessage(boxes, set ? texts::kSaveSetErrorMessage : texts::kSavePatchErrorMessage);
        WindowState expected = before;
        expected.fileName = target;
        if (set) {
            expected.title = expected.windowTitle = target;
            expected.status = texts::kReadyStatus;
        }
        QCOMPARE(Difference(expected, Capture(*window_)), QString());
    }

    static void addSetAndPatchRows() {
        QTest::addColumn<bool>("set");
        QTest::newRow("set") << true;
        QTest::newRow("patch") << false;
    }

  private slots:
    void init() {
        startDir_ = QDir::currentPath();
        QVERIFY(enterWorkFolder());
        makeWindow();
    }

    void cleanup() {
        window_.reset();
        mounts_.clear();
        for (const QString& p : locked_) ::chmod(Native(p).constData(), 0755);
        locked_.clear();
        leaveWorkFolder();
    }

    void failedLoadChangesNothing_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("target");
        const auto file = static_cast<int>(Target::File);
        const QByteArray setDump = SetDump(7);
        const QByteArray patchDump = PatchDump(7);
        const QByteArray rawSet = ToBytes(fixtures::RawDump(fixtures::SampleSet(7)));
        const QByteArray rawPatch = ToBytes(fixtures::RawDump(fixtures::SamplePatch(7)));
        const auto lastSetByte = static_cast<qsizetype>(fixtures::DataOffset(kSetBytes - 1));
        // The patch file's second message holds its data from offset 274 on.
        const qsizetype lastPatchByte = 266 + 8 + 191;
        const QByteArray dataless = ToBytes(fixtures::DatalessMessages(kReadLimit / 10 + 1));
        struct Row {
            const char* name;
            QByteArray set, patch;
            int target;
        };
        const Row rows[] = {
            {"empty file", {}, {}, file},
            {"one byte F0h", QByteArray(1, '\xF0'), QByteArray(1, '\xF0'), file},
            {"one byte 41h", QByteArray(1, 'A'), QByteArray(1, 'A'), file},
            {"truncated inside the first header", setDump.left(5), patchDump.left(5), file},
            {"truncated inside a later header", setDump.left(266 * 7 + 3), patchDump.left(269),
             file},
            {"truncated inside data", setDump.left(15000), patchDump.left(100), file},
            {"truncated just before the last data byte", setDump.left(lastSetByte),
             patchDump.left(lastPatchByte), file},
            {"raw, one byte short", rawSet.left(kSetBytes - 1), rawPatch.left(kPatchBytes - 1),
             file},
            {"nothing but F7h", QByteArray(1000, '\xF7'), QByteArray(400, '\xF7'), file},
            {"a directory", setDump, patchDump, static_cast<int>(Target::Directory)},
            {"a dangling symlink", setDump, patchDump, static_cast<int>(Target::DanglingLink)},
            {"a link to a FIFO", setDump, patchDump, static_cast<int>(Target::FifoLink)},
            {"a link to a terminal", setDump, patchDump, static_cast<int>(Target::TerminalLink)},
            // A status byte other than a real-time one where data belongs: a note-on in the
            // middle of the data, a start in the last data byte, a tune request as the first
            // data byte of the second message.
            {"note-on among the data", setDump.left(15000) + '\x90' + setDump.mid(15001),
             patchDump.left(100) + '\x90' + patchDump.mid(101), file},
            {"F0h among the data",
             setDump.left(lastSetByte) + '\xF0' + setDump.mid(lastSetByte + 1),
             patchDump.left(lastPatchByte) + '\xF0' + patchDump.mid(lastPatchByte + 1), file},
            {"F6h right after a header", setDump.left(274) + '\xF6' + setDump.mid(275),
             patchDump.left(274) + '\xF6' + patchDump.mid(275), file},
            // Messages without data fill nothing however many there are: the read limit ends
            // the walk. Past it come zeros, which would load as data.
            {"data-less messages past the read limit, then a sparse gigabyte", dataless, dataless,
             static_cast<int>(Target::SparseGigabyte)},
        };
        for (const Row& r : rows) {
            QTest::addRow("set: %s", r.name) << true << r.set << r.target;
            QTest::addRow("patch: %s", r.name) << false << r.patch << r.target;
        }
    }
    void failedLoadChangesNothing() {
        QFETCH(bool, set);
        QFETCH(QByteArray, bytes);
        QFETCH(int, target);
        const QString file = workFile("case.syx");
        const auto kind = static_cast<Target>(target);
        QVERIFY(MakeTarget(file, bytes, kind));
        Answer answer = Pick("case.syx");
        bool swapped = false;
        answer.before = [&](QDialog*) { swapped = SwapIn(file, kind); };
        const WindowState before = Capture(*window_);
        MessageRecorder boxes;
        const Watchdog guard(20);
        const Seen shown =
            TriggerCommand(*window_, set ? "mnuFileLoadSet" : "mnuFileLoadPatch", answer);
        QCOMPARE(shown.problem, QString());
        QCOMPARE(shown.shown, 1);
        QVERIFY(swapped);

        checkMessage(boxes, set ? texts::kLoadSetErrorMessage : texts::kLoadPatchErrorMessage);
        WindowState expected = before;
        expected.status = texts::kReadyStatus;
        expected.fileName = file;
        QCOMPARE(Difference(expected, Capture(*window_)), QString());
        if (kind == Target::File) QCOMPARE(ReadBytes(file), bytes);
        if (kind == Target::SparseGigabyte) QCOMPARE(QFileInfo(file).size(), kGigabyte);
    }

    // A path with spaces and letters outside ASCII, reached through the dialog's folder list.
    void loadsFromAwkwardPath_data() {
        QTest::addColumn<bool>("set");
        QTest::newRow("set") << true;
        QTest::newRow("patch") << false;
    }
    void loadsFromAwkwardPath() {
        QFETCH(bool, set);
        const QString folder = QString::fromUtf8("Bänke und Klänge");
        const QString name = QString::fromUtf8("Größter Satz – Nr. 1 ÆØÅ.syx");
        QVERIFY(QDir(workPath()).mkdir(folder));
        const QString file = workFile(folder + '/' + name);
        QVERIFY(WriteBytes(file, set ? SetDump(9) : PatchDump(9)));

        const Answer answer = Pick(name, {folder});
        MessageRecorder boxes;
        const Seen shown =
            TriggerCommand(*window_, set ? "mnuFileLoadSet" : "mnuFileLoadPatch", answer);
        QCOMPARE(shown.problem, QString());
        checkLoaded(boxes, set, 9, file);
    }

    // Dumps as MIDI captures and other programs leave them: real-time bytes anywhere, and a
    // file far larger than its data.
    void oddDumpsLoadAsThePlainDump_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("target");
        const auto file = static_cast<int>(Target::File);
        const std::vector<std::uint8_t> setDump =
            fixtures::SysExDump(fixtures::SampleSet(9), fixtures::SetFileLayout());
        const std::vector<std::uint8_t> patchDump =
            fixtures::SysExDump(fixtures::SamplePatch(9), fixtures::PatchFileLayout());
        struct Row {
            const char* name;
            QByteArray set, patch;
            int target;
        };
        const Row rows[] = {
            // Through data, headers, checksums, end marks and the byte after the last data byte.
            {"real-time bytes before every 7th byte", ToBytes(fixtures::WithRealTime(setDump, 7)),
             ToBytes(fixtures::WithRealTime(patchDump, 7)), file},
            {"a real-time byte before every byte", ToBytes(fixtures::WithRealTime(setDump, 1)),
             ToBytes(fixtures::WithRealTime(patchDump, 1)), file},
            // Only the data is read, so neither the read limit nor the time it takes is reached.
            {"a sparse gigabyte after the dump", ToBytes(setDump), ToBytes(patchDump),
             static_cast<int>(Target::SparseGigabyte)},
        };
        for (const Row& r : rows) {
            QTest::addRow("set: %s", r.name) << true << r.set << r.target;
            QTest::addRow("patch: %s", r.name) << false << r.patch << r.target;
        }
    }
    void oddDumpsLoadAsThePlainDump() {
        QFETCH(bool, set);
        QFETCH(QByteArray, bytes);
        QFETCH(int, target);
        const QString file = workFile("case.syx");
        QVERIFY(MakeTarget(file, bytes, static_cast<Target>(target)));

        MessageRecorder boxes;
        const Watchdog guard(20);
        const Seen shown =
            TriggerCommand(*window_, set ? "mnuFileLoadSet" : "mnuFileLoadPatch", Pick("case.syx"));
        QCOMPARE(shown.problem, QString());
        checkLoaded(boxes, set, 9, file);
    }

    // A FIFO another tool reads from, or a device node: the save fails and leaves it as it is.
    void saveOntoSpecialFileChangesNothing_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"FIFO", "link to a FIFO", "device node"}) {
            QTest::addRow("set: %s", kind) << true << QString(kind);
            QTest::addRow("patch: %s", kind) << false << QString(kind);
        }
    }
    void saveOntoSpecialFileChangesNothing() {
        QFETCH(bool, set);
        QFETCH(QString, kind);
        const QString target = workFile("null.syx");
        const QString fifo = kind == "link to a FIFO" ? workFile("pipe") : target;
        if (kind == "device node") {
            if (!IsRoot()) QSKIP("needs root to make a device node with mknod");
            if (::mknod(Native(target).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP((std::string("mknod: ") + std::strerror(errno)).c_str());
        } else {
            QVERIFY(::mkfifo(Native(fifo).constData(), 0644) == 0);
            if (fifo != target) QVERIFY(QFile::link("pipe", target));
        }
        // A reader on the FIFO, so that a save writing into it would show instead of blocking.
        const int reader =
            kind == "device node" ? -1 : ::open(Native(fifo).constData(), O_RDONLY | O_NONBLOCK);
        const struct stat was = Lstat(target);
        const QStringList listing = Listing(workPath());

        const WindowState before = Capture(*window_);
        MessageRecorder boxes;
        const Seen shown = TriggerCommand(*window_, set ? "mnuFileSaveSet" : "mnuFileSavePatch",
                                          SaveAs("null.syx"));
        QCOMPARE(shown.problem, QString());
        checkFailedSave(set, boxes, before, target);
        const struct stat is = Lstat(target);
        QCOMPARE(is.st_ino, was.st_ino);
        QCOMPARE(is.st_mode, was.st_mode);
        QCOMPARE(is.st_rdev, was.st_rdev);
        QCOMPARE(Listing(workPath()), listing);
        if (reader >= 0) {
            char byte;
            QCOMPARE(::read(reader, &byte, 1), ssize_t{0});  // no writer ever came, nothing sent
            ::close(reader);
        }
    }

    // /tmp-like folder: a link another user planted is refused, the user's own is written through.
    void saveThroughLinksInStickyFolder_data() { addSetAndPatchRows(); }
    void saveThroughLinksInStickyFolder() {
        QFETCH(bool, set);
        if (!IsRoot()) QSKIP("needs root to give a link to another user (chown -h nobody)");
        const QString shared = workFile("shared");
        const QString victim = workFile("victim");
        QVERIFY(QDir().mkdir(shared) && QDir().mkdir(victim));
        QVERIFY(::chmod(Native(shared).constData(), 01777) == 0);
        const QByteArray old = set ? SetDump(3) : PatchDump(3);
        QVERIFY(WriteBytes(victim + "/real.syx", old));
        QVERIFY(WriteBytes(victim + "/mine.syx", old));
        QVERIFY(QFile::link("../victim/real.syx", shared + "/planted.syx"));
        QVERIFY(QFile::link("../victim/mine.syx", shared + "/mine.syx"));
        QVERIFY(::lchown(Native(shared + "/planted.syx").constData(), NobodyUid(),
                         static_cast<gid_t>(-1)) == 0);
        const char* item = set ? "mnuFileSaveSet" : "mnuFileSavePatch";
        {
            const WindowState before = Capture(*window_);
            MessageRecorder boxes;
            const Seen seen = TriggerCommand(*window_, item, SaveAs("planted.syx", {"shared"}));
            QCOMPARE(seen.problem, QString());
            checkFailedSave(set, boxes, before, shared + "/planted.syx");
            QCOMPARE(ReadBytes(victim + "/real.syx"), old);
        }
        {
            MessageRecorder boxes;
            // The dialog opens again in the folder it was left in.
            QCOMPARE(TriggerCommand(*window_, item, SaveAs("mine.syx")).problem, QString());
            QVERIFY(boxes.boxes.empty());
            QCOMPARE(RestProblem(*window_), QString());
            QCOMPARE(ReadBytes(victim + "/mine.syx"), saved(set));
        }
        QVERIFY(QFileInfo(shared + "/planted.syx").isSymLink());
        QVERIFY(QFileInfo(shared + "/mine.syx").isSymLink());
        QCOMPARE(Listing(shared), (QStringList{"mine.syx", "planted.syx"}));
        QCOMPARE(Listing(victim), (QStringList{"mine.syx", "real.syx"}));
    }

    // Owner, group, mode, an attribute and an ACL outlive a save over the file. In the build
    // tree: a tmpfs may lack user attributes.
    void saveKeepsWhatTheFileHad_data() { addSetAndPatchRows(); }
    void saveKeepsWhatTheFileHad() {
        QFETCH(bool, set);
        TempFolder local(startDir_ + "/fault-matrix-XXXXXX");
        QVERIFY(local.isValid());
        QVERIFY(local.enter());  // where the save dialog opens
        const QString folder = local.path();
        const QString target = folder + "/kept.syx";
        const QByteArray native = Native(target);
        QVERIFY(WriteBytes(target, set ? SetDump(3) : PatchDump(3)));
        if (IsRoot()) {
            QVERIFY(::chown(native.constData(), NobodyUid(), NogroupGid()) == 0);
            QVERIFY(::chmod(native.constData(), 02444) == 0);  // read-only: root saves anyway
        } else {
            QVERIFY(::chmod(native.constData(), 02640) == 0);
        }
        if (::setxattr(native.constData(), "user.bankwright.note", "kept", 4, 0) != 0)
            QSKIP((std::string("no user attributes here: ") + std::strerror(errno)).c_str());
        if (QProcess::execute("setfacl", {"-m", "u:nobody:r", target}) != 0)
            QSKIP("setfacl failed or is missing (Debian package acl)");
        const struct stat was = Lstat(target);
        const std::optional<QByteArray> acl = Attribute(target, "system.posix_acl_access");
        QVERIFY(acl);

        MessageRecorder boxes;
        const Seen shown = TriggerCommand(*window_, set ? "mnuFileSaveSet" : "mnuFileSavePatch",
                                          SaveOver("kept.syx"));
        QCOMPARE(shown.problem, QString());
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(RestProblem(*window_), QString());
        QCOMPARE(ReadBytes(target), saved(set));
        const struct stat is = Lstat(target);
        QCOMPARE(is.st_uid, was.st_uid);
        QCOMPARE(is.st_gid, was.st_gid);
        QCOMPARE(is.st_mode, was.st_mode);
        QCOMPARE(Attribute(target, "user.bankwright.note"), std::optional<QByteArray>("kept"));
        QCOMPARE(Attribute(target, "system.posix_acl_access"), acl);
        QCOMPARE(Listing(folder), QStringList{"kept.syx"});
    }

    // The longest name the file system allows, typed, then saved over with another set.
    void longestNameSavesOverTwice_data() { addSetAndPatchRows(); }
    void longestNameSavesOverTwice() {
        QFETCH(bool, set);
        const QString name = QString(251, QLatin1Char('n')) + ".syx";
        QCOMPARE(Native(name).size(), 255);
        const char* item = set ? "mnuFileSaveSet" : "mnuFileSavePatch";
        MessageRecorder boxes;
        QCOMPARE(TriggerCommand(*window_, item, SaveAs(name)).problem, QString());
        QCOMPARE(ReadBytes(workFile(name)), saved(set));
        window_->library().storeSet(*window_, fixtures::SampleSet(kSetInMemory + 1));
        QCOMPARE(TriggerCommand(*window_, item, SaveOver(name)).problem, QString());
        QCOMPARE(ReadBytes(workFile(name)), saved(set));
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(RestProblem(*window_), QString());
        QCOMPARE(Listing(workPath()), QStringList{name});
    }

    // A name that would not be the name shown: pasted with a control character or a line end,
    // or typed with a line or paragraph separator.
    void controlCharacterInNameSavesNothing_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pasted");
        const char16_t pasted[] = {0x0000, 0x0009, 0x000A, 0x000D, 0x001B, 0x001F,
                                   0x007F, 0x0085, 0x009F, 0x2028, 0x2029};
        for (const bool set : {true, false}) {
            const char* kind = set ? "set" : "patch";
            for (const char16_t c : pasted) {
                const QString name = "bad" + QString(QChar(c)) + "name.syx";
                QTest::addRow("%s: pasted U+%04X", kind, unsigned(c)) << set << name << true;
            }
            // Line and paragraph separators, then characters that show as nothing
            // (Default_Ignorable_Code_Point): format characters, direction marks, a soft hyphen,
            // fillers, a variation selector that changes nothing, a tag outside an emoji.
            const char32_t typed[] = {0x2028, 0x2029, 0x200B, 0x200E, 0x200F,  0x202A, 0x202B,
                                      0x202C, 0x202D, 0x202E, 0x2060, 0x2066,  0x2067, 0x2068,
                                      0x2069, 0xFEFF, 0x061C, 0x00AD, 0x034F,  0x180E, 0x2062,
                                      0x206A, 0x3164, 0x115F, 0xFE0F, 0xE0041, 0xE0100};
            for (const char32_t c : typed) {
                const QString name = "bad" + Character(c) + "name.syx";
                QTest::addRow("%s: typed U+%04X", kind, unsigned(c)) << set << name << false;
            }
            // Emoji sequences that are none Unicode recommends: the selector and the tags show
            // as nothing.
            QTest::addRow("%s: U+1F600 U+FE0F", kind)
                << set << QString::fromUcs4(U"\U0001F600\uFE0F.syx") << false;
            QTest::addRow("%s: a tag sequence that is no flag", kind)
                << set
                << QString::fromUcs4(U"\U0001F3F4\U000E0061\U000E0062\U000E0063\U000E007F.syx")
                << false;
            QTest::addRow("%s: a flag's tags on a letter", kind)
                << set
                << QString::fromUcs4(
                       U"a\U000E0067\U000E0062\U000E0065\U000E006E"
                       U"\U000E0067\U000E007F.syx")
                << false;
            const QString atStart = QString(QChar(0x202E)) + "lyx.exe";
            QTest::addRow("%s: typed U+202E first", kind) << set << atStart << false;
        }
    }
    void controlCharacterInNameSavesNothing() {
        QFETCH(bool, set);
        QFETCH(QString, name);
        QFETCH(bool, pasted);
        Answer answer = SaveWithNameBoxAsItIs();
        QString shown;
        answer.before = [&](QDialog* dialog) {
            QVERIFY(TypeName(dialog, QString()));  // an empty box with the focus
            QLineEdit* box = NameBoxOf(dialog);
            if (pasted) {
                QGuiApplication::clipboard()->setText(name);
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            } else {
                // One key event per character, as a keyboard or an input method sends them.
                for (const char32_t c : name.toUcs4())
                    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, Character(c), {});
            }
            shown = box->text();
        };
        const QStringList listing = Listing(workPath());
        const WindowState before = Capture(*window_);
        MessageRecorder boxes;
        const Seen run =
            TriggerCommand(*window_, set ? "mnuFileSaveSet" : "mnuFileSavePatch", answer);
        QCOMPARE(run.problem, QString());
        QCOMPARE(shown, name);  // the name box holds the character
        checkFailedSave(set, boxes, before, workFile(name));
        QCOMPARE(Listing(workPath()), listing);
    }

    // The zero width joiner and non-joiner belong to Persian and Indic words and to emoji, and a
    // variation selector or tags to the emoji sequences Unicode recommends: such a name is saved
    // as typed.
    void joinersInNameAreSaved_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("name");
        for (const bool set : {true, false}) {
            const char* kind = set ? "set" : "patch";
            // A Persian word with a non-joiner, a Devanagari conjunct held apart by a joiner.
            QTest::addRow("%s: U+200C", kind)
                << set << QString::fromUtf8("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.syx");
            QTest::addRow("%s: U+200D", kind)
                << set << QString::fromUtf8("\u0915\u094d\u200d\u0937.syx");
            QTest::addRow("%s: a red heart", kind) << set << QString::fromUcs4(U"\u2764\uFE0F.syx");
            QTest::addRow("%s: a keycap", kind) << set << QString::fromUcs4(U"1\uFE0F\u20E3.syx");
            QTest::addRow("%s: a family joined", kind)
                << set << QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467.syx");
            for (const char* flag : {"gbeng", "gbsct", "gbwls"}) {
                std::u32string name = U"\U0001F3F4";
                for (const char* c = flag; *c; ++c) name += char32_t(0xE0000 + *c);
                name += U"\U000E007F.syx";
                QTest::addRow("%s: the flag %s", kind, flag)
                    << set << QString::fromStdU32String(name);
            }
        }
    }
    void joinersInNameAreSaved() {
        QFETCH(bool, set);
        QFETCH(QString, name);
        Answer answer = SaveWithNameBoxAsItIs();
        answer.before = [&](QDialog* dialog) {
            QVERIFY(TypeName(dialog, QString()));
            QLineEdit* box = NameBoxOf(dialog);
            for (const char32_t c : name.toUcs4())
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, Character(c), {});
            QCOMPARE(box->text(), name);
        };
        MessageRecorder boxes;
        const Seen run =
            TriggerCommand(*window_, set ? "mnuFileSaveSet" : "mnuFileSavePatch", answer);
        QCOMPARE(run.problem, QString());
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(RestProblem(*window_), QString());
        QCOMPARE(ReadBytes(workFile(name)), saved(set));
        QCOMPARE(Listing(workPath()), QStringList{name});
    }

    // A file another user left in a sticky folder others may write to, writable by all: root's
    // save over it would leave it theirs, with the saved set. Refused, as a link there is.
    void saveOverAnotherUsersFileInStickyFolder_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<int>("folderMode");
        for (const bool set : {true, false}) {
            const char* kind = set ? "set" : "patch";
            QTest::addRow("%s: world-writable", kind) << set << 01777;
            QTest::addRow("%s: group-writable", kind) << set << 01770;
        }
    }
    void saveOverAnotherUsersFileInStickyFolder() {
        QFETCH(bool, set);
        QFETCH(int, folderMode);
        if (!IsRoot()) QSKIP("needs root to give a file to another user (chown nobody)");
        const QString shared = workFile("shared");
        QVERIFY(QDir().mkdir(shared));
        const QString planted = shared + "/planted.syx";
        const QByteArray old = set ? SetDump(3) : PatchDump(3);
        QVERIFY(WriteBytes(planted, old));
        QVERIFY(::chown(Native(planted).constData(), NobodyUid(), NogroupGid()) == 0);
        QVERIFY(::chmod(Native(planted).constData(), 0666) == 0);
        QVERIFY(::chmod(Native(shared).constData(), static_cast<mode_t>(folderMode)) == 0);
        const struct stat was = Lstat(planted);

        // A click in File1, as on any file listed there, then Save.
        const Answer answer = Pick("planted.syx", {"shared"});
        const WindowState before = Capture(*window_);
        MessageRecorder boxes;
        const Seen seen =
            TriggerCommand(*window_, set ? "mnuFileSaveSet" : "mnuFileSavePatch", answer);
        QCOMPARE(seen.problem, QString());
        checkFailedSave(set, boxes, before, planted);
        QCOMPARE(ReadBytes(planted), old);
        const struct stat is = Lstat(planted);
        QCOMPARE(is.st_ino, was.st_ino);
        QCOMPARE(is.st_uid, NobodyUid());
        QCOMPARE(Listing(shared), QStringList{"planted.syx"});
    }

    void failedSaveKeepsTarget_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<int>("fault");
        struct Row {
            const char* name;
            Fault fault;
        };
        const Row rows[] = {
            {"into a read-only folder", Fault::ReadOnlyFolder},
            {"onto a read-only file", Fault::ReadOnlyFile},
            {"into a folder that disappears", Fault::VanishingFolder},
            {"onto a full disk", Fault::FullDisk},
        };
        for (const Row& r : rows) {
            QTest::addRow("set: %s", r.name) << true << static_cast<int>(r.fault);
            QTest::addRow("patch: %s", r.name) << false << static_cast<int>(r.fault);
        }
    }
    void failedSaveKeepsTarget() {
        QFETCH(bool, set);
        QFETCH(int, fault);
        const auto kind = static_cast<Fault>(fault);
        const QString folder = workFile("place");
        const QString target = folder + "/target.syx";
        QVERIFY(QDir().mkdir(folder));
        std::optional<QByteArray> old;  // the target's content, if it exists
        std::unique_ptr<FileSizeLimit> sizeLimit;
        std::string why;
        Answer answer = SaveAs("target.syx", {"place"});
        // Onto an existing target the name is taken from a click in File1 instead.
        auto clickTarget = [&answer] {
            answer.kind = Answer::Kind::PickFile;
            answer.file = "target.syx";
            answer.name.reset();
        };

        switch (kind) {
            case Fault::ReadOnlyFolder:
                if (IsRoot()) {
                    auto m = Mount::Tmpfs(folder, 256, why);
                    if (!m) QSKIP(("root, and no tmpfs can be mounted: " + why).c_str());
                    QVERIFY(WriteBytes(folder + "/other.syx", SetDump(3)));
                    QVERIFY2(m->readOnly(why), why.c_str());
                    mounts_.push_back(std::move(m));
                } else {
                    QVERIFY(WriteBytes(folder + "/other.syx", SetDump(3)));
                    lock(folder, 0555);
                }
                break;
            case Fault::ReadOnlyFile:
                old = set ? SetDump(3) : PatchDump(3);
                QVERIFY(WriteBytes(target, *old));
                if (IsRoot()) {
                    auto m = Mount::ReadOnlyBind(target, why);
                    if (!m)
                        QSKIP(("root, and no read-only bind mount can be made: " + why).c_str());
                    mounts_.push_back(std::move(m));
                } else {
                    lock(target, 0444);
                }
                clickTarget();
                break;
            case Fault::VanishingFolder:
                answer.after = [folder] { QDir(folder).removeRecursively(); };
                break;
            case Fault::FullDisk:
                if (IsRoot()) {
                    auto m = Mount::Tmpfs(folder, 64, why);
                    if (!m) QSKIP(("root, and no tmpfs can be mounted: " + why).c_str());
                    mounts_.push_back(std::move(m));
                    old = set ? SetDump(3) : PatchDump(3);
                    QVERIFY(WriteBytes(target, *old));
                    QVERIFY(FillUp(folder + "/filler"));
                } else {
                    old = set ? SetDump(3) : PatchDump(3);
                    QVERIFY(WriteBytes(target, *old));
                    // Set below the smallest file a save writes, once the dialog has closed.
                    answer.after = [&] { sizeLimit = std::make_unique<FileSizeLimit>(100); };
                }
                clickTarget();
                break;
        }
        const QStringList listing = Listing(folder);

        const WindowState before = Capture(*window_);
        MessageRecorder boxes;
        const Seen shown =
            TriggerCommand(*window_, set ? "mnuFileSaveSet" : "mnuFileSavePatch", answer);
        sizeLimit.reset();
        QCOMPARE(shown.problem, QString());
        QCOMPARE(shown.shown, 1);

        checkFailedSave(set, boxes, before, target);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(ReadBytes(target), old);
        if (kind == Fault::VanishingFolder) {
            QVERIFY(!QFileInfo::exists(folder));
            // The save dialog kept the vanished folder; it still comes up and can be closed.
            const Seen again = TriggerCommand(*window_, "mnuFileSavePatch", CloseFromFrame());
            QCOMPARE(again.problem, QString());
            QCOMPARE(again.shown, 1);
            QCOMPARE(boxes.boxes.size(), std::size_t{1});
        } else {
            QCOMPARE(Listing(folder), listing);  // no temporary file left behind
        }
    }
};

int main(int argc, char** argv) {
    // A private mount namespace, made while the process has one thread, so that the tmpfs
    // mounts of the cases can never outlive the test. Without it they are undone one by one.
    if (IsRoot() && ::unshare(CLONE_NEWNS) == 0)
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    QApplication app(argc, argv);
    FaultMatrixTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "fault_matrix_test.moc"
