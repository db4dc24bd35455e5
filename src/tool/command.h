#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tool/input_list.h"
#include "tool/tool_output.h"

namespace bw {

// One option of a command, as the parser, the command's help and the tests that tie the help to
// the completion and the manual page know it. Every option has a long name.
struct OptionSpec {
    char shortName = 0;         // 0: none
    std::string_view longName;  // with its dashes, e.g. "--exact"
    std::string_view argument;  // empty: a flag; else the value's name in the help, e.g. "F"
    std::string_view needs;     // what the usage error says is missing, e.g. "a file"
    std::string_view help;      // its help; the lines after the first apart by '\n'
};

// The options every command that reads many files declares, each with its own help line: the
// parser reads the files below folders for the one and the names from a file for the other.
inline constexpr std::string_view kRecursiveName = "--recursive";
inline constexpr std::string_view kFilesFromName = "--files0-from";
constexpr OptionSpec RecursiveOption(std::string_view help) {
    return {'r', kRecursiveName, "", "", help};
}
constexpr OptionSpec FilesFromOption(std::string_view help) {
    return {0, kFilesFromName, "F", "a file", help};
}
// Records for scripts, which the tool's output writes (ToolOutput::setNullRecords) for every
// command that declares it.
inline constexpr std::string_view kNullName = "--null";
constexpr OptionSpec NullOption() {
    return {'z', kNullName, "", "",
            "end each record with NUL, not a newline, and write each file name as it\n"
            "is, NUL after it instead of TAB"};
}

// Every set of a file, not the first alone, for the commands that read many files.
inline constexpr std::string_view kAllSetsName = "--all-sets";
constexpr OptionSpec AllSetsOption(std::string_view help) {
    return {'a', kAllSetsName, "", "", help};
}

// The option of every command that writes a dump: the device ID byte of each message written.
inline constexpr std::string_view kDeviceIdName = "--device-id";
constexpr OptionSpec DeviceIdOption(std::string_view help) {
    return {0, kDeviceIdName, "HH", "a device ID", help};
}

// What the command line gave one command: the options it named, its operands and the inputs
// they name.
class CommandLine {
  public:
    // Returns true when `option` was given.
    bool has(const OptionSpec& option) const { return has(option.longName); }
    bool has(std::string_view longName) const;
    // Returns the value of the last `option` given; nullopt when none was given.
    std::optional<std::string> value(const OptionSpec& option) const {
        return value(option.longName);
    }
    std::optional<std::string> value(std::string_view longName) const;
    void give(const OptionSpec& option, std::optional<std::string> value);

    std::vector<std::string> operands;
    // The files to read: every FILE, or the first operand alone (IN, SET), or the names of
    // --files0-from.
    std::vector<InputEntry> inputs;
    // The run's standard input, for a command that reads "-" inside an operand of its own.
    StandardInput* standardInput = nullptr;

  private:
    std::vector<std::pair<std::string_view, std::optional<std::string>>> given_;
};

// One command of bankwright-dump: its name, its help, its options and how it runs. Adding a
// command is one file that defines its ToolCommand, and in command_list.cpp its declaration and
// its place in the list.
struct ToolCommand {
    std::string_view name;
    // Its line in the overall help: "names [-r] [--printout] FILE..." beside `summary`, whose
    // lines after the first are apart by '\n'.
    std::string_view synopsis;
    std::string_view summary;
    // Its own help, up to its option lines.
    std::string_view about;
    // Its options, in the order its help lists them; a command that reads many files ends them
    // with RecursiveOption and FilesFromOption.
    std::span<const OptionSpec> options;
    int minOperands = 0;  // without --files0-from
    int maxOperands = 0;  // -1: no limit
    // True: every operand is a FILE to read, found also below folders (-r) or by --files0-from.
    // False: only the first operand is read, and `-` among the others is standard output.
    bool readsManyFiles = false;
    // Runs the command on its command line; returns the exit status.
    int (*run)(CommandLine& line, ToolOutput& output) = nullptr;
};

// The device ID --device-id chose: `id` is nullopt when the option was not given. A value that is
// no device ID is a usage error of `command` on `output`, its exit status in `usage`.
struct DeviceIdChoice {
    std::optional<std::uint8_t> id;
    std::optional<int> usage;
};
DeviceIdChoice ChosenDeviceId(std::string_view command, const CommandLine& line,
                              ToolOutput& output);

// Returns `text` in single quotes, escaped as a path in a line, for a usage error.
std::string Quoted(std::string_view text);

// Parses the arguments after the command's name, args[0], into `line`: the options the command
// declares and the operands, up to the end or "--". Returns an exit status when the run ends
// here: 0 after the command's help (-h, --help), 2 after a usage error on `output` (an unknown
// option, a value missing or given to a flag); nullopt to go on.
std::optional<int> ParseCommandLine(const ToolCommand& command,
                                    const std::vector<std::string>& args, CommandLine& line,
                                    ToolOutput& output);

// Returns the commands in the order the overall help lists them.
std::span<const ToolCommand* const> ToolCommands();

// Returns the command's whole help: its `about`, then an empty line and one entry per option,
// the help text of every entry starting in the same column.
std::string CommandHelp(const ToolCommand& command);

// Returns the commands' part of the overall help: one entry per command, its summary from
// column 37 (on the next line when the synopsis leaves no room).
std::string CommandsHelp(std::span<const ToolCommand* const> commands);

}  // namespace bw
