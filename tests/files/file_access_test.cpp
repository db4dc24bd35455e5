/*
 * Runs loads and saves of patch and set files against real files, FIFOs, links and folders on
 * disk. A test gets its own scratch folder, puts files there, calls the load or save, then checks
 * the error, the bytes and often the folder's listing, so that a stray temporary file shows up as
 * well. Failures are provoked through the system itself: folder permissions, a lowered file size
 * limit, paths that cannot be opened. Files meant to load at once have their modification time set
 * back first.
 */
#include "files/access/file_access.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/codecs/dump_fixtures.h"
#include "support/files/scratch_folder.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class FileAccess : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test works on a folder that was
    // not made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    fs::path path(const std::string& name) const { return dir_ / name; }

    // ASSERT macros need a function returning void, and they leave only that function: after a
    // failed write the test is marked failed but its body goes on.
    static void Put(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(testing::WriteFileBytes(path, bytes));
    }
    // Returns a value, so it can only use EXPECT: a file that cannot be read records a failure and
    // comes back as an empty vector.
    static std::vector<std::uint8_t> Get(const fs::path& path) {
        const auto all = testing::ReadFileBytes(path);
        EXPECT_TRUE(all.has_value());
        return all.value_or(std::vector<std::uint8_t>{});
    }
    Names entries(const fs::path& where) const { return testing::FolderEntries(where); }
    Names entries() const { return entries(dir_.path()); }

    testing::ScratchFolder dir_;
};

TEST_F(FileAccess, LoadsThatCannotOpen) {
    const fs::path missing = path("missing.syx");
    ASSERT_TRUE(fs::create_directory(path("folder.syx")));
    const struct {
        fs::path path;
        FileError error;
    } cases[] = {
        {missing, FileError::CannotOpen},
        {fs::path(), FileError::CannotOpen},
        {path("folder.syx"), FileError::NotRegularFile},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadPatchFile(c.path).error, c.error) << c.path;
        EXPECT_EQ(LoadSetFile(c.path).error, c.error) << c.path;
    }
    EXPECT_FALSE(fs::exists(missing));  // a load never creates a file
}

TEST_F(FileAccess, SaveThenLoadRoundTrips) {
    const SetStream set = fixtures::SampleSet(11);
    const PatchData patch = fixtures::SamplePatch(5);
    std::vector<int> progress;
    ASSERT_EQ(SaveSetFile(path("set.syx"), set, [&](int k) { progress.push_back(k); }),
              FileError::None);
    ASSERT_EQ(SavePatchFile(path("one.syx"), patch), FileError::None);
    // One call per message: 28,672 data bytes at 256 a message make 112.
    EXPECT_EQ(progress.size(), 112u);
    // 112 messages of 266 bytes: 8 of header, 256 of data, the checksum and F7h.
    EXPECT_EQ(fs::file_size(path("set.syx")), 29792u);
    // 448 data bytes take two messages, 256 + 10 and 192 + 10 bytes: 266 + 202 = 468.
    EXPECT_EQ(fs::file_size(path("one.syx")), 468u);
    // Set back in time, so that the loads read them at once.
    ASSERT_TRUE(testing::SetModifiedMinuteAgo(path("set.syx")));
    ASSERT_TRUE(testing::SetModifiedMinuteAgo(path("one.syx")));

    const SetFileRead setRead = LoadSetFile(path("set.syx"));
    ASSERT_EQ(setRead.error, FileError::None);
    EXPECT_EQ(fixtures::Mismatch(setRead.stream, set), "");
    const PatchFileRead patchRead = LoadPatchFile(path("one.syx"));
    ASSERT_EQ(patchRead.error, FileError::None);
    EXPECT_EQ(patchRead.form, FileForm::SystemExclusive);
    EXPECT_EQ(fixtures::Mismatch(patchRead.data, patch), "");
    EXPECT_EQ(entries(), (Names{"one.syx", "set.syx"}));  // no temporary files left
}

// Byte paths: a name that is not UTF-8 loads, and nothing but a regular file is ever opened, so
// a FIFO with no writer cannot hold the load (it would block in open or read otherwise).
TEST_F(FileAccess, BytePathLoads) {
    const fs::path dir = dir_.path();
    // E9h followed by a space is a broken UTF-8 sequence, and FFh never occurs in UTF-8. The space
    // and the dot also end the two hex escapes, which would otherwise take in any hex digits after
    // them.
    const std::filesystem::path latin1 = dir / std::string("caf\xe9 \xff.syx");
    const SetStream set = fixtures::SampleSet(4);
    {
        std::vector<std::uint8_t> bytes;
        // Encoded in memory and written with fopen, so the save code's handling of such a name
        // plays no part here.
        ASSERT_EQ(WriteSetFile(set, bytes), FileError::None);
        FILE* f = std::fopen(latin1.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        ASSERT_TRUE(testing::SetModifiedMinuteAgo(latin1));  // read at once
    }
    const SetFileRead read = LoadSetFile(latin1);
    ASSERT_EQ(read.error, FileError::None);
    EXPECT_EQ(fixtures::Mismatch(read.stream, set), "");
    // A set file loads as a patch too: a patch needs 448 data bytes, and the set's first two
    // messages hold 512.
    EXPECT_EQ(LoadPatchFile(latin1).error, FileError::None);
    FileSource source(latin1);
    EXPECT_EQ(source.openError(), FileError::None);
    EXPECT_EQ(source.size(), std::uint64_t{kSetFileBytes});

    ASSERT_EQ(::mkfifo((dir / "pipe.syx").c_str(), 0600), 0);
    // The link's target is relative, so it is resolved from the link's own folder, not from the
    // working directory.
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
    ASSERT_EQ(::chmod(path("ro.p50").c_str(), 0440), 0);
    const PatchFileRead read = LoadPatchFile(path("ro.p50"));
    ASSERT_EQ(read.error, FileError::None);
    // The two forms are told apart by content: this dump has no message headers, so it reads as
    // raw.
    EXPECT_EQ(read.form, FileForm::Raw);
    EXPECT_EQ(fixtures::Mismatch(read.data, patch), "");
    EXPECT_EQ(Get(path("ro.p50")), bytes);
}

TEST_F(FileAccess, LoadOfAHugeFileReadsOnlyTheDataNeeded) {
    // A sparse gigabyte: read whole, it would take seconds and a gigabyte of memory.
    // A D-50 data header, then zeros: the first message's data.
    Put(path("huge.syx"), {0xF0, 0x41, 0x00, 0x14, 0x12, 0x02, 0x00, 0x00});
    // Growing the file fills it with zeros, none of which is an F7h, so the first message runs on
    // and supplies all 28,672 data bytes.
    fs::resize_file(path("huge.syx"), std::uintmax_t{1} << 30);
    ASSERT_TRUE(testing::SetModifiedMinuteAgo(path("huge.syx")));  // read at once
    const SetFileRead read = LoadSetFile(path("huge.syx"));
    // A failed load also hands back an all-zero stream, so the comparison below means something
    // only once the error is known to be None.
    ASSERT_EQ(read.error, FileError::None);
    EXPECT_EQ(fixtures::Mismatch(read.stream, SetStream{}), "");
}

TEST_F(FileAccess, SaveOverALongerFileLeavesExactlyTheNewBytes) {
    // A save writing in place without truncating would leave 100,000 - 468 = 99,532 old bytes
    // behind the new ones.
    Put(path("old.syx"), std::vector<std::uint8_t>(100000, 0x42));
    const PatchData patch = fixtures::SamplePatch(1);
    ASSERT_EQ(SavePatchFile(path("old.syx"), patch), FileError::None);
    std::vector<std::uint8_t> expected;
    ASSERT_EQ(WritePatchFile(patch, expected), FileError::None);
    EXPECT_EQ(Get(path("old.syx")), expected);
}

TEST_F(FileAccess, SavesThatCannotStartCreateNothing) {
    Put(path("plain"), {1, 2, 3});
    ASSERT_TRUE(fs::create_directory(path("folder.syx")));
    const SetStream set = fixtures::SampleSet();
    // A parent that is a regular file, and a directory as the target: these fail for root too.
    for (const fs::path& target : {path("plain/inside.syx"), path("folder.syx")}) {
        EXPECT_EQ(SaveSetFile(target, set), FileError::CannotCreate) << target;
        EXPECT_EQ(SavePatchFile(target, PatchData{}), FileError::CannotCreate) << target;
    }
    EXPECT_EQ(entries(), (Names{"folder.syx", "plain"}));
    // A temporary file made inside the target folder would not show in the listing above, so the
    // folder is listed too.
    EXPECT_TRUE(entries(path("folder.syx")).empty());
    EXPECT_EQ(Get(path("plain")), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(FileAccess, SaveIntoAnUnwritableDirectoryCreatesNothing) {
    // As root, this branch starts the same test again as another user and returns; the checks at
    // the end then run in that child. The environment variable marks the child, so one that is
    // still root fails instead of starting yet another.
    if (geteuid() == 0) {
        // Directory permissions do not stop root: run this case again as nobody.
        ASSERT_EQ(std::getenv("BANKWRIGHT_AS_NOBODY"), nullptr) << "setpriv kept root";
        const fs::path setpriv = testing::FindProgram("setpriv");
        const passwd* nobody = getpwnam("nobody");
        if (setpriv.empty() || nobody == nullptr)
            GTEST_SKIP() << "running as root, with no setpriv or no user nobody to run as";
        const std::vector<std::string> drop{setpriv, "--reuid=" + std::to_string(nobody->pw_uid),
                                            "--regid=" + std::to_string(nobody->pw_gid),
                                            "--clear-groups"};
        std::vector<std::string> check = drop;
        // A trial run of a harmless command separates a machine where the switch is impossible,
        // which skips, from a real failure of the test below.
        check.emplace_back("true");
        if (testing::RunProgram(check) != 0)
            GTEST_SKIP() << "running as root, and setpriv cannot switch to nobody";

        // The build tree may be closed to nobody: run a copy from a folder open to all, with a
        // temporary folder nobody can write.
        testing::ScratchFolder open;
        ASSERT_TRUE(open.isValid());
        const fs::path self = open / "file_access_tests";
        fs::copy_file(fs::read_symlink("/proc/self/exe"), self);
        ASSERT_EQ(::chmod(self.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(open.path().c_str(), 0755), 0);
        ASSERT_TRUE(fs::create_directory(open / "tmp"));
        ASSERT_EQ(::chmod((open / "tmp").c_str(), 0777), 0);

        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::vector<std::string> run = drop;
        run.push_back(self);
        run.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." +
                      test->name());
        std::string output;
        const int code = testing::RunProgram(
            run, {"TMPDIR=" + (open / "tmp").string(), "BANKWRIGHT_AS_NOBODY=1"}, &output);
        EXPECT_EQ(code, 0) << output;
        // The exit code is 0 as well when the child skips its test or the filter matches none, so
        // the output must show that one test passed.
        EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
        return;
    }
    ASSERT_TRUE(fs::create_directory(path("locked")));
    const fs::path locked = path("locked");
    Put(locked / "old.syx", {7, 7, 7});
    // Set after old.syx is in place. Mode 0500 still allows listing and reading, which the checks
    // need, but no new entry and no rename, so replacing old.syx fails just as making new.syx
    // does. Write permission comes back at the end, as the folder's entries could not be removed
    // without it.
    ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
    EXPECT_NE(SaveSetFile(locked / "new.syx", fixtures::SampleSet()), FileError::None);
    EXPECT_NE(SavePatchFile(locked / "old.syx", PatchData{}), FileError::None);
    EXPECT_EQ(entries(locked), Names{"old.syx"});
    EXPECT_EQ(Get(locked / "old.syx"), (std::vector<std::uint8_t>{7, 7, 7}));
    ::chmod(locked.c_str(), 0700);
}

// Lowers the file size limit so that writes past `bytes` fail (for root too); restores on exit.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ kills the process. Ignored, it lets the write fail with EFBIG, so it
        // must be set before the limit drops. Both settings hold for the whole process, not just
        // this thread.
        old_signal_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        // Only the soft limit is lowered: without privilege, a lowered hard limit could not be
        // raised again.
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Undone in reverse order, so the signal is still ignored for as long as the low limit stands.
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
        // A set file takes 29,792 bytes, so the save gets some of its data out before a write
        // fails, rather than failing at the start.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(SaveSetFile(path("set.syx"), fixtures::SampleSet(7)), FileError::CannotWrite);
        EXPECT_EQ(SaveSetFile(path("new.syx"), fixtures::SampleSet(7)), FileError::CannotWrite);
    }
    EXPECT_EQ(Get(path("set.syx")), old);
    EXPECT_EQ(entries(), Names{"set.syx"});  // no new file, no temporary file
}

TEST_F(FileAccess, RefusedDataLeavesTheOldFileByteIdentical) {
    const auto old = std::vector<std::uint8_t>{1, 2, 3, 4};
    Put(path("one.syx"), old);
    PatchData high = fixtures::SamplePatch(0);
    // Index 300 falls in the second message, at its data byte 300 - 256 = 44.
    high[300] = 0xFF;
    SetStream highSet = fixtures::SampleSet();
    // Index 28,000 lies in the 110th of 112 messages (109 x 256 = 27,904). A save that wrote to
    // the target while still checking would have overwritten the old file long before reaching it.
    highSet[28000] = 0xF7;
    EXPECT_EQ(SavePatchFile(path("one.syx"), high), FileError::NotSevenBit);
    EXPECT_EQ(SaveSetFile(path("one.syx"), highSet), FileError::NotSevenBit);
    // With no old file to keep, the refusal must not leave a new one either; the listing below
    // shows it.
    EXPECT_EQ(SaveSetFile(path("none.syx"), highSet), FileError::NotSevenBit);
    EXPECT_EQ(Get(path("one.syx")), old);
    EXPECT_EQ(entries(), Names{"one.syx"});
}

}  // namespace
}  // namespace bw
