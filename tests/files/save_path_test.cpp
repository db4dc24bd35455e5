// Where a save writes, judged by what the walk hands back: the folder it holds (by device and
// inode), the last name, the old file, or the failure and its errno; the walk itself changes
// nothing on disk.
#include "files/access/save_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/files/scratch_folder.h"
#include "support/files/unprivileged_user.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using testing::NobodyUid;
using Links = std::vector<std::pair<std::string, std::string>>;  // text, name

// Compares device and inode numbers, so two spellings of one path still match. The path goes
// through lstat, so a symbolic link there counts as itself and never matches a descriptor of its
// target. If either call fails, as with a closed descriptor or a missing name, the answer is
// false.
bool SameFile(int fd, const fs::path& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The tests share one scratch root and clear it themselves before building a tree, so no test may
// rely on what an earlier row left there.
class SavePath : public ::testing::Test {
  protected:
    // A failed assertion here keeps the test body from running, so the remove_all calls below
    // never see a root_ that was not set.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
    }
    // The name must be relative: joining an absolute one would drop root_ and lead outside the
    // scratch folder.
    fs::path at(const std::string& name) const { return root_ / name; }
    // The arguments follow symlink(2), text before name. The text is stored as given, so a
    // relative one counts from the link's own folder, and its target need not exist. A failed
    // assertion only leaves this helper; the calling test runs on, marked as failed.
    void link(const std::string& text, const std::string& name) const {
        ASSERT_EQ(::symlink(text.c_str(), at(name).c_str()), 0)
            << name << ": " << std::strerror(errno);
    }
    void fresh(const Links& links) const {
        // remove_all deletes symbolic links without following them, so links to folders or back to
        // themselves do no harm here. The root itself goes too, and create_directories brings it
        // back together with inner.
        fs::remove_all(root_);
        fs::create_directories(at("inner"));
        testing::WriteFileBytes(at("real.syx"), std::vector<std::uint8_t>{1});
        testing::WriteFileBytes(at("inner/real.syx"), std::vector<std::uint8_t>{2});
        // Links come last because some of them lie in inner, which must exist by then.
        for (const auto& [text, name] : links) link(text, name);
    }

    // In the build tree, like the save's own tests: the file system the build lives on.
    testing::ScratchFolder dir_{"save-path-XXXXXX"};
    fs::path root_;
};

// Each row names the path to walk (under the folder unless it is relative to the working
// directory) and the folder and name it ends at; `existing` when that name is an old file.
TEST_F(SavePath, WalksLinksAndComponentsToTheFolderAndName) {
    // An @ at the start of a link's text stands for the root, whose path is known only at run
    // time. Rows leave out `relative` unless they need it.
    struct Row {
        const char* name;
        Links links;
        std::string walk;
        std::string folder;  // under the root, "" for the root itself
        std::string last;
        bool existing;
        bool relative = false;
    };
    // Builds c0 -> c1 and so on up to c39 -> inner/real.syx: 40 links, the longest chain the walk
    // must still accept. The refusal test below uses 41.
    Links chain40;
    for (int i = 0; i < 40; ++i) {
        chain40.emplace_back(i == 39 ? "inner/real.syx" : "c" + std::to_string(i + 1),
                             "c" + std::to_string(i));
    }
    // Link texts resolve from the folder that holds the link. In the row whose folder link leads
    // to another link, dirlink gives inner/up.syx, whose text .. is taken from inner and gives the
    // root, so dirlink/real.syx ends at the root's real.syx and not at inner's.
    const Row rows[] = {
        {"a plain old file", {}, "real.syx", "", "real.syx", true},
        {"a new file", {}, "new.syx", "", "new.syx", false},
        {"a file in a subfolder", {}, "inner/real.syx", "inner", "real.syx", true},
        {"dot and dot-dot on the way", {}, "inner/./../inner/real.syx", "inner", "real.syx", true},
        {"doubled slashes", {}, "inner//real.syx", "inner", "real.syx", true},
        {"relative to the working directory",
         {},
         "inner/real.syx",
         "inner",
         "real.syx",
         true,
         true},
        {"a relative link", {{"real.syx", "link.syx"}}, "link.syx", "", "real.syx", true},
        {"an absolute link",
         {{"@/inner/real.syx", "link.syx"}},
         "link.syx",
         "inner",
         "real.syx",
         true},
        {"a chain", {{"b", "a"}, {"inner/real.syx", "b"}}, "a", "inner", "real.syx", true},
        {"a link with dot-dot",
         {{"../real.syx", "inner/up.syx"}},
         "inner/up.syx",
         "",
         "real.syx",
         true},
        {"a folder link on the way",
         {{"inner", "dirlink"}},
         "dirlink/real.syx",
         "inner",
         "real.syx",
         true},
        {"an absolute folder link on the way",
         {{"@/inner", "dirlink"}},
         "dirlink/new.syx",
         "inner",
         "new.syx",
         false},
        {"a folder link whose target has a link",
         {{"inner/up.syx", "dirlink"}, {"..", "inner/up.syx"}},
         "dirlink/real.syx",
         "",
         "real.syx",
         true},
        {"a dangling link names a new file",
         {{"inner/made.syx", "link.syx"}},
         "link.syx",
         "inner",
         "made.syx",
         false},
        {"40 links, as many as the kernel follows", chain40, "c0", "inner", "real.syx", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows are const, so the @ is replaced in a copy: "@/inner" becomes the root's path
        // followed by "/inner". An empty text would break the front() call.
        Links links = row.links;
        for (auto& [text, name] : links) {
            if (text.front() == '@') text = root_.string() + text.substr(1);
        }
        fresh(links);
        // Taken after the tree is built, so that a difference at the end of the row can only come
        // from the walk.
        const std::vector<std::string> before = testing::FolderEntries(root_);
        // fs::relative resolves symbolic links as it computes its result, so a relative row that
        // walks through a link would lose that link before the walk saw it.
        const fs::path walk = row.relative ? fs::relative(at(row.walk)) : at(row.walk);
        ASSERT_EQ(walk.is_relative(), row.relative);

        Place place;
        // Starts at a value no row expects, so the check for 0 proves that the walk set it.
        int systemError = -1;
        ASSERT_EQ(ResolveSavePath(walk.native(), place, systemError), FileError::None);
        EXPECT_EQ(systemError, 0);
        EXPECT_TRUE(SameFile(place.dir.get(), row.folder.empty() ? root_ : at(row.folder)));
        EXPECT_EQ(place.name, row.last);
        // This path has no links left in it. As SameFile does not follow links, the held file must
        // be the final target and not a link passed on the way.
        const fs::path reached = (row.folder.empty() ? root_ : at(row.folder)) / row.last;
        // Fatal, because the lines below use the held descriptor and the old file's status, which
        // mean something only when a file was found.
        ASSERT_EQ(static_cast<bool>(place.file), row.existing);
        if (row.existing) {
            EXPECT_TRUE(SameFile(place.file.get(), reached));
            EXPECT_TRUE(S_ISREG(place.old.st_mode));
        }
        EXPECT_EQ(testing::FolderEntries(root_), before);
    }
}

// Each row: the path under the folder (or as it stands, when absolute or empty), the failure
// and the errno that decided it.
TEST_F(SavePath, RefusesFoldersLoopsAndSpecialFilesWithTheReason) {
    // A systemError of 0 marks a refusal that the walk decides from the file's type, with no errno
    // behind it.
    struct Row {
        std::string walk;
        FileError expected;
        int systemError;
    };
    // Text comes first here as well: loop-a points to b and b back to loop-a, while self points to
    // itself. link-to-pipe dangles until the FIFO is made below.
    Links links = {{"b", "loop-a"},
                   {"loop-a", "b"},
                   {"self", "self"},
                   {"inner", "dirlink"},
                   {"pipe", "link-to-pipe"}};
    // c0 to c40 make 41 links, one more than the accepted chain. The last one points to real.syx,
    // which exists, so only the count can cause the ELOOP.
    for (int i = 0; i < 41; ++i)
        links.emplace_back(i == 40 ? "real.syx" : "c" + std::to_string(i + 1),
                           "c" + std::to_string(i));
    const Row rows[] = {
        {"", FileError::CannotCreate, ENOENT},
        {"/", FileError::CannotCreate, EISDIR},
        {"@inner", FileError::CannotCreate, EISDIR},
        {"@inner/", FileError::CannotCreate, EISDIR},
        {"@inner/.", FileError::CannotCreate, EISDIR},
        {"@inner/..", FileError::CannotCreate, EISDIR},
        {"@dirlink", FileError::CannotCreate, EISDIR},
        {"@missing/x.syx", FileError::CannotCreate, ENOENT},
        {"@real.syx/x.syx", FileError::CannotCreate, ENOTDIR},
        {"@loop-a", FileError::CannotCreate, ELOOP},
        {"@self", FileError::CannotCreate, ELOOP},
        {"@c0", FileError::CannotCreate, ELOOP},  // 41 links
        {"@pipe", FileError::TargetNotRegular, 0},
        {"@link-to-pipe", FileError::TargetNotRegular, 0},
    };
    fresh(links);
    // The FIFO has to be made after fresh, which empties the root. One tree serves all rows, since
    // the walk must leave it unchanged.
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0644), 0);
    const std::vector<std::string> before = testing::FolderEntries(root_);
    for (const Row& row : rows) {
        // The test for an empty path comes first because front() needs a character. Joining keeps
        // a trailing slash or dot, so "@inner/" reaches the walk with its slash.
        const std::string walk = !row.walk.empty() && row.walk.front() == '@'
                                     ? at(row.walk.substr(1)).string()
                                     : row.walk;
        SCOPED_TRACE(walk);
        Place place;
        int systemError = -1;
        EXPECT_EQ(ResolveSavePath(walk, place, systemError), row.expected);
        EXPECT_EQ(systemError, row.systemError) << std::strerror(systemError);
    }
    EXPECT_EQ(testing::FolderEntries(root_), before);  // and no real.syx after 41 links
}

// The kernel's rules for sticky folders others may write to, applied whatever the sysctls say:
// links there are followed only when the user's or the folder owner's (world-writable), and an
// old file there is replaced only when the user's or the folder owner's (world- or
// group-writable).
TEST_F(SavePath, StickySharedFoldersRefuseOtherUsersLinksAndFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links and folders to another user";
    const uid_t nobody = NobodyUid();
    const uid_t me = ::geteuid();
    // linkOwner also picks the path to walk: the link when it is set, otherwise set.syx itself.
    struct Row {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        std::optional<uid_t> linkOwner;  // shared/link.syx -> set.syx; none: no link
        std::optional<uid_t> fileOwner;  // shared/set.syx; none: a new file
        FileError expected;
    };
    // Link and file are judged separately. With mode 01770 another user's link passes, yet another
    // user's file is refused; and the user's own link in a 01777 folder does not excuse the
    // foreign file it leads to.
    const Row rows[] = {
        {"another user's link", 01777, me, nobody, me, FileError::UnsafeLink},
        {"another user's link, group-writable only", 01770, me, nobody, me, FileError::None},
        {"another user's link, not sticky", 0777, me, nobody, me, FileError::None},
        {"the user's own link", 01777, me, me, me, FileError::None},
        {"the folder owner's link", 01777, nobody, nobody, nobody, FileError::None},
        {"another user's link to a new file", 01777, me, nobody, std::nullopt,
         FileError::UnsafeLink},
        {"another user's file", 01777, me, std::nullopt, nobody, FileError::UnsafeLink},
        {"another user's file, group-writable", 01770, me, std::nullopt, nobody,
         FileError::UnsafeLink},
        {"another user's file, writable by the owner only", 01755, me, std::nullopt, nobody,
         FileError::None},
        {"another user's file, not sticky", 0777, me, std::nullopt, nobody, FileError::None},
        {"another user's file through the user's link", 01777, me, me, nobody,
         FileError::UnsafeLink},
        {"a new file", 01777, me, std::nullopt, std::nullopt, FileError::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(root_);
        fs::create_directories(at("shared"));
        if (row.fileOwner) {
            testing::WriteFileBytes(at("shared/set.syx"), std::vector<std::uint8_t>{1});
            // A group of -1 leaves the group as it is.
            ASSERT_EQ(::chown(at("shared/set.syx").c_str(), *row.fileOwner, gid_t(-1)), 0);
        }
        if (row.linkOwner) {
            link("set.syx", "shared/link.syx");
            // lchown changes the link itself. chown would follow it, giving set.syx the wrong
            // owner, or failing in the row where set.syx does not exist.
            ASSERT_EQ(::lchown(at("shared/link.syx").c_str(), *row.linkOwner, gid_t(-1)), 0);
        }
        ASSERT_EQ(::chown(at("shared").c_str(), row.folderOwner, gid_t(-1)), 0);
        // Set by chmod because the mode of a newly created folder is cut down by the umask and
        // would lack the sticky bit.
        ASSERT_EQ(::chmod(at("shared").c_str(), row.folderMode), 0);

        Place place;
        int systemError = -1;
        const fs::path walk = at(row.linkOwner ? "shared/link.syx" : "shared/set.syx");
        EXPECT_EQ(ResolveSavePath(walk.native(), place, systemError), row.expected);
        // Holds for the refused rows too: UnsafeLink comes from comparing owners and modes, not
        // from a failed system call.
        EXPECT_EQ(systemError, 0);
        if (row.expected == FileError::None) {
            // Even when the walk starts at link.syx, the name handed back is the target's, so a
            // save would replace the file and leave the link in place.
            EXPECT_EQ(place.name, "set.syx");
            EXPECT_EQ(static_cast<bool>(place.file), row.fileOwner.has_value());
        }
    }
}

}  // namespace
}  // namespace bw
