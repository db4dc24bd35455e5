/*
 * Checks how command declarations turn into help text and how arguments are parsed against them.
 * The layout test feeds hand-made ToolCommand values to CommandHelp and CommandsHelp and compares
 * the whole text. The others fill a CommandLine, first directly through give() and then through
 * ParseCommandLine, and look options up by their OptionSpec. Parser errors are caught in memory
 * streams, so their exact wording is checked too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tool/command.h"

namespace bw {
namespace {

// Fills the run field that a ToolCommand carries; the tests here are about declarations and
// parsing, not about running a command.
int RunNothing(CommandLine&, ToolOutput&) {
    return 0;
}

// The help entries line up on the longest option name, continuation lines included, and a
// synopsis too long for its column puts the summary on the next line.
TEST(CommandHelp, LaysOutTheDeclarations) {
    // An option is its letter (0 for none), long name, value name, what the value is, and its help
    // text, where a line break starts a continuation line.
    constexpr OptionSpec options[] = {
        {'n', "--near", "N", "a number", "within N bytes\nof each other"},
        {0, "--all", "", "", "every set"},
    };
    const ToolCommand short_{
        "short", "short FILE", "what it does\nand more", "Usage: short\n", options, 1, -1,
        true,    RunNothing};
    const ToolCommand long_{"long",
                            "long [--a-very-long-option-list] IN OUT",
                            "it writes OUT",
                            "Usage: long\n",
                            {},
                            2,
                            2,
                            false,
                            RunNothing};

    // The widest entry, "  -n, --near=N", takes 14 characters and three spaces follow, so help
    // text starts after 17 characters on each line. An option without a letter starts where the
    // letter would stand.
    EXPECT_EQ(CommandHelp(short_),
              "Usage: short\n"
              "\n"
              "  -n, --near=N   within N bytes\n"
              "                 of each other\n"
              "  --all          every set\n");
    EXPECT_EQ(CommandHelp(long_), "Usage: long\n");  // no options: no empty line
    const ToolCommand* both[] = {&short_, &long_};
    EXPECT_EQ(CommandsHelp(both),
              "  short FILE                        what it does\n"
              "                                    and more\n"
              "  long [--a-very-long-option-list] IN OUT\n"
              "                                    it writes OUT\n");
}

// Each option declared once: its last value counts, and names are told apart whole.
TEST(CommandHelp, CommandLineKeepsTheLastValue) {
    // One name is the beginning of the other, so a lookup that compared only a prefix would find
    // --nearly once --near is given.
    constexpr OptionSpec near{'n', "--near", "N", "a number", ""};
    constexpr OptionSpec nearly{0, "--nearly", "", "", ""};
    CommandLine line;
    EXPECT_FALSE(line.has(near));
    EXPECT_EQ(line.value(near), std::nullopt);
    line.give(near, "3");
    line.give(near, "5");
    EXPECT_TRUE(line.has(near));
    EXPECT_FALSE(line.has(nearly));
    EXPECT_EQ(line.value(near), "5");
}

// Options with values, long and short, as the parser takes them; operands keep their order.
TEST(CommandHelp, ParsesValuesOfLongAndShortOptions) {
    constexpr OptionSpec options[] = {
        {'o', "--output", "OUT", "a file", ""},
        {'a', "--all", "", "", ""},
    };
    const ToolCommand command{"try", "", "", "", options, 0, -1, true, RunNothing};
    struct Case {
        std::vector<std::string> args;
        std::optional<int> exit;
        std::string output;  // the value of --output
        bool all;
        std::vector<std::string> operands;
        std::string err;
    };
    const std::string usage = "bankwright-dump: try: ";
    const std::string tail = "\nTry 'bankwright-dump try --help'.\n";
    // In -aoOUT the letter a takes no value, so reading goes on to o, which takes the rest, OUT,
    // as its value. In -ao the rest is empty and the next argument is used. After "--" even -a is
    // an operand.
    const Case cases[] = {
        {{"try", "--output=x", "a"}, std::nullopt, "x", false, {"a"}, ""},
        {{"try", "--output", "x", "a"}, std::nullopt, "x", false, {"a"}, ""},
        {{"try", "-ax", "a"}, 2, "", true, {}, "unknown option '-x'"},
        {{"try", "-aoOUT", "b"}, std::nullopt, "OUT", true, {"b"}, ""},
        {{"try", "-ao", "OUT", "b"}, std::nullopt, "OUT", true, {"b"}, ""},
        {{"try", "b", "-o"}, 2, "", false, {"b"}, "option '-o' needs a file"},
        {{"try", "--output"}, 2, "", false, {}, "option '--output' needs a file"},
        {{"try", "--all=yes"}, 2, "", false, {}, "option '--all' takes no value"},
        {{"try", "--", "-a", "-"}, std::nullopt, "", false, {"-a", "-"}, ""},
    };
    for (const Case& c : cases) {
        // The trace shows the argument after the command name, so each case needs at least two.
        SCOPED_TRACE(c.args[1]);
        char* outText = nullptr;
        char* errText = nullptr;
        std::size_t outSize = 0;
        std::size_t errSize = 0;
        std::FILE* out = open_memstream(&outText, &outSize);
        std::FILE* err = open_memstream(&errText, &errSize);
        CommandLine line;
        std::optional<int> exit;
        {
            // The inner block ends the ToolOutput while both streams are still open.
            ToolOutput output(out, err);
            exit = ParseCommandLine(command, c.args, line, output);
        }
        // open_memstream guarantees text and size only after a flush or close, so the streams are
        // closed before errText is read. The buffers then belong to the caller and are freed with
        // free().
        std::fclose(out);
        std::fclose(err);
        const std::string errors(errText, errSize);
        std::free(outText);
        std::free(errText);
        EXPECT_EQ(exit, c.exit);
        EXPECT_EQ(errors, c.err.empty() ? "" : usage + c.err + tail);
        // An exit status means that parsing stopped early, so the values and operands are compared
        // only for cases that parse to the end.
        if (exit) continue;
        EXPECT_EQ(line.value(options[0]).value_or(""), c.output);
        EXPECT_EQ(line.has(options[1]), c.all);
        EXPECT_EQ(line.operands, c.operands);
    }
}

}  // namespace
}  // namespace bw
