/*
 * Runs the command-line program from its arguments to an exit status. Control goes through steps
 * that can each end the run early: the program's own options, the look-up of the command, the
 * parsing of its options, and the gathering of its inputs from the operands or from a list of
 * names. The steps share one CommandLine, whose inputs the last of them fills, and one ToolOutput
 * for messages and the exit status. The command's own function comes last, and what it returns is
 * the result.
 */
#include "tool/dump_tool.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "bankwright_version.h"
#include "tool/command.h"
#include "tool/dump_input.h"
#include "tool/input_list.h"
#include "tool/tool_output.h"

namespace bw {

namespace {

// The overall help, around the list of commands.
constexpr std::string_view kOverallHead =
    "Usage: bankwright-dump COMMAND [OPTION]... ARGUMENT...\n"
    "Reads Roland D-50 dump files with the readers of Bankwright and writes dumps as its\n"
    "saves do: System Exclusive and raw files, and dumps recorded in Standard MIDI Files.\n"
    "\n"
    "Commands:\n";
constexpr std::string_view kOverallTail =
    "\n"
    "A FILE, IN or SET of - is standard input, an OUT of - standard output.\n"
    "\n"
    "  -h, --help  this help; after a command, that command's help\n"
    "  --version   the version\n"
    "\n"
    "Exit status: 0 when every file was handled, 1 when some failed (check: or is not a sound\n"
    "D-50 file), 2 on a usage error; diff: 0 the same, 1 they differ, 2 trouble.\n";

// What ends the run before the command does: an exit status; nullopt to go on.
using ExitNow = std::optional<int>;

// Counts the names that are exactly "-". A file that has this name can still be given as "./-",
// which is not counted.
long StandardInputs(const std::vector<std::string>& names) {
    return std::count(names.begin(), names.end(), "-");
}

// Fills `line.inputs` with the files the --files0-from list `listName` names.
ExitNow InputsFromList(const ToolCommand& command, const std::string& listName,
                       StandardInput& standardInput, CommandLine& line, ToolOutput& output) {
    if (!line.operands.empty()) {
        return output.usageError(command.name,
                                 "file names on the command line as well as --files0-from");
    }
    if (listName.empty()) {
        return output.usageError(command.name, "option '--files0-from' needs a file");
    }
    NameList list = ReadNameList(listName, standardInput);
    if (list.systemError != 0) {
        output.fileFailed(listName,
                          "cannot read the list of names: " + SystemReason(list.systemError));
        // The command line itself was in order, so the status is the output's own and not that of
        // a usage error.
        return output.exitStatus();
    }
    const auto readsStandardInput =
        std::count_if(list.entries.begin(), list.entries.end(),
                      [](const InputEntry& e) { return e.input.standardInput != nullptr; });
    // A stream gives its bytes once, so a second entry for it would find nothing left to read.
    if (readsStandardInput > 1) {
        return output.usageError(command.name, "'-' (standard input) named more than once");
    }
    // The list replaces the inputs whole. One without names passes as well: minOperands is not
    // applied here, and the command runs with no inputs.
    line.inputs = std::move(list.entries);
    return std::nullopt;
}

// Fills `line.inputs` with the files among the operands.
ExitNow InputsFromOperands(const ToolCommand& command, StandardInput& standardInput,
                           CommandLine& line, ToolOutput& output) {
    // A negative maxOperands means no upper limit: with 1 and -1, as dups has them, one operand or
    // more will do. A command that does not read many files needs a minOperands of at least 1,
    // since the slice below then takes the first operand without looking.
    const int count = static_cast<int>(line.operands.size());
    if (count < command.minOperands || (command.maxOperands >= 0 && count > command.maxOperands)) {
        return output.usageError(command.name, "wrong number of arguments");
    }
    // OUT "-" is standard output: only inputs count.
    const std::vector<std::string> names(
        line.operands.begin(), line.operands.begin() + (command.readsManyFiles ? count : 1));
    // For a command with the operands IN and OUT, `names` holds IN alone, so "- -" passes:
    // standard input to standard output.
    if (StandardInputs(names) > 1) {
        return output.usageError(command.name, "'-' (standard input) named more than once");
    }
    for (const std::string& name : names) {
        line.inputs.push_back(
            {name == "-" ? InputName::Standard(standardInput) : InputName(name), "", true});
    }
    return std::nullopt;
}

// Handles the program's own options, before any command.
ExitNow ProgramOption(const std::vector<std::string>& args, ToolOutput& output) {
    if (args.empty()) return output.usageError({}, "no command given");
    const std::string_view first = args[0];
    // Arguments after --help are ignored, while --version refuses them.
    if (first == "--help" || first == "-h") {
        output.text(kOverallHead);
        output.text(CommandsHelp(ToolCommands()));
        output.text(kOverallTail);
        return output.exitStatus();
    }
    if (first == "--version") {
        if (args.size() > 1) return output.usageError({}, "--version takes no arguments");
        output.text("bankwright-dump ");
        output.text(kBankwrightVersion);
        output.text("\n");
        return output.exitStatus();
    }
    return std::nullopt;
}

}  // namespace

int RunDumpTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, int in) {
    ToolOutput output(out, err);
    if (const ExitNow exit = ProgramOption(args, output)) return *exit;
    const std::span<const ToolCommand* const> commands = ToolCommands();
    // args[0] exists here, because ProgramOption has already ended a run without arguments.
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const ToolCommand* c) { return c->name == args[0]; });
    if (command == commands.end()) {
        return output.usageError({}, "unknown command " + Quoted(args[0]));
    }
    CommandLine line;
    if (const ExitNow exit = ParseCommandLine(**command, args, line, output)) return *exit;
    output.setNullRecords(line.has(kNullName));
    // The line and its inputs keep pointers to this local object. It lives until the command has
    // returned, and nothing may hold on to them longer.
    StandardInput standardInput(in);
    line.standardInput = &standardInput;
    const std::optional<std::string> listName = line.value(kFilesFromName);
    // The option's presence decides, not its text: an empty list name also goes to InputsFromList,
    // which refuses it.
    const ExitNow exit = listName
                             ? InputsFromList(**command, *listName, standardInput, line, output)
                             : InputsFromOperands(**command, standardInput, line, output);
    if (exit) return *exit;
    return (*command)->run(line, output);
}

}  // namespace bw
