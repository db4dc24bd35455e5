#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using Usage = DumpToolTest;

TEST_F(Usage, ErrorsExitWith2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", "x.syx"},
        {"names"},
        {"check", "--verbose"},
        {"names", "--bogus", "x.syx"},
        {"names", "--verbose", "x.syx"},  // another command's option
        {"convert", "in.syx"},
        {"convert", "a", "b", "c"},
        {"extract", "set.syx", "1-1"},
        {"extract", "set.syx", "9-1", "out.syx"},
        {"extract", "set.syx", "1-0", "out.syx"},
        {"extract", "set.syx", "11", "out.syx"},
        {"extract", "set.syx", "1-1x", "out.syx"},
        {"dups"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("bankwright-dump: ", 0), 0u) << r.err;
    }
    EXPECT_TRUE(entries().empty());
}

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
    };
    std::vector<std::string> seen;
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::string usage =
            "Usage: bankwright-dump " + (args.size() > 1 ? args[0] + " " : std::string());
        EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
        seen.push_back(r.out);
    }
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
    EXPECT_EQ(r.out, p + "\t-\t\n");
}

}  // namespace
}  // namespace bw::tool_test
