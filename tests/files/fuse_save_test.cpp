// Saves at once on a file system that knows files by their paths alone (libfuse's high-level
// interface, passing every call through to a folder of the build tree) and has no unnamed files:
// each save's replacement is renamed over the file another save took as the old one, and every
// save still keeps the old file's mode and attributes and succeeds.
//
// The file system is mounted in a mount namespace of the process's own, so nothing else on the
// machine sees it; where that cannot be had (no root, no /dev/fuse), the case is skipped with the
// reason.

#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/access/atomic_save.h"
#include "files/access/new_file.h"
#include "files/codecs/file_error.h"
#include "support/files/scratch_folder.h"

namespace bw {
namespace {

namespace fs = std::filesystem;

// The folder every path of the mount is passed through to.
std::string g_backing;

std::string Backing(const char* path) {
    return g_backing + path;
}

int Result(int value) {
    return value < 0 ? -errno : 0;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (fi != nullptr) return Result(::fstat(static_cast<int>(fi->fh), st));
    return Result(::lstat(Backing(path).c_str(), st));
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    DIR* dir = ::opendir(Backing(path).c_str());
    if (dir == nullptr) return -errno;
    while (const dirent* entry = ::readdir(dir)) {
        fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    ::closedir(dir);
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    const int fd = ::open(Backing(path).c_str(), fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return -errno;
    fi->fh = static_cast<std::uint64_t>(fd);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = ::open(Backing(path).c_str(), fi->flags | O_CREAT, mode);
    if (fd < 0) return -errno;
    fi->fh = static_cast<std::uint64_t>(fd);
    return 0;
}

int Read(const char*, char* buffer, std::size_t size, off_t at, fuse_file_info* fi) {
    const ssize_t got = ::pread(static_cast<int>(fi->fh), buffer, size, at);
    return got < 0 ? -errno : static_cast<int>(got);
}

int Write(const char*, const char* buffer, std::size_t size, off_t at, fuse_file_info* fi) {
    const ssize_t put = ::pwrite(static_cast<int>(fi->fh), buffer, size, at);
    return put < 0 ? -errno : static_cast<int>(put);
}

int Release(const char*, fuse_file_info* fi) {
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int Fsync(const char*, int, fuse_file_info* fi) {
    return Result(::fsync(static_cast<int>(fi->fh)));
}

int Unlink(const char* path) {
    return Result(::unlink(Backing(path).c_str()));
}

int Rename(const char* from, const char* to, unsigned int flags) {
    return Result(
        ::renameat2(AT_FDCWD, Backing(from).c_str(), AT_FDCWD, Backing(to).c_str(), flags));
}

int Chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    if (fi != nullptr) return Result(::fchmod(static_cast<int>(fi->fh), mode));
    return Result(::chmod(Backing(path).c_str(), mode));
}

int Chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    if (fi != nullptr) return Result(::fchown(static_cast<int>(fi->fh), uid, gid));
    return Result(::lchown(Backing(path).c_str(), uid, gid));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi != nullptr) return Result(::ftruncate(static_cast<int>(fi->fh), size));
    return Result(::truncate(Backing(path).c_str(), size));
}

int Utimens(const char* path, const timespec times[2], fuse_file_info* fi) {
    if (fi != nullptr) return Result(::futimens(static_cast<int>(fi->fh), times));
    return Result(::utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int SetXattr(const char* path, const char* name, const char* value, std::size_t size, int flags) {
    return Result(::lsetxattr(Backing(path).c_str(), name, value, size, flags));
}

int GetXattr(const char* path, const char* name, char* value, std::size_t size) {
    const ssize_t got = ::lgetxattr(Backing(path).c_str(), name, value, size);
    return got < 0 ? -errno : static_cast<int>(got);
}

int ListXattr(const char* path, char* list, std::size_t size) {
    const ssize_t got = ::llistxattr(Backing(path).c_str(), list, size);
    return got < 0 ? -errno : static_cast<int>(got);
}

int RemoveXattr(const char* path, const char* name) {
    return Result(::lremovexattr(Backing(path).c_str(), name));
}

fuse_operations Operations() {
    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.create = Create;
    ops.read = Read;
    ops.write = Write;
    ops.release = Release;
    ops.fsync = Fsync;
    ops.unlink = Unlink;
    ops.rename = Rename;
    ops.chmod = Chmod;
    ops.chown = Chown;
    ops.truncate = Truncate;
    ops.utimens = Utimens;
    ops.setxattr = SetXattr;
    ops.getxattr = GetXattr;
    ops.listxattr = ListXattr;
    ops.removexattr = RemoveXattr;
    return ops;
}

// The pass-through file system mounted at `mountPoint` while this lives; `why` says why not.
class PathFuse {
  public:
    explicit PathFuse(const std::string& mountPoint) {
        if (::geteuid() != 0) {
            why_ = "needs root to mount a FUSE file system";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = std::string("/dev/fuse: ") + std::strerror(errno);
            return;
        }
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why_ = std::string("no mount namespace of our own: ") + std::strerror(errno);
            return;
        }
        fuse_args args = FUSE_ARGS_INIT(0, nullptr);
        fuse_opt_add_arg(&args, "bw-path-fuse");
        const fuse_operations ops = Operations();
        fuse_ = fuse_new(&args, &ops, sizeof ops, nullptr);
        fuse_opt_free_args(&args);
        if (fuse_ == nullptr || fuse_mount(fuse_, mountPoint.c_str()) != 0) {
            why_ = "the FUSE file system could not be mounted";
            if (fuse_ != nullptr) fuse_destroy(fuse_);
            fuse_ = nullptr;
            return;
        }
        loop_ = std::thread([this] { fuse_loop(fuse_); });
    }
    ~PathFuse() {
        if (fuse_ == nullptr) return;
        fuse_exit(fuse_);
        fuse_unmount(fuse_);
        loop_.join();
        fuse_destroy(fuse_);
    }
    PathFuse(const PathFuse&) = delete;
    PathFuse& operator=(const PathFuse&) = delete;

    const std::string& why() const { return why_; }

  private:
    fuse* fuse_ = nullptr;
    std::thread loop_;
    std::string why_;
};

TEST(FuseSave, SavesAtOnceKeepTheOldFilesModeAndAttributes) {
    testing::ScratchFolder dir("fuse-save-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const fs::path backing = dir / "backing";
    const fs::path mounted = dir / "mounted";
    ASSERT_TRUE(fs::create_directory(backing));
    ASSERT_TRUE(fs::create_directory(mounted));
    g_backing = backing.string();
    const std::vector<std::uint8_t> first(29792, 0x11);
    ASSERT_TRUE(testing::WriteFileBytes(backing / "set.syx", first));
    ASSERT_EQ(::chmod((backing / "set.syx").c_str(), 0640), 0);
    if (::setxattr((backing / "set.syx").c_str(), "user.bankwright", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "no user attributes in the build tree: " << std::strerror(errno);
    }
    {
        const PathFuse fuse(mounted.string());
        if (!fuse.why().empty()) GTEST_SKIP() << fuse.why();
        const fs::path target = mounted / "set.syx";
        // No unnamed files there, so each save makes a named one and renames it over the target.
        const int tmp = ::open(mounted.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
        if (tmp >= 0) ::close(tmp);
        ASSERT_LT(tmp, 0) << "this FUSE file system has unnamed files";

        constexpr int kSavers = 2;
        constexpr int kRounds = 150;
        std::atomic<int> failed = 0;
        std::string firstFailure;
        std::vector<std::thread> savers;
        for (int k = 0; k < kSavers; ++k) {
            savers.emplace_back([&, k] {
                const std::vector<std::uint8_t> bytes(29792, static_cast<std::uint8_t>(0x20 + k));
                for (int round = 0; round < kRounds; ++round) {
                    int systemError = 0;
                    const FileError error = SaveFileAtomically(target, bytes, systemError);
                    if (error != FileError::None && failed++ == 0) {
                        firstFailure = std::string(DescribeFileError(error)) + ": " +
                                       std::strerror(systemError);
                    }
                }
            });
        }
        for (std::thread& t : savers) t.join();
        EXPECT_EQ(failed.load(), 0) << firstFailure;
    }
    struct stat st {};
    ASSERT_EQ(::stat((backing / "set.syx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    char value[16] = {};
    EXPECT_EQ(::getxattr((backing / "set.syx").c_str(), "user.bankwright", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
}

// Without unnamed files a new file is written under a hidden name first: one of fixed length, so
// a name as long as the file system allows is still made, and refused, not replaced, when it is
// there.
TEST(FuseSave, NewFilesOfTheLongestNameWithoutUnnamedFiles) {
    testing::ScratchFolder dir("fuse-new-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const fs::path backing = dir / "backing";
    const fs::path mounted = dir / "mounted";
    ASSERT_TRUE(fs::create_directory(backing));
    ASSERT_TRUE(fs::create_directory(mounted));
    g_backing = backing.string();
    const std::string name = std::string(251, 'n') + ".syx";  // 255 bytes, the usual limit
    const std::vector<std::uint8_t> bytes(468, 0x33);
    {
        const PathFuse fuse(mounted.string());
        if (!fuse.why().empty()) GTEST_SKIP() << fuse.why();
        const int folder = ::open(mounted.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0) << std::strerror(errno);
        int systemError = 0;
        EXPECT_EQ(SaveNewFile(folder, name, bytes, systemError), FileError::None)
            << std::strerror(systemError);
        const std::vector<std::uint8_t> other(468, 0x44);
        EXPECT_EQ(SaveNewFile(folder, name, other, systemError), FileError::CannotCreate);
        EXPECT_EQ(systemError, EEXIST);
        ::close(folder);
        // Listed through the mount: the server answers it after the release of the file closed
        // before it, so the file system ends with nothing pending.
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(mounted)) {
            entries.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(entries, std::vector<std::string>{name});
    }
    EXPECT_EQ(testing::ReadFileBytes(backing / name), std::optional(bytes));
}

}  // namespace
}  // namespace bw
