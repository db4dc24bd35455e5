/*
 * Runs the tool with wrong and right command lines and checks the exit status, the output and the
 * error text. Most tests walk a table of argument lists, handing each to run() with the default
 * streams, so standard input is empty. Error and help texts are matched by their fixed parts,
 * while short options are checked by comparing two runs, which avoids a copy of the expected
 * output here.
 */
#include <sys/stat.h>

#include "support/codecs/dump_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using Usage = DumpToolTest;

// A usage error says what is wrong and points to the help of the command it was given to.
TEST_F(Usage, ErrorsExitWith2) {
    // The files named here are not created, so status 2 also shows that a bad command line is
    // reported ahead of a missing file. The places 9-1, 1-0, 11 and 1-1x have, in turn, a bank
    // past 8, a number below 1, no dash, and text left over.
    const struct {
        std::vector<std::string> args;
        std::string help;  // the command whose help the error points to; empty: the program's
    } cases[] = {
        {{}, ""},
        {{"frobnicate", "x.syx"}, ""},
        {{"--version", "extra"}, ""},
        {{"names"}, "names"},
        {{"check", "--verbose"}, "check"},
        {{"check", "-rv"}, "check"},
        {{"names", "--bogus", "x.syx"}, "names"},
        {{"names", "--verbose", "x.syx"}, "names"},  // another command's option
        {{"names", "-v", "x.syx"}, "names"},
        {{"check", "-rx", "x.syx"}, "check"},
        {{"check", "--verbose=yes", "x.syx"}, "check"},
        {{"dups", "--files0-from"}, "dups"},
        {{"dups", "--files0-from="}, "dups"},
        {{"convert", "-r", "in.syx", "out.syx"}, "convert"},
        {{"convert", "in.syx"}, "convert"},
        {{"convert", "a", "b", "c"}, "convert"},
        {{"convert", "--files0-from=x", "a", "b"}, "convert"},
        {{"extract", "set.syx", "1-1"}, "extract"},
        {{"extract", "-p", "set.syx", "1-1", "out.syx"}, "extract"},
        {{"extract", "set.syx", "9-1", "out.syx"}, "extract"},
        {{"extract", "set.syx", "1-0", "out.syx"}, "extract"},
        {{"extract", "set.syx", "11", "out.syx"}, "extract"},
        {{"extract", "set.syx", "1-1x", "out.syx"}, "extract"},
        {{"dups"}, "dups"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const auto lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 2u) << r.err;
        // rfind from position 0 tests for a prefix only, which leaves the wording of the reason
        // free. A names error must start with "bankwright-dump: names: ", one without a known
        // command with just "bankwright-dump: ".
        EXPECT_EQ(lines[0].rfind("bankwright-dump: " + (c.help.empty() ? "" : c.help + ": "), 0),
                  0u);
        EXPECT_EQ(lines[1],
                  "Try 'bankwright-dump " + (c.help.empty() ? "" : c.help + " ") + "--help'.");
    }
    EXPECT_TRUE(entries().empty());
}

// Short options stand alone or together, before or after the files, and mean their long ones.
TEST_F(Usage, ShortOptions) {
    const SetStream set = fixtures::SampleSet(2);
    const std::string file = put("set.syx", SetFileOf(set));
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0700), 0);
    // The same bytes under a second name give dups a pair to report, and the subfolder makes them
    // reachable only with -r.
    const std::string deep = put("sub/deep.syx", SetFileOf(set));
    const struct {
        std::vector<std::string> shortForm;
        std::vector<std::string> longForm;
    } cases[] = {
        {{"check", "-v", file}, {"check", "--verbose", file}},
        {{"check", "-rv", dir_}, {"check", "--recursive", "--verbose", dir_}},
        {{"check", "-vr", dir_}, {"check", "--verbose", "-r", dir_}},
        {{"check", dir_, "-r", "-v"}, {"check", "--recursive", "--verbose", dir_}},
        {{"names", "-r", dir_}, {"names", "--recursive", dir_}},
        {{"dups", "-r", dir_}, {"dups", "--recursive", dir_}},
        {{"convert", "-p", file, "-"}, {"convert", "--patch", file, "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortForm[1]);
        const ToolRun s = run(c.shortForm);
        const ToolRun l = run(c.longForm);
        EXPECT_EQ(s.status, 0) << s.err;
        // Without this, two runs that both print nothing would pass as equal.
        EXPECT_FALSE(s.out.empty());
        EXPECT_EQ(s.out, l.out);
        EXPECT_EQ(s.err, l.err);
    }
    // The pairs above would also agree if both spellings were ignored, so these two lines show
    // that -v changes the output and that -r reaches the subfolder.
    EXPECT_NE(run({"check", "-v", file}).out, run({"check", file}).out);
    EXPECT_EQ(run({"names", "-r", dir_}).out, SetNameLines(file, set) + SetNameLines(deep, set));
}

// Help wins over the other arguments: never-read.syx does not exist, yet the run ends with status
// 0 and no error, even when h is the last letter of a group.
TEST_F(Usage, HelpAndVersion) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"-h"},
        {"names", "--help"},
        {"check", "--help"},
        {"convert", "--help"},
        {"extract", "--help"},
        {"dups", "--help"},
        {"dups", "--exact", "--help", "never-read.syx"},
        {"check", "-rvh", "never-read.syx"},
    };
    std::vector<std::string> seen;
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // With more than one argument the first is the command, so "names --help" must print
        // "Usage: bankwright-dump names " first, while "-h" alone gives the program's own usage.
        const std::string usage =
            "Usage: bankwright-dump " + (args.size() > 1 ? args[0] + " " : std::string());
        EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
        seen.push_back(r.out);
    }
    // The indexes follow the order of the table: 2 is names and 3 is check, so a row added before
    // them shifts both.
    EXPECT_NE(seen[2], seen[3]);  // each command its own help
    const ToolRun v = run({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string("bankwright-dump ") + BANKWRIGHT_VERSION + "\n");
}

// "--" ends the options, so a file whose name starts with a dash can be named.
TEST_F(Usage, DashDash) {
    const std::string name = "-odd.syx";
    put(name, PatchFileOf(PatchData{}));
    const std::string p = path(name);
    const ToolRun r = run({"names", "--", p});
    EXPECT_EQ(r.status, 0) << r.err;
    // A single patch has "-" where a set's line shows bank and place, and the name of a default
    // PatchData comes out empty, so the line ends right after the second tab.
    EXPECT_EQ(r.out, p + "\t-\t\n");
}

}  // namespace
}  // namespace bw::tool_test
