// Folders given to names, check and dups: refused without -r; with -r walked in byte order,
// links met inside never followed; and the names read from a NUL-separated list instead.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // Parents come before their children, since mkdir makes one level at a time. "sub2.syx" is
        // a folder with a dump's name, and "empty" must add nothing to any output.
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
        // The mixed case of this ending, like B.SYX and f.P50, checks that letter case does not
        // matter.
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
        // The one broken dump in the tree: a walk over the whole tree reports it and ends with
        // status 1.
        put("tree/cut.syx", fixtures::TruncatedTo(SetFileOf(fixtures::SampleSet(13)), 100));
        // Its name would pass, so only its type keeps it out; opening a FIFO for reading with no
        // writer would block the run.
        ASSERT_EQ(::mkfifo(path("tree/fifo.syx").c_str(), 0600), 0);
        // A link's target is resolved from the folder holding the link, so "a.syx" means
        // tree/a.syx, and the link inside tree/sub has to climb two levels.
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
        // Byte order puts '.' before capitals, capitals before small letters and the byte FFh
        // last; "sub" comes before the longer "sub2.syx". Missing here are c.txt, the links and
        // the FIFO, which are passed over, and cut.syx, which gives an error instead.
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
        // Dropping the supplementary groups as well keeps the tool from reading the folder through
        // one of root's groups.
        streams.prefix = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                          "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};
        // The tool, as nobody, must be able to pass through the test's own folder to reach the
        // tree.
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    }
    // No class of user has the read bit, so listing fails whether the tool runs as the folder's
    // owner or as nobody.
    ASSERT_EQ(::chmod(path("tree/sub").c_str(), 0311), 0);  // searchable, not readable
    const std::string tree = path("tree");
    const ToolRun r = run({"names", "-r", tree}, streams);
    ::chmod(path("tree/sub").c_str(), 0755);
    EXPECT_EQ(r.status, 1);
    // cut.syx sorts before sub, so its error comes first.
    EXPECT_EQ(r.err, cutReason(tree) + "bankwright-dump: " + tree +
                         "/sub: cannot read the folder: Permission denied\n");
    // sub2.syx comes after the failed folder, so its names prove that the walk went on.
    EXPECT_NE(r.out.find(tree + "/sub2.syx/x.syx\t1-1\t"), std::string::npos);
    // The closing slash keeps this from matching sub2.syx, which must be in the output.
    EXPECT_EQ(r.out.find(tree + "/sub/"), std::string::npos);
}

}  // namespace
}  // namespace bw::tool_test
