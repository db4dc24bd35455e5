// Folders given to names, check and dups: refused without -r; with -r walked in byte order,
// links met inside never followed; and the names read from a NUL-separated list instead.
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class Folders : public DumpToolTest {
  protected:
    // A tree of every kind of entry; `sets` says which set each dump file holds.
    void SetUp() override {
        DumpToolTest::SetUp();
        for (const char* folder :
             {"tree", "tree/sub", "tree/sub/deeper", "tree/sub2.syx", "tree/empty", "elsewhere"}) {
            ASSERT_EQ(::mkdir(path(folder).c_str(), 0755), 0) << folder;
        }
        const auto set = [&](const std::string& name, int seed) {
            put(name, SetFileOf(fixtures::SampleSet(seed)));
        };
        set("tree/a.syx", 1);
        set("tree/B.SYX", 2);
        set("tree/c.txt", 3);  // not a dump's name: passed over inside a folder
        put("tree/d.Mid",
            fixtures::MidiFile(SetFileOf(fixtures::SampleSet(4)), fixtures::MidiLayout{}));
        put("tree/e.d50", fixtures::RawDump(fixtures::SampleSet(5)));
        put("tree/f.P50", PatchFileOf(fixtures::SamplePatch(6)));
        set("tree/\xff\xfe caf\xe9.syx", 7);  // not UTF-8
        set("tree/sub/z.syx", 8);
        set("tree/sub/deeper/y.syx", 9);
        set("tree/sub2.syx/x.syx", 10);
        set("tree/.hidden.syx", 11);
        set("elsewhere/far.syx", 12);
        put("tree/cut.syx", fixtures::TruncatedTo(SetFileOf(fixtures::SampleSet(13)), 100));
        ASSERT_EQ(::mkfifo(path("tree/fifo.syx").c_str(), 0600), 0);
        ASSERT_EQ(::symlink("a.syx", path("tree/link.syx").c_str()), 0);
        ASSERT_EQ(::symlink("../../elsewhere", path("tree/sub/linked-folder").c_str()), 0);
        ASSERT_EQ(::symlink("../elsewhere/far.syx", path("tree/far.syx").c_str()), 0);
        ASSERT_EQ(::symlink("tree", path("tree-link").c_str()), 0);
    }

    // The names lines of the set made from `seed`, under `file`, whose bytes that are not UTF-8
    // the lines write as \xHH.
    static std::string Set(std::string file, int seed) {
        const std::string odd = "\xff\xfe caf\xe9";
        if (const auto at = file.find(odd); at != std::string::npos) {
            file.replace(at, odd.size(), "\\xFF\\xFE caf\\xE9");
        }
        return SetNameLines(file, fixtures::SampleSet(seed));
    }

    // What names -r gives for the tree under the name `top`, in byte order of the entries.
    std::string treeNames(const std::string& top) const {
        return Set(top + "/.hidden.syx", 11) + Set(top + "/B.SYX", 2) + Set(top + "/a.syx", 1) +
               Set(top + "/d.Mid", 4) + Set(top + "/e.d50", 5) + top + "/f.P50\t-\tPatch 6\n" +
               Set(top + "/sub/deeper/y.syx", 9) + Set(top + "/sub/z.syx", 8) +
               Set(top + "/sub2.syx/x.syx", 10) + Set(top + "/\xff\xfe caf\xe9.syx", 7);
    }
    std::string cutReason(const std::string& top) const {
        return "bankwright-dump: " + top + "/cut.syx: file ends before the data is complete\n";
    }
};

TEST_F(Folders, WithoutRecursionAFolderFails) {
    const std::string file = path("tree/a.syx");
    for (const char* command : {"names", "check", "dups"}) {
        SCOPED_TRACE(command);
        const ToolRun r = run({command, path("tree"), file, path("tree-link")});
        EXPECT_EQ(r.status, 1);
        if (std::string(command) == "check") {
            EXPECT_EQ(r.out, path("tree") + "\tunreadable\tskipped: is a folder\n" + file +
                                 "\tsound\tLoad Patch Set reads it as System Exclusive\n" +
                                 path("tree-link") + "\tunreadable\tskipped: is a folder\n");
        } else {
            EXPECT_EQ(r.err, "bankwright-dump: " + path("tree") +
                                 ": is a folder\nbankwright-dump: " + path("tree-link") +
                                 ": is a folder\n");
        }
    }
}

// Inside a folder: entries in byte order, depth first; only regular files with a dump's name,
// in any letter case; no link followed, to a file or a folder; a FIFO passed over unopened. A
// folder or a link named on the command line is followed.
TEST_F(Folders, Recursive) {
    const std::string tree = path("tree");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {"a folder", {"names", "-r", tree}, treeNames(tree), cutReason(tree)},
        {"with a slash", {"names", "--recursive", tree + "/"}, treeNames(tree), cutReason(tree)},
        {"a link to a folder, given",
         {"names", "-r", path("tree-link")},
         treeNames(path("tree-link")),
         cutReason(path("tree-link"))},
        {"files given are read whatever their names and links",
         {"names", "-r", path("tree/c.txt"), path("tree/link.syx"), path("tree/sub/linked-folder")},
         Set(path("tree/c.txt"), 3) + Set(path("tree/link.syx"), 1) +
             Set(path("tree/sub/linked-folder/far.syx"), 12),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // check: a line for each file met, none for what was passed over.
    const ToolRun check = run({"check", "-rv", tree});
    EXPECT_EQ(check.status, 1);
    std::vector<std::string> checked;
    for (const std::string& line : Lines(check.out)) {
        if (!line.empty() && line[0] != ' ') checked.push_back(line.substr(0, line.find('\t')));
    }
    const std::vector<std::string> met = {tree + "/.hidden.syx",
                                          tree + "/B.SYX",
                                          tree + "/a.syx",
                                          tree + "/cut.syx",
                                          tree + "/d.Mid",
                                          tree + "/e.d50",
                                          tree + "/f.P50",
                                          tree + "/sub/deeper/y.syx",
                                          tree + "/sub/z.syx",
                                          tree + "/sub2.syx/x.syx",
                                          tree + "/\xff\xfe caf\xe9.syx"};
    std::vector<std::string> shown = met;
    shown.back() = tree + "/\\xFF\\xFE caf\\xE9.syx";
    EXPECT_EQ(checked, shown);
    // dups: the same files in the same order as check met them.
    std::vector<std::string> args = {"dups"};
    args.insert(args.end(), met.begin(), met.end());
    const ToolRun listed = run(args);
    const ToolRun walked = run({"dups", "-r", tree});
    EXPECT_EQ(walked.status, 1);
    EXPECT_FALSE(walked.out.empty());
    EXPECT_EQ(walked.out, listed.out);
    EXPECT_EQ(walked.err, listed.err);
}

TEST_F(Folders, FilesFromAList) {
    const std::string tree = path("tree");
    const std::string a = path("tree/a.syx");
    const std::string odd = path("tree/\xff\xfe caf\xe9.syx");
    std::string listed = a + '\0' + '\0' + odd + '\0' + tree + "/sub" + '\0' + path("none.syx");
    const std::string list = put("list", Bytes(listed.begin(), listed.end()));
    const std::string noReason = "bankwright-dump: " + path("none.syx") +
                                 ": cannot open the file for reading: No such file or directory\n";
    {
        SCOPED_TRACE("from a file, without and with -r; the last name has no NUL");
        const ToolRun r = run({"names", "--files0-from=" + list});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, Set(a, 1) + Set(odd, 7));
        EXPECT_EQ(r.err, "bankwright-dump: " + list + ":2: invalid zero-length file name\n" +
                             "bankwright-dump: " + tree + "/sub: is a folder\n" + noReason);
        const ToolRun deep = run({"names", "-r", "--files0-from", list});
        EXPECT_EQ(deep.out, Set(a, 1) + Set(odd, 7) + Set(tree + "/sub/deeper/y.syx", 9) +
                                Set(tree + "/sub/z.syx", 8));
        EXPECT_EQ(deep.err,
                  "bankwright-dump: " + list + ":2: invalid zero-length file name\n" + noReason);
    }
    {
        SCOPED_TRACE("from standard input, where '-' is an error of its entry");
        const std::string piped = a + '\0' + "-" + '\0' + a + '\0';
        Streams streams;
        streams.input = Bytes(piped.begin(), piped.end());
        const ToolRun r = run({"names", "--files0-from=-"}, streams);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, Set(a, 1) + Set(a, 1));
        EXPECT_EQ(r.err,
                  "bankwright-dump: -:2: '-' not allowed in a list read from standard input\n");
        const ToolRun c = run({"check", "--files0-from=-"}, streams);
        EXPECT_EQ(c.status, 1);
        EXPECT_EQ(Lines(c.out).size(), 2u);
        const ToolRun d = run({"dups", "--exact", "--files0-from=-"}, streams);
        EXPECT_EQ(d.status, 1);
        EXPECT_EQ(d.out, "");  // a file named twice is read once
        // Standard input by another name is standard input all the same.
        for (const std::string name : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
            SCOPED_TRACE(name);
            const ToolRun named = run({"names", "--files0-from=" + name}, streams);
            EXPECT_EQ(named.status, 1);
            EXPECT_EQ(named.out, Set(a, 1) + Set(a, 1));
            EXPECT_EQ(named.err, "bankwright-dump: " + name +
                                     ":2: '-' not allowed in a list read from standard input\n");
        }
    }
    {
        SCOPED_TRACE("'-' in a list from a file is standard input");
        const std::string withDash = std::string("-") + '\0' + a;
        const std::string dashList = put("dash-list", Bytes(withDash.begin(), withDash.end()));
        Streams streams;
        streams.input = PatchFileOf(fixtures::SamplePatch(3));
        const ToolRun r = run({"names", "--files0-from=" + dashList}, streams);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "-\t-\tPatch 3\n" + Set(a, 1));
    }
    {
        SCOPED_TRACE("an empty list reads nothing");
        const ToolRun r = run({"names", "--files0-from=" + put("empty", {})});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out + r.err, "");
    }
    const ToolRun missing = run({"dups", "--files0-from=" + path("nolist")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "bankwright-dump: " + path("nolist") +
                               ": cannot read the list of names: No such file or directory\n");
    const ToolRun both = run({"check", "--files0-from=" + list, a});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err,
              "bankwright-dump: check: file names on the command line as well as --files0-from\n"
              "Try 'bankwright-dump check --help'.\n");
}

// A folder that cannot be read fails with the system's reason, and the walk goes on. Root reads
// every folder, so as root the tool runs as nobody.
TEST_F(Folders, UnreadableFolder) {
    Streams streams;
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::access("/usr/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "running as root, with no setpriv or no user nobody to run as";
        }
        streams.prefix = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                          "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    }
    ASSERT_EQ(::chmod(path("tree/sub").c_str(), 0311), 0);  // searchable, not readable
    const std::string tree = path("tree");
    const ToolRun r = run({"names", "-r", tree}, streams);
    ::chmod(path("tree/sub").c_str(), 0755);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, cutReason(tree) + "bankwright-dump: " + tree +
                         "/sub: cannot read the folder: Permission denied\n");
    EXPECT_NE(r.out.find(tree + "/sub2.syx/x.syx\t1-1\t"), std::string::npos);
    EXPECT_EQ(r.out.find(tree + "/sub/"), std::string::npos);
}

}  // namespace
}  // namespace bw::tool_test

namespace bw::tool_test {
namespace {

// A chain of `depth` folders named "d" below `top`, each made and kept open relative to the one
// above, since the chain's path is longer than any path the system takes whole; removed from the
// bottom up when this goes.
class FolderChain {
  public:
    FolderChain(const std::string& top, int depth) {
        fds_.push_back(::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (int k = 0; k < depth && fds_.back() >= 0; ++k) {
            if (::mkdirat(fds_.back(), "d", 0755) != 0) break;
            fds_.push_back(::openat(fds_.back(), "d", O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
    }
    ~FolderChain() {
        if (!bottomFile_.empty()) ::unlinkat(fds_.back(), bottomFile_.c_str(), 0);
        for (std::size_t k = fds_.size(); k-- > 1;) {
            ::close(fds_[k]);
            ::unlinkat(fds_[k - 1], "d", AT_REMOVEDIR);
        }
        ::close(fds_.front());
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    int depth() const { return static_cast<int>(fds_.size()) - 1; }
    // Writes `bytes` as `name` in the deepest folder, set a minute back.
    bool putAtBottom(const std::string& name, const Bytes& bytes) {
        const int fd =
            ::openat(fds_.back(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bottomFile_ = name;
        timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
        ::clock_gettime(CLOCK_REALTIME, &times[1]);
        times[1].tv_sec -= 60;
        const bool done =
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            ::futimens(fd, times) == 0;
        return ::close(fd) == 0 && done;
    }

  private:
    std::vector<int> fds_;
    std::string bottomFile_;
};

// Depth and path length are bounded by the file system alone: one file at the bottom of a
// 3,000-deep chain, 6,000 bytes of path, far past what a path given whole may be and far deeper
// than the usual limit of open files, is found and named by its whole path.
TEST_F(DumpToolTest, RecursionReachesTheBottomOfADeepChain) {
    {
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        if (limit.rlim_max < 3100) GTEST_SKIP() << "the hard limit on open files is below 3,100";
        limit.rlim_cur = limit.rlim_max;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);  // the chain's own descriptors
    }
    ASSERT_EQ(::mkdir(path("chain").c_str(), 0755), 0);
    FolderChain chain(path("chain"), 3000);
    ASSERT_EQ(chain.depth(), 3000);
    ASSERT_TRUE(chain.putAtBottom("x.syx", SetFileOf(fixtures::SampleSet(3))));
    std::string file = path("chain");
    for (int k = 0; k < 3000; ++k) file += "/d";
    file += "/x.syx";
    // Under the usual soft limit on open files, as a shell gives it.
    Streams usualLimit;
    usualLimit.prefix = {"prlimit", "--nofile=1024:"};
    const ToolRun names = run({"names", "-r", path("chain")}, usualLimit);
    const ToolRun check = run({"check", "-r", path("chain")}, usualLimit);
    // dups reads every file twice, the second time after the walk has ended.
    const ToolRun dups = run({"dups", "-r", path("chain")}, usualLimit);
    // Compared as truths: a difference would print every one of the 6,000 bytes of each path.
    EXPECT_EQ(names.err.substr(0, 300), "");
    EXPECT_EQ(names.status, 0);
    EXPECT_TRUE(names.out == SetNameLines(file, fixtures::SampleSet(3)))
        << names.out.size() << " bytes: "
        << names.out.substr(names.out.size() - std::min<std::size_t>(names.out.size(), 200));
    EXPECT_EQ(check.status, 0) << check.err.substr(0, 300);
    EXPECT_TRUE(check.out.starts_with(file + "\t")) << check.out.size() << " bytes";
    EXPECT_EQ(dups.err.substr(0, 300), "");
    EXPECT_EQ(dups.status, 0);
}

// A loop swaps a link to a folder outside the tree in for a folder of the tree, again and again,
// while -r walks it: once for a folder the walk is about to enter, and once for the folder of
// files it has listed and is opening. No run ever reads a file outside the tree.
TEST_F(DumpToolTest, RecursionNeverFollowsALinkSwappedInForAFolder) {
    for (const char* folder : {"tree", "tree/f", "tree/f/g", "outside", "outside/g"}) {
        ASSERT_EQ(::mkdir(path(folder).c_str(), 0755), 0) << folder;
    }
    // Inside, the same set everywhere; outside, another, so a line of its names gives it away.
    const SetStream inside = fixtures::SampleSet(1);
    const SetStream outside = fixtures::SampleSet(2);
    for (int k = 0; k < 40; ++k) {
        const std::string name = "/x" + std::to_string(k) + ".syx";
        put("tree/f" + name, SetFileOf(inside));
        put("outside" + name, SetFileOf(outside));
    }
    put("tree/f/g/y.syx", SetFileOf(inside));
    put("outside/g/y.syx", SetFileOf(outside));
    ASSERT_EQ(::symlink("../outside", path("tree/swap").c_str()), 0);
    std::set<std::string> outsideNames;
    for (const std::string& line : Lines(SetNameLines("f", outside))) {
        outsideNames.insert(line.substr(line.rfind('\t') + 1));
    }
    for (const std::string& line : Lines(SetNameLines("f", inside))) {
        outsideNames.erase(line.substr(line.rfind('\t') + 1));
    }
    ASSERT_FALSE(outsideNames.empty());

    const int tree = ::open(path("tree").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(tree, 0);
    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        // Bounded, also if the walks end early.
        for (int k = 0; k < 5'000'000 && !stop; ++k) {
            if (::renameat2(tree, "f", tree, "swap", RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    int outsideLines = 0;
    int insideLines = 0;
    for (int k = 0; k < 20; ++k) {
        const ToolRun walked = run({"names", "-r", path("tree")});
        for (const std::string& line : Lines(walked.out)) {
            const bool far = outsideNames.count(line.substr(line.rfind('\t') + 1)) > 0;
            outsideLines += far ? 1 : 0;
            insideLines += far ? 0 : 1;
        }
    }
    stop = true;
    swapper.join();
    ::close(tree);
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(insideLines, 0);
    EXPECT_EQ(outsideLines, 0);
}

}  // namespace
}  // namespace bw::tool_test
