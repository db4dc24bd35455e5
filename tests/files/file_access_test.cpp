#include "files/access/file_access.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <system_error>
#include <vector>

#include "support/codecs/dump_fixtures.h"
#include "support/files/file_bytes.h"

namespace bw {
namespace {

class FileAccess : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // QTemporaryDir removes by QString, which cannot name a file whose name is not UTF-8.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString(), ignored);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    static void Put(const QString& path, const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(testing::WriteBytes(path, bytes));
    }
    static std::vector<std::uint8_t> Get(const QString& path) {
        const std::optional<QByteArray> all = testing::ReadBytes(path);
        EXPECT_TRUE(all.has_value());
        return testing::ToByteVector(all);
    }
    QStringList entries(const QString& where) const {
        return QDir(where).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot);
    }
    QStringList entries() const { return entries(dir_.path()); }

    QTemporaryDir dir_;
};

TEST_F(FileAccess, LoadsThatCannotOpen) {
    const QString missing = path("missing.syx");
    QDir(dir_.path()).mkdir("folder.syx");
    const struct {
        QString path;
        FileError error;
    } cases[] = {
        {missing, FileError::CannotOpen},
        {QString(), FileError::CannotOpen},
        {path("folder.syx"), FileError::NotRegularFile},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadPatchFile(c.path).error, c.error) << c.path.toStdString();
        EXPECT_EQ(LoadSetFile(c.path).error, c.error) << c.path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));  // a load never creates a file
}

TEST_F(FileAccess, SaveThenLoadRoundTrips) {
    const SetStream set = fixtures::SampleSet(11);
    const PatchData patch = fixtures::SamplePatch(5);
    std::vector<int> progress;
    ASSERT_EQ(SaveSetFile(path("set.syx"), set, [&](int k) { progress.push_back(k); }),
              FileError::None);
    ASSERT_EQ(SavePatchFile(path("one.syx"), patch), FileError::None);
    EXPECT_EQ(progress.size(), 112u);
    EXPECT_EQ(QFileInfo(path("set.syx")).size(), 29792);
    EXPECT_EQ(QFileInfo(path("one.syx")).size(), 468);

    const SetFileRead setRead = LoadSetFile(path("set.syx"));
    ASSERT_EQ(setRead.error, FileError::None);
    EXPECT_EQ(fixtures::Mismatch(setRead.stream, set), "");
    const PatchFileRead patchRead = LoadPatchFile(path("one.syx"));
    ASSERT_EQ(patchRead.error, FileError::None);
    EXPECT_EQ(patchRead.form, FileForm::SystemExclusive);
    EXPECT_EQ(fixtures::Mismatch(patchRead.data, patch), "");
    EXPECT_EQ(entries(), (QStringList{"one.syx", "set.syx"}));  // no temporary files left
}

// Byte paths: a name that is not UTF-8 loads, and nothing but a regular file is ever opened, so
// a FIFO with no writer cannot hold the load (it would block in open or read otherwise).
TEST_F(FileAccess, BytePathLoads) {
    const std::filesystem::path dir = QFile::encodeName(dir_.path()).toStdString();
    const std::filesystem::path latin1 = dir / std::string("caf\xe9 \xff.syx");
    const SetStream set = fixtures::SampleSet(4);
    {
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(WriteSetFile(set, bytes), FileError::None);
        FILE* f = std::fopen(latin1.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    const SetFileRead read = LoadSetFile(latin1);
    ASSERT_EQ(read.error, FileError::None);
    EXPECT_EQ(fixtures::Mismatch(read.stream, set), "");
    EXPECT_EQ(LoadPatchFile(latin1).error, FileError::None);
    FileSource source(latin1);
    EXPECT_EQ(source.openError(), FileError::None);
    EXPECT_EQ(source.size(), std::uint64_t{kSetFileBytes});

    ASSERT_EQ(::mkfifo((dir / "pipe.syx").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("pipe.syx", (dir / "link.syx").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "folder.syx").c_str(), 0700), 0);
    const struct {
        std::filesystem::path path;
        FileError error;
    } refused[] = {
        {dir / "pipe.syx", FileError::NotRegularFile},
        {dir / "link.syx", FileError::NotRegularFile},
        {dir / "folder.syx", FileError::NotRegularFile},
        {"/dev/null", FileError::NotRegularFile},
        {dir / "missing.syx", FileError::CannotOpen},
        {{}, FileError::CannotOpen},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path.native());
        EXPECT_EQ(LoadSetFile(c.path).error, c.error);
        EXPECT_EQ(LoadPatchFile(c.path).error, c.error);
        EXPECT_FALSE(FileSource(c.path).isOpen());
    }
}

TEST_F(FileAccess, ReadOnlyFileLoadsAndStaysUnchanged) {
    const PatchData patch = fixtures::SamplePatch(2);
    const auto bytes = fixtures::RawDump(patch, 10);
    Put(path("ro.p50"), bytes);
    ASSERT_TRUE(QFile::setPermissions(path("ro.p50"), QFile::ReadOwner | QFile::ReadGroup));
    const PatchFileRead read = LoadPatchFile(path("ro.p50"));
    ASSERT_EQ(read.error, FileError::None);
    EXPECT_EQ(read.form, FileForm::Raw);
    EXPECT_EQ(fixtures::Mismatch(read.data, patch), "");
    EXPECT_EQ(Get(path("ro.p50")), bytes);
}

TEST_F(FileAccess, LoadOfAHugeFileReadsOnlyTheDataNeeded) {
    // A sparse gigabyte: read whole, it would take seconds and a gigabyte of memory.
    QFile file(path("huge.syx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A D-50 data header, then zeros: the first message's data.
    ASSERT_EQ(file.write("\xF0\x41\x00\x14\x12\x02\x00\x00", 8), 8);
    ASSERT_TRUE(file.resize(qint64(1) << 30));
    file.close();
    const SetFileRead read = LoadSetFile(path("huge.syx"));
    ASSERT_EQ(read.error, FileError::None);
    EXPECT_EQ(fixtures::Mismatch(read.stream, SetStream{}), "");
}

TEST_F(FileAccess, SaveOverALongerFileLeavesExactlyTheNewBytes) {
    Put(path("old.syx"), std::vector<std::uint8_t>(100000, 0x42));
    const PatchData patch = fixtures::SamplePatch(1);
    ASSERT_EQ(SavePatchFile(path("old.syx"), patch), FileError::None);
    std::vector<std::uint8_t> expected;
    ASSERT_EQ(WritePatchFile(patch, expected), FileError::None);
    EXPECT_EQ(Get(path("old.syx")), expected);
}

TEST_F(FileAccess, SavesThatCannotStartCreateNothing) {
    Put(path("plain"), {1, 2, 3});
    QDir(dir_.path()).mkdir("folder.syx");
    const SetStream set = fixtures::SampleSet();
    // A parent that is a regular file, and a directory as the target: these fail for root too.
    for (const QString& target : {path("plain/inside.syx"), path("folder.syx")}) {
        EXPECT_EQ(SaveSetFile(target, set), FileError::CannotCreate) << target.toStdString();
        EXPECT_EQ(SavePatchFile(target, PatchData{}), FileError::CannotCreate)
            << target.toStdString();
    }
    EXPECT_EQ(entries(), (QStringList{"folder.syx", "plain"}));
    EXPECT_TRUE(entries(path("folder.syx")).isEmpty());
    EXPECT_EQ(Get(path("plain")), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(FileAccess, SaveIntoAnUnwritableDirectoryCreatesNothing) {
    if (geteuid() == 0) {
        // Directory permissions do not stop root: run this case again as nobody.
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("BANKWRIGHT_AS_NOBODY")) << "setpriv kept root";
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        const passwd* nobody = getpwnam("nobody");
        if (setpriv.isEmpty() || nobody == nullptr)
            GTEST_SKIP() << "running as root, with no setpriv or no user nobody to run as";
        const QStringList drop{QStringLiteral("--reuid=") + QString::number(nobody->pw_uid),
                               QStringLiteral("--regid=") + QString::number(nobody->pw_gid),
                               QStringLiteral("--clear-groups")};
        if (QProcess::execute(setpriv, drop + QStringList{QStringLiteral("true")}) != 0)
            GTEST_SKIP() << "running as root, and setpriv cannot switch to nobody";

        // The build tree may be closed to nobody: run a copy from a folder open to all, with a
        // temporary folder nobody can write.
        QTemporaryDir open;
        ASSERT_TRUE(open.isValid());
        const QString self = open.filePath(QStringLiteral("file_access_tests"));
        const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), self));
        ASSERT_TRUE(QFile::setPermissions(self, all));
        ASSERT_TRUE(QFile::setPermissions(open.path(), all));
        ASSERT_TRUE(QDir(open.path()).mkdir(QStringLiteral("tmp")));
        ASSERT_TRUE(QFile::setPermissions(open.filePath(QStringLiteral("tmp")),
                                          all | QFile::WriteGroup | QFile::WriteOther));

        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), open.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("BANKWRIGHT_AS_NOBODY"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const QString filter =
            QStringLiteral("--gtest_filter=%1.%2")
                .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
        child.start(setpriv, drop + QStringList{self, filter});
        ASSERT_TRUE(child.waitForFinished(-1));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test.")))
            << output.toStdString();
        return;
    }
    QDir(dir_.path()).mkdir("locked");
    const QString locked = path("locked");
    Put(path("locked/old.syx"), {7, 7, 7});
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_NE(SaveSetFile(locked + "/new.syx", fixtures::SampleSet()), FileError::None);
    EXPECT_NE(SavePatchFile(locked + "/old.syx", PatchData{}), FileError::None);
    EXPECT_EQ(entries(locked), QStringList{"old.syx"});
    EXPECT_EQ(Get(locked + "/old.syx"), (std::vector<std::uint8_t>{7, 7, 7}));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Lowers the file size limit so that writes past `bytes` fail (for root too); restores on exit.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_signal_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_signal_);
    }
    bool active() const { return active_; }

  private:
    rlimit old_{};
    sighandler_t old_signal_{};
    bool active_ = false;
};

TEST_F(FileAccess, FailedWriteLeavesTheOldFileByteIdentical) {
    const auto old = fixtures::RawDump(fixtures::SampleSet(6));
    Put(path("set.syx"), old);
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(SaveSetFile(path("set.syx"), fixtures::SampleSet(7)), FileError::CannotWrite);
        EXPECT_EQ(SaveSetFile(path("new.syx"), fixtures::SampleSet(7)), FileError::CannotWrite);
    }
    EXPECT_EQ(Get(path("set.syx")), old);
    EXPECT_EQ(entries(), QStringList{"set.syx"});  // no new file, no temporary file
}

TEST_F(FileAccess, RefusedDataLeavesTheOldFileByteIdentical) {
    const auto old = std::vector<std::uint8_t>{1, 2, 3, 4};
    Put(path("one.syx"), old);
    PatchData high = fixtures::SamplePatch(0);
    high[300] = 0xFF;
    SetStream highSet = fixtures::SampleSet();
    highSet[28000] = 0xF7;
    EXPECT_EQ(SavePatchFile(path("one.syx"), high), FileError::NotSevenBit);
    EXPECT_EQ(SaveSetFile(path("one.syx"), highSet), FileError::NotSevenBit);
    EXPECT_EQ(SaveSetFile(path("none.syx"), highSet), FileError::NotSevenBit);
    EXPECT_EQ(Get(path("one.syx")), old);
    EXPECT_EQ(entries(), QStringList{"one.syx"});
}

}  // namespace
}  // namespace bw
