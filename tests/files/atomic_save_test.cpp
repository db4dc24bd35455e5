// The atomic save judged by what is on disk afterwards: the target's bytes, its type, owner,
// mode, attributes and ACL, the links on the way, and every name in the folder.
#include "files/access/atomic_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/access/file_access.h"
#include "support/codecs/dump_fixtures.h"
#include "support/files/private_mounts.h"
#include "support/files/scratch_folder.h"
#include "support/files/unprivileged_user.h"
#include "support/files/watchdog.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using testing::NobodyUid;
using testing::NogroupGid;
using testing::Watchdog;
using Bytes = std::vector<std::uint8_t>;

bool IsRoot() {
    return ::geteuid() == 0;
}

// Owns a file descriptor and closes it on destruction.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

Bytes Filled(std::size_t size, std::uint8_t value) {
    return Bytes(size, value);
}

std::optional<Bytes> Contents(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Bytes all;
    std::uint8_t block[65536];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
        all.insert(all.end(), block, block + got);
    ::close(fd);
    return all;
}

void Put(const fs::path& path, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Every name in `dir`, hidden ones included, sorted.
std::vector<std::string> Listing(const fs::path& dir) {
    return testing::FolderEntries(dir);
}

struct stat Lstat(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
    return st;
}

std::optional<std::string> Attribute(const fs::path& path, const char* name) {
    char value[4096];
    const ssize_t got = ::lgetxattr(path.c_str(), name, value, sizeof value);
    if (got < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(got));
}

// Runs a tool such as setfacl; the reason it could not, empty on success.
std::string RunTool(const std::vector<std::string>& command) {
    const int code = testing::RunProgram(command);
    if (code == 0) return {};
    if (code < 0) return command[0] + " cannot be started (Debian packages acl, attr)";
    return command[0] + " failed with " + std::to_string(code);
}

// Whether nobody may pass through `dir`: not when the checkout lies below a home folder closed
// to others, such as root's.
bool NobodyCanEnter(const fs::path& dir) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(NogroupGid()) != 0 ||
            ::setuid(NobodyUid()) != 0)
            _exit(1);
        _exit(::access(dir.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class AtomicSave : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
    }
    fs::path at(const std::string& name) const { return root_ / name; }
    void link(const std::string& text, const std::string& name) const {
        ASSERT_EQ(::symlink(text.c_str(), at(name).c_str()), 0)
            << name << ": " << std::strerror(errno);
    }

    // Where a child that becomes nobody can save: the build tree's file system where nobody can
    // reach it, else /var/tmp, which is on a disk as well on a usual system; empty when neither.
    fs::path folderForNobody() {
        if (::chmod(root_.c_str(), 0755) == 0 && NobodyCanEnter(root_)) return root_;
        elsewhere_.emplace("/var/tmp/atomic-save-XXXXXX");
        const fs::path base = elsewhere_->path();
        if (!elsewhere_->isValid() || ::chmod(base.c_str(), 0755) != 0 || !NobodyCanEnter(base))
            return {};
        return base;
    }

    // Relative to the working directory, which ctest sets inside the build tree: the file
    // system under test is the one the build lives on, not a tmpfs without user attributes.
    testing::ScratchFolder dir_{"atomic-save-XXXXXX"};
    fs::path root_;
    std::optional<testing::ScratchFolder> elsewhere_;
    const Bytes old_ = Filled(1000, 0x11);
    const Bytes new_ = Filled(kSetFileBytes, 0x22);
};

TEST_F(AtomicSave, CreatesAndReplacesWithNothingBeside) {
    ASSERT_EQ(SaveFileAtomically(at("new.syx"), old_), FileError::None);
    EXPECT_EQ(Contents(at("new.syx")), old_);
    ASSERT_EQ(SaveFileAtomically(at("new.syx"), new_), FileError::None);
    EXPECT_EQ(Contents(at("new.syx")), new_);
    ASSERT_EQ(SaveFileAtomically(at("new.syx"), Bytes{}), FileError::None);
    EXPECT_EQ(Contents(at("new.syx")), Bytes{});
    EXPECT_EQ(Listing(root_), std::vector<std::string>{"new.syx"});
}

TEST_F(AtomicSave, ReplacesOnlyRegularFiles) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Row rows[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"socket",
         [](const fs::path& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(p.native().size(), sizeof address.sun_path);
             std::strcpy(address.sun_path, p.c_str());
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(s);
         }},
        {"link to a FIFO",
         [this](const fs::path& p) {
             ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0644), 0);
             ASSERT_EQ(::symlink("pipe", p.c_str()), 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(root_);
        fs::create_directory(root_);
        // A short name: a socket's path must fit in sun_path.
        const fs::path target = at("n");
        row.make(target);
        const std::vector<std::string> before = Listing(root_);
        const struct stat was = Lstat(target);
        EXPECT_EQ(SaveFileAtomically(target, new_), FileError::TargetNotRegular);
        const struct stat is = Lstat(target);
        EXPECT_EQ(is.st_ino, was.st_ino);
        EXPECT_EQ(is.st_mode, was.st_mode);
        EXPECT_EQ(Listing(root_), before);
    }
}

TEST_F(AtomicSave, DeviceNodeIsNotReplaced) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to make a device node with mknod";
    const fs::path node = at("null");
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod: " << std::strerror(errno);
    }
    EXPECT_EQ(SaveFileAtomically(node, new_), FileError::TargetNotRegular);
    EXPECT_EQ(SaveSetFile(node, fixtures::SampleSet()), FileError::TargetNotRegular);
    const struct stat st = Lstat(node);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_EQ(Listing(root_), std::vector<std::string>{"null"});
}

TEST_F(AtomicSave, FolderTargetsAndMissingFoldersFail) {
    fs::create_directory(at("folder.syx"));
    Put(at("plain"), old_);
    link("folder.syx", "folder-link.syx");
    const std::string r = root_.string();
    for (const std::string& target :
         {r + "/folder.syx", r + "/folder.syx/", r + "/folder.syx/.", r + "/folder.syx/..",
          r + "/folder-link.syx", r + "/missing/x.syx", r + "/plain/x.syx", r + "/",
          std::string()}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(SaveFileAtomically(target, new_), FileError::CannotCreate);
    }
    EXPECT_EQ(Listing(root_), (std::vector<std::string>{"folder-link.syx", "folder.syx", "plain"}));
    EXPECT_TRUE(Listing(at("folder.syx")).empty());
    EXPECT_EQ(Contents(at("plain")), old_);
}

// Each row sets up links under the folder and names the path to save and the file it reaches.
TEST_F(AtomicSave, WritesThroughLinksAndKeepsThem) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // text, name
        std::string save;
        std::string reaches;
    };
    std::vector<std::pair<std::string, std::string>> chain40;
    for (int i = 0; i < 40; ++i) {
        chain40.emplace_back(i == 39 ? "real.syx" : "c" + std::to_string(i + 1),
                             "c" + std::to_string(i));
    }
    const Row rows[] = {
        {"relative", {{"real.syx", "link.syx"}}, "link.syx", "real.syx"},
        {"absolute", {{at("real.syx").string(), "link.syx"}}, "link.syx", "real.syx"},
        {"chain", {{"b", "a"}, {"c", "b"}, {"real.syx", "c"}}, "a", "real.syx"},
        {"into a subfolder", {{"inner/real.syx", "link.syx"}}, "link.syx", "inner/real.syx"},
        {"up with ..", {{"../real.syx", "inner/up.syx"}}, "inner/up.syx", "real.syx"},
        {"a folder link on the way", {{"inner", "dirlink"}}, "dirlink/real.syx", "inner/real.syx"},
        {"dangling, to a new file", {{"created.syx", "link.syx"}}, "link.syx", "created.syx"},
        {"40 links", chain40, "c0", "real.syx"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(root_);
        fs::create_directories(at("inner"));
        Put(at("real.syx"), old_);
        Put(at("inner/real.syx"), old_);
        for (const auto& [text, name] : row.links) link(text, name);
        const std::vector<std::string> outer = Listing(root_), inner = Listing(at("inner"));

        ASSERT_EQ(SaveFileAtomically(at(row.save), new_), FileError::None);
        EXPECT_EQ(Contents(at(row.reaches)), new_);
        for (const auto& [text, name] : row.links) {
            EXPECT_EQ(fs::read_symlink(at(name)).string(), text) << name;
        }
        for (const char* other : {"real.syx", "inner/real.syx"}) {
            if (row.reaches != other) {
                EXPECT_EQ(Contents(at(other)), old_) << other;
            }
        }
        std::vector<std::string> expected = outer;
        if (row.reaches == "created.syx")
            expected = {"created.syx", "inner", "link.syx", "real.syx"};
        EXPECT_EQ(Listing(root_), expected);
        EXPECT_EQ(Listing(at("inner")), inner);
    }
}

TEST_F(AtomicSave, LinkLoopsAndOverlongChainsFail) {
    link("b", "a");
    link("a", "b");
    for (int i = 0; i < 41; ++i)
        link(i == 40 ? "real.syx" : "c" + std::to_string(i + 1), "c" + std::to_string(i));
    const std::vector<std::string> before = Listing(root_);
    EXPECT_EQ(SaveFileAtomically(at("a"), new_), FileError::CannotCreate);
    EXPECT_EQ(SaveFileAtomically(at("c0"), new_), FileError::CannotCreate);
    EXPECT_EQ(Listing(root_), before);  // and no real.syx made at the end of the long chain
}

// The kernel's rule for sticky world-writable folders, whatever fs.protected_symlinks says.
TEST_F(AtomicSave, LinksPlantedInStickySharedFoldersAreRefused) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to give links and folders to another user";
    const uid_t nobody = NobodyUid();
    const uid_t me = ::geteuid();
    struct Row {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        std::vector<std::pair<std::string, uid_t>>
            links;  // shared/<name>, owner; the first is saved
        std::string save;
        FileError expected;
    };
    // shared/planted -> ../victim/real.syx, or along a chain to it.
    const Row rows[] = {
        {"another user's link", 01777, me, {{"planted", nobody}}, "planted", FileError::UnsafeLink},
        {"the user's own link", 01777, me, {{"planted", me}}, "planted", FileError::None},
        {"the folder owner's link",
         01777,
         nobody,
         {{"planted", nobody}},
         "planted",
         FileError::None},
        {"not sticky", 0777, me, {{"planted", nobody}}, "planted", FileError::None},
        {"sticky, not world-writable",
         01775,
         me,
         {{"planted", nobody}},
         "planted",
         FileError::None},
        {"the second link of a chain",
         01777,
         me,
         {{"mine", me}, {"planted", nobody}},
         "mine",
         FileError::UnsafeLink},
        {"a folder link on the way",
         01777,
         me,
         {{"dirlink", nobody}},
         "dirlink/real.syx",
         FileError::UnsafeLink},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(root_);
        fs::create_directories(at("shared"));
        fs::create_directories(at("victim"));
        Put(at("victim/real.syx"), old_);
        for (std::size_t i = 0; i < row.links.size(); ++i) {
            const auto& [name, owner] = row.links[i];
            std::string text = i + 1 < row.links.size() ? row.links[i + 1].first
                                                        : std::string("../victim/real.syx");
            if (name == "dirlink") text = "../victim";
            link(text, "shared/" + name);
            ASSERT_EQ(::lchown(at("shared/" + name).c_str(), owner, static_cast<gid_t>(-1)), 0);
        }
        ASSERT_EQ(::chown(at("shared").c_str(), row.folderOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(at("shared").c_str(), row.folderMode), 0);
        const std::vector<std::string> shared = Listing(at("shared"));

        EXPECT_EQ(SaveFileAtomically(at("shared/" + row.save), new_), row.expected);
        EXPECT_EQ(Contents(at("victim/real.syx")), row.expected == FileError::None ? new_ : old_);
        EXPECT_EQ(Listing(at("shared")), shared);
        EXPECT_EQ(Listing(at("victim")), std::vector<std::string>{"real.syx"});
        for (const auto& [name, owner] : row.links)
            EXPECT_TRUE(S_ISLNK(Lstat(at("shared/" + name)).st_mode));
    }
}

TEST_F(AtomicSave, KeepsTheMode) {
    struct Row {
        mode_t mode;
        bool rootOnly;  // others may not replace a file they cannot write
    };
    const Row rows[] = {{0644, false},  {0600, false},  {0640, false},  {0604, false},
                        {02664, false}, {01644, false}, {02754, false}, {0444, true},
                        {04755, false}, {0200, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::oct << row.mode);
        const fs::path target = at("mode.syx");
        fs::remove(target);
        Put(target, old_);
        ASSERT_EQ(::chmod(target.c_str(), row.mode), 0);
        if (row.rootOnly && !IsRoot()) {
            EXPECT_EQ(SaveFileAtomically(target, new_), FileError::CannotCreate);
            EXPECT_EQ(Contents(target), old_);
            continue;
        }
        ASSERT_EQ(SaveFileAtomically(target, new_), FileError::None);
        EXPECT_EQ(Lstat(target).st_mode & 07777, row.mode);
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);  // readable for the check
        EXPECT_EQ(Contents(target), new_);
    }
    EXPECT_EQ(Listing(root_), std::vector<std::string>{"mode.syx"});
}

TEST_F(AtomicSave, NewFileGetsTheUsualModeLessTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        const mode_t was = ::umask(mask);
        const FileError saved = SaveFileAtomically(at("new.syx"), new_);
        ::umask(was);
        ASSERT_EQ(saved, FileError::None);
        EXPECT_EQ(Lstat(at("new.syx")).st_mode & 07777, 0666 & ~mask) << std::oct << mask;
        fs::remove(at("new.syx"));
    }
}

TEST_F(AtomicSave, KeepsOwnerAndGroup) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to give the file to another user";
    const fs::path target = at("owned.syx");
    Put(target, old_);
    ASSERT_EQ(::chown(target.c_str(), NobodyUid(), NogroupGid()), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02640), 0);  // set-id bits survive the change of owner
    ASSERT_EQ(SaveFileAtomically(target, new_), FileError::None);
    const struct stat st = Lstat(target);
    EXPECT_EQ(st.st_uid, NobodyUid());
    EXPECT_EQ(st.st_gid, NogroupGid());
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(Contents(target), new_);
}

TEST_F(AtomicSave, KeepsExtendedAttributesAndAcl) {
    const fs::path target = at("marked.syx");
    Put(target, old_);
    if (::setxattr(target.c_str(), "user.bankwright.note", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
    }
    ASSERT_EQ(::setxattr(target.c_str(), "user.empty", "", 0, 0), 0);
    if (const std::string why = RunTool({"setfacl", "-m", "u:nobody:r", target}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::optional<std::string> acl = Attribute(target, "system.posix_acl_access");
    ASSERT_TRUE(acl);
    const mode_t mode = Lstat(target).st_mode;

    ASSERT_EQ(SaveFileAtomically(target, new_), FileError::None);
    EXPECT_EQ(Contents(target), new_);
    EXPECT_EQ(Attribute(target, "user.bankwright.note"), std::string("kept"));
    EXPECT_EQ(Attribute(target, "user.empty"), std::string());
    EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
    EXPECT_EQ(Lstat(target).st_mode, mode);
}

// An attribute that cannot be read cannot be kept: the save fails rather than drop it.
TEST_F(AtomicSave, AttributesThatCannotBeReadFailTheSave) {
    if (IsRoot()) GTEST_SKIP() << "root reads every attribute; needs an ordinary user";
    const fs::path target = at("write-only.syx");
    Put(target, old_);
    if (::setxattr(target.c_str(), "user.bankwright.note", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
    }
    ASSERT_EQ(::chmod(target.c_str(), 0200), 0);  // user attributes need read access
    EXPECT_EQ(SaveFileAtomically(target, new_), FileError::CannotKeepMetadata);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    EXPECT_EQ(Contents(target), old_);
    EXPECT_EQ(Listing(root_), std::vector<std::string>{"write-only.syx"});
}

// As root, the saves of an ordinary user, made by a child that becomes nobody: what such a user
// may not carry over or replace, and the group only a member may give.
TEST_F(AtomicSave, SavesByAnOrdinaryUser) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to become another user";
    constexpr gid_t kOtherGroup = 4242;
    struct Row {
        const char* name;
        mode_t mode;
        bool inGroup;    // nobody is a member of the file's group
        bool rootsFile;  // owned by root, written through the group
        std::function<void(const fs::path&)> mark;
        FileError expected;
    };
    const auto note = [](const fs::path& p) {
        ASSERT_EQ(::setxattr(p.c_str(), "user.bankwright.note", "kept", 4, 0), 0)
            << std::strerror(errno);
    };
    // A file capability, which only a process with CAP_SETFCAP may set.
    const auto capability = [&](const fs::path& p) {
        note(p);
        vfs_cap_data cap{};
        cap.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
        cap.data[0].permitted = 1u << CAP_NET_BIND_SERVICE;
        ASSERT_EQ(::setxattr(p.c_str(), "security.capability", &cap, XATTR_CAPS_SZ_2, 0), 0)
            << std::strerror(errno);
    };
    const Row rows[] = {
        {"a group of the user's", 0640, true, false, {}, FileError::None},
        {"a group the user is not in", 0640, false, false, {}, FileError::None},
        {"root's file in a group of the user's", 0664, true, true, {}, FileError::None},
        {"a capability beside a user attribute", 0644, true, false, capability, FileError::None},
        {"write-only, with a user attribute", 0200, true, false, note,
         FileError::CannotKeepMetadata},
        {"read-only", 0444, true, false, {}, FileError::CannotCreate},
    };
    const fs::path base = folderForNobody();
    if (base.empty()) GTEST_SKIP() << "nobody can reach neither the build tree nor /var/tmp";
    const fs::path folder = base / "home";
    const fs::path target = folder / "set.syx";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), NobodyUid(), NogroupGid()), 0);
        Put(target, old_);
        ASSERT_EQ(::chown(target.c_str(), row.rootsFile ? 0 : NobodyUid(), kOtherGroup), 0);
        ASSERT_EQ(::chmod(target.c_str(), row.mode), 0);
        if (row.mark) row.mark(target);  // after the chown, which drops a capability

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const gid_t groups[] = {kOtherGroup};
            if (::setgroups(row.inGroup ? 1 : 0, groups) != 0 || ::setgid(NogroupGid()) != 0 ||
                ::setuid(NobodyUid()) != 0) {
                _exit(100);
            }
            _exit(static_cast<int>(SaveFileAtomically(target, new_)));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100) << "cannot become nobody";
        EXPECT_EQ(static_cast<FileError>(WEXITSTATUS(status)), row.expected);

        // Root's file, replaced, is the user's: only the group can be given away.
        const struct stat st = Lstat(target);
        EXPECT_EQ(st.st_uid, NobodyUid());
        EXPECT_EQ(st.st_mode & 07777, row.mode);
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"set.syx"});
        if (row.expected != FileError::None) {
            EXPECT_EQ(Contents(target), old_);
            EXPECT_EQ(st.st_gid, kOtherGroup);
            continue;
        }
        EXPECT_EQ(Contents(target), new_);
        EXPECT_EQ(st.st_gid, row.inGroup ? kOtherGroup : NogroupGid());
        if (row.mark) {
            EXPECT_EQ(Attribute(target, "user.bankwright.note"), std::string("kept"));
            EXPECT_FALSE(Attribute(target, "security.capability"));
        }
    }
}

// A folder's default ACL is for new files; a replaced file keeps what it had, here none.

// Without /proc an unnamed file can be named only with a capability an ordinary user lacks (on
// kernels before 6.10, Debian 12's among them): the save then names its file from the start, and
// still leaves nothing beside the target.
TEST_F(AtomicSave, OrdinaryUserSavesWithoutProc) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to hide /proc and become another user";
    const fs::path base = folderForNobody();
    if (base.empty()) GTEST_SKIP() << "nobody can reach neither the build tree nor /var/tmp";
    const fs::path folder = base / "home";
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), NobodyUid(), NogroupGid()), 0);
    const fs::path target = folder / "set.syx";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A mount namespace of its own, with an empty file system over /proc; its mounts made
        // private first, so that the empty /proc never reaches the parent's.
        if (::unshare(CLONE_NEWNS) != 0) _exit(101);
        if (!testing::MakeMountsPrivate().empty()) _exit(102);
        if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) _exit(101);
        if (::setgroups(0, nullptr) != 0 || ::setgid(NogroupGid()) != 0 ||
            ::setuid(NobodyUid()) != 0)
            _exit(100);
        const FileError first = SaveFileAtomically(target, old_);
        const FileError again = SaveFileAtomically(target, new_);
        _exit(first != FileError::None ? static_cast<int>(first) : static_cast<int>(again));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 101) GTEST_SKIP() << "cannot hide /proc in a mount namespace";
    if (WEXITSTATUS(status) == 102) {
        GTEST_SKIP() << "cannot hide /proc in a mount namespace: its mounts cannot be made private"
                     << (testing::RootIsMountPoint()
                             ? ""
                             : " (the root folder is no mount point, as in a chroot made on a"
                               " plain folder)");
    }
    ASSERT_NE(WEXITSTATUS(status), 100) << "cannot become nobody";
    EXPECT_EQ(static_cast<FileError>(WEXITSTATUS(status)), FileError::None);
    EXPECT_EQ(Contents(target), new_);
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"set.syx"});
}
TEST_F(AtomicSave, DefaultAclOfTheFolderReachesNewFilesOnly) {
    const fs::path folder = at("shared");
    fs::create_directory(folder);
    Put(folder / "old.syx", old_);
    if (const std::string why = RunTool({"setfacl", "-d", "-m", "u:nobody:rw", folder});
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    ASSERT_FALSE(Attribute(folder / "old.syx", "system.posix_acl_access"));
    ASSERT_EQ(SaveFileAtomically(folder / "old.syx", new_), FileError::None);
    ASSERT_EQ(SaveFileAtomically(folder / "new.syx", new_), FileError::None);
    EXPECT_FALSE(Attribute(folder / "old.syx", "system.posix_acl_access"));
    EXPECT_TRUE(Attribute(folder / "new.syx", "system.posix_acl_access"));
}

TEST_F(AtomicSave, OtherHardLinksKeepTheOldContent) {
    Put(at("set.syx"), old_);
    ASSERT_EQ(::link(at("set.syx").c_str(), at("backup.syx").c_str()), 0);
    ASSERT_EQ(SaveFileAtomically(at("set.syx"), new_), FileError::None);
    EXPECT_EQ(Contents(at("set.syx")), new_);
    EXPECT_EQ(Contents(at("backup.syx")), old_);
    EXPECT_EQ(Lstat(at("set.syx")).st_nlink, 1u);
}

// What crashed saves leave goes with the next save; nothing else that looks like it does: not
// a file another save holds, not what no save makes (a link, a FIFO, a folder), not another
// target's.
TEST_F(AtomicSave, NextSaveRemovesOnlyLeftoversNoSaveHolds) {
    const std::string prefix = HiddenSavePrefix("set.syx");
    EXPECT_EQ(prefix.size(), 17u);
    EXPECT_EQ(prefix.front(), '.');
    EXPECT_EQ(HiddenSavePrefix(std::string(255, 'x')).size(), 17u);
    EXPECT_NE(HiddenSavePrefix("set.syx"), HiddenSavePrefix("set.syX"));
    const std::string crashed = prefix + ".0123456789abcdef.bwsave";
    const std::string older = prefix + ".bwsave";  // the one fixed name of earlier versions
    std::optional<Fd> holder;
    struct Row {
        const char* name;
        std::string at;
        std::function<void(const fs::path&)> plant;
        bool stays;
    };
    const auto file = [&](const fs::path& p) { Put(p, Filled(5, 0x33)); };
    const Row rows[] = {
        {"a crashed save's file", crashed, file, false},
        {"an older version's leftover", older, file, false},
        {"a read-only leftover", older,
         [&](const fs::path& p) {
             file(p);
             ::chmod(p.c_str(), 0444);
         },
         !IsRoot()},  // only root may open it for writing, and so lock it
        {"the file of a save in progress", crashed,
         [&](const fs::path& p) {
             file(p);
             holder.emplace(::open(p.c_str(), O_WRONLY | O_CLOEXEC));
             struct flock whole {};
             whole.l_type = F_WRLCK;
             ASSERT_EQ(::fcntl(holder->get(), F_OFD_SETLK, &whole), 0) << std::strerror(errno);
         },
         true},
        {"a link to another file", crashed,
         [&](const fs::path& p) { ASSERT_EQ(::symlink("victim.syx", p.c_str()), 0); }, true},
        {"a FIFO", crashed, [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         true},
        {"a folder", older, [](const fs::path& p) { fs::create_directory(p); }, true},
        {"another file's leftover", HiddenSavePrefix("other.syx") + ".0123456789abcdef.bwsave",
         file, true},
        {"one digit short", prefix + ".0123456789abcde.bwsave", file, true},
        {"capital digits", prefix + ".0123456789ABCDEF.bwsave", file, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(root_);
        fs::create_directory(root_);
        Put(at("set.syx"), old_);
        Put(at("victim.syx"), old_);
        row.plant(at(row.at));
        const Watchdog guard(20);  // a FIFO opened for writing would wait for a reader
        ASSERT_EQ(SaveFileAtomically(at("set.syx"), new_), FileError::None);
        EXPECT_EQ(Contents(at("set.syx")), new_);
        EXPECT_EQ(Contents(at("victim.syx")), old_);
        std::vector<std::string> expected{"set.syx", "victim.syx"};
        if (row.stays) expected.push_back(row.at);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Listing(root_), expected);
        holder.reset();
    }
}

TEST_F(AtomicSave, LongestNameSavesOverTwice) {
    const std::string longest = std::string(251, 'n') + ".syx";
    ASSERT_EQ(longest.size(), 255u);
    for (const Bytes& content : {old_, new_, old_}) {
        ASSERT_EQ(SaveFileAtomically(at(longest), content), FileError::None);
        EXPECT_EQ(Contents(at(longest)), content);
    }
    EXPECT_EQ(Listing(root_), std::vector<std::string>{longest});
    EXPECT_EQ(SaveFileAtomically(at(longest + "x"), new_), FileError::CannotCreate);
}

TEST_F(AtomicSave, NamesAreBytes) {
    const std::string notUtf8 = "\xff\xfe bank \x80.syx";
    const SetStream set = fixtures::SampleSet(3);
    ASSERT_EQ(SaveSetFile(at(notUtf8), set), FileError::None);
    EXPECT_EQ(Listing(root_), std::vector<std::string>{notUtf8});
    const SetFileRead read = LoadSetFile(at(notUtf8));
    ASSERT_EQ(read.error, FileError::None);
    EXPECT_EQ(fixtures::Mismatch(read.stream, set), "");

    // A NUL would cut the name short at the system call: refused, and "cut" is not made.
    const std::string withNul = at("cut").string() + std::string(1, '\0') + ".syx";
    EXPECT_EQ(SaveFileAtomically(fs::path(withNul), new_), FileError::BadName);
    EXPECT_EQ(SavePatchFile(fs::path(withNul), fixtures::SamplePatch(1)), FileError::BadName);
    EXPECT_EQ(Listing(root_), std::vector<std::string>{notUtf8});
}

// Whether `name` is one a save of `target` gives its own file.
bool IsHiddenNameOf(const std::string& name, const std::string& target) {
    const std::string prefix = HiddenSavePrefix(target);
    return name.size() == 41 && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - 7, 7, ".bwsave") == 0;
}

// The target, and at most `hidden` files a save of it gives its content.
std::string ListingProblem(const std::vector<std::string>& names, const std::string& target,
                           std::size_t hidden) {
    std::size_t seen = 0;
    bool found = false;
    for (const std::string& name : names) {
        if (name == target) {
            found = true;
        } else if (!IsHiddenNameOf(name, target) || ++seen > hidden) {
            return "unexpected " + name;
        }
    }
    return found ? std::string() : "no " + target;
}

// A child saves over and over and is killed at random moments; the target must always be whole,
// and nothing but one hidden file of its own may ever stay beside it.
TEST_F(AtomicSave, KilledSavesLeaveOldOrNewAndAtMostOneHiddenFile) {
    const fs::path target = at("set.syx");
    const Bytes first = Filled(kSetFileBytes, 0x31);
    const Bytes second = Filled(kPatchFileBytes, 0x32);  // another length, so a mix shows
    Put(target, old_);
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> microseconds(0, 4000);
    int hiddenLeft = 0;
    for (int round = 0; round < 200; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                if (SaveFileAtomically(target, i % 2 ? second : first) != FileError::None) _exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed in round " << round;

        const std::optional<Bytes> now = Contents(target);
        ASSERT_TRUE(now == old_ || now == first || now == second) << "round " << round;
        const std::vector<std::string> names = Listing(root_);
        if (names.size() == 2) ++hiddenLeft;
        ASSERT_EQ(ListingProblem(names, "set.syx", 1), "") << "round " << round;
    }
    ASSERT_EQ(SaveFileAtomically(target, first), FileError::None);
    EXPECT_EQ(Listing(root_), std::vector<std::string>{"set.syx"});
    RecordProperty("hidden_file_left", hiddenLeft);
}

// Makes this process's O_TMPFILE opens fail as on a file system without unnamed files (NFS,
// vfat, many FUSE ones), so that its saves name their files from the start. For a child: it
// cannot be undone. False when the kernel takes no such filter.
bool WithoutUnnamedFiles() {
    // The kernel's bit alone: the C library's O_TMPFILE and __O_TMPFILE include O_DIRECTORY.
    constexpr unsigned kTmpfileBit = 020000000;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpfileBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Whether `dir` has unnamed files (O_TMPFILE); the reason it has none otherwise.
std::string WhyNoUnnamedFiles(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    return std::string("O_TMPFILE: ") + std::strerror(errno);
}

// Two saves of one file at once, as two windows or the window and the tool make them, on both
// paths a save takes, and now and then one of them killed at a random moment. A save that
// reports success had its content in place at its rename, so the target holds the content of
// one that succeeded or of the killed one; one that failed never changed it; the old file's mode
// and owner stay whichever renames last.
TEST_F(AtomicSave, TwoSavesAtOnceReportWhatIsOnDisk) {
    constexpr int kRounds = 150;
    struct Path {
        const char* name;
        bool unnamed;
    };
    const fs::path target = at("set.syx");
    // Two lengths, so that a mix of the two shows too.
    const Bytes mine[2] = {Filled(kSetFileBytes, 0x41), Filled(kPatchFileBytes, 0x42)};
    const uid_t owner = IsRoot() ? NobodyUid() : ::geteuid();
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> microseconds(0, 3000);
    for (const Path& path : {Path{"unnamed files", true}, Path{"named from the start", false}}) {
        SCOPED_TRACE(path.name);
        if (path.unnamed) {
            if (const std::string why = WhyNoUnnamedFiles(root_); !why.empty()) {
                std::printf("unnamed-file path not tested here: %s\n", why.c_str());
                continue;
            }
        }
        fs::remove_all(root_);
        fs::create_directory(root_);
        Put(target, old_);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        ASSERT_EQ(::chown(target.c_str(), owner, static_cast<gid_t>(-1)), 0);
        Bytes before = old_;
        int kills = 0;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            int gate[2];
            ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
            pid_t children[2];
            for (int i = 0; i < 2; ++i) {
                children[i] = ::fork();
                ASSERT_GE(children[i], 0);
                if (children[i] == 0) {
                    ::close(gate[1]);
                    if (!path.unnamed && !WithoutUnnamedFiles()) _exit(100);
                    char go = 0;
                    if (::read(gate[0], &go, 1) != 1) _exit(101);
                    _exit(static_cast<int>(SaveFileAtomically(target, mine[i])));
                }
            }
            ::close(gate[0]);
            const bool kill = round % 3 == 2;
            const int victim = round / 3 % 2;
            ASSERT_EQ(::write(gate[1], "gg", 2), 2);
            ::close(gate[1]);
            if (kill) {
                std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
                ::kill(children[victim], SIGKILL);
            }
            bool succeeded[2] = {};
            bool killed[2] = {};
            for (int i = 0; i < 2; ++i) {
                int status = 0;
                ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
                killed[i] = WIFSIGNALED(status);
                ASSERT_TRUE(killed[i] || WIFEXITED(status));
                if (killed[i]) continue;
                ASSERT_NE(WEXITSTATUS(status), 100) << "no seccomp filter for O_TMPFILE";
                // Each save has its own file: nothing the other does can fail it.
                EXPECT_EQ(static_cast<FileError>(WEXITSTATUS(status)), FileError::None);
                succeeded[i] = WEXITSTATUS(status) == 0;
            }
            kills += killed[0] || killed[1];

            const std::optional<Bytes> now = Contents(target);
            ASSERT_TRUE(now);
            bool explained = !succeeded[0] && !succeeded[1] && *now == before;
            for (int i = 0; i < 2; ++i)
                explained = explained || ((succeeded[i] || killed[i]) && *now == mine[i]);
            ASSERT_TRUE(explained) << "the target holds " << now->size() << " bytes; saves "
                                   << (succeeded[0] ? "succeeded"
                                       : killed[0]  ? "killed"
                                                    : "failed")
                                   << ", "
                                   << (succeeded[1] ? "succeeded"
                                       : killed[1]  ? "killed"
                                                    : "failed");
            const struct stat st = Lstat(target);
            ASSERT_EQ(st.st_mode & 07777, 0640u);
            ASSERT_EQ(st.st_uid, owner);
            // A killed save may leave its file; the next saves remove it.
            ASSERT_EQ(ListingProblem(Listing(root_), "set.syx", kill ? 1 : 0), "");
            before = *now;
        }
        EXPECT_GT(kills, 0);
    }
}

// The rule of fs.protected_regular=2 for sticky folders others may write to, for root too:
// another user's file there is not replaced, since it would stay theirs; nor through a link.
TEST_F(AtomicSave, AnotherUsersFileInStickySharedFolderIsRefused) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to give files and folders to another user";
    const uid_t nobody = NobodyUid();
    const uid_t me = ::geteuid();
    struct Row {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        std::optional<uid_t> fileOwner;  // none: a new file
        std::string save;                // under the root: "shared/set.syx" or a link to it
        FileError expected;
    };
    const Row rows[] = {
        {"another user's, world-writable", 01777, me, nobody, "shared/set.syx",
         FileError::UnsafeLink},
        {"another user's, group-writable", 01770, me, nobody, "shared/set.syx",
         FileError::UnsafeLink},
        {"another user's, through the user's own link elsewhere", 01777, me, nobody, "link.syx",
         FileError::UnsafeLink},
        {"the user's own", 01777, me, me, "shared/set.syx", FileError::None},
        {"the folder owner's", 01777, nobody, nobody, "shared/set.syx", FileError::None},
        {"another user's, not sticky", 0777, me, nobody, "shared/set.syx", FileError::None},
        {"another user's, sticky, writable by the owner only", 01755, me, nobody, "shared/set.syx",
         FileError::None},
        {"a new file", 01777, me, std::nullopt, "shared/set.syx", FileError::None},
    };
    const fs::path file = at("shared/set.syx");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(root_);
        fs::create_directories(at("shared"));
        link("shared/set.syx", "link.syx");
        if (row.fileOwner) {
            Put(file, old_);
            ASSERT_EQ(::chown(file.c_str(), *row.fileOwner, static_cast<gid_t>(-1)), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        }
        ASSERT_EQ(::chown(at("shared").c_str(), row.folderOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(at("shared").c_str(), row.folderMode), 0);
        const std::vector<std::string> shared = Listing(at("shared"));

        EXPECT_EQ(SaveFileAtomically(at(row.save), new_), row.expected);
        if (row.expected != FileError::None) {
            EXPECT_EQ(Contents(file), old_);
            EXPECT_EQ(Listing(at("shared")), shared);
        } else {
            EXPECT_EQ(Contents(file), new_);
            EXPECT_EQ(Listing(at("shared")), std::vector<std::string>{"set.syx"});
        }
        EXPECT_EQ(Lstat(file).st_uid, row.fileOwner.value_or(me));
    }
}

}  // namespace
}  // namespace bw
