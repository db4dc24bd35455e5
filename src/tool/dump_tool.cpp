/*
 * Turns the argument list into one run of a subcommand. Program-wide options are answered first;
 * then the first argument picks a row of kCommands, and that row's options steer how the rest is
 * sorted into a Parsed. The inputs are gathered next, from the operands or from a list of names,
 * and the row's run function gets both. Each stage before the run returns an Early: a value is the
 * exit status and ends the program there, nullopt lets the next stage start. One ToolOutput and
 * one StandardInput are shared by the stages that need them.
 */
#include "tool/dump_tool.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "bankwright_version.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"
#include "tool/input_list.h"
#include "tool/patch_place.h"
#include "tool/tool_output.h"

namespace bw {

namespace {

// The help texts are plain literals, not built from kCommands: an option added to or renamed in
// the table has to be changed here and in its command's own text as well.
constexpr std::string_view kOverallHelp =
    "Usage: bankwright-dump COMMAND [OPTION]... ARGUMENT...\n"
    "Reads Roland D-50 dump files with the readers of Bankwright and writes dumps as its\n"
    "saves do: System Exclusive and raw files, and dumps recorded in Standard MIDI Files.\n"
    "\n"
    "Commands:\n"
    "  names [-r] [--printout] FILE...   the names of the patches in each file\n"
    "  check [-rv] FILE...               what the window does with each file, and whether it\n"
    "                                    is sound\n"
    "  convert [-p | --patches-only] IN OUT\n"
    "                                    IN written to OUT as Save Patch Set (Save Patch) does,\n"
    "                                    a Bulk Dump's reverb types kept\n"
    "  extract SET b-s OUT               patch b-s of SET written to OUT as a single-patch file\n"
    "  dups [-r] [--exact] FILE...       patches that are the same sound under any name\n"
    "\n"
    "A FILE, IN or SET of - is standard input, an OUT of - standard output.\n"
    "\n"
    "  -h, --help  this help; after a command, that command's help\n"
    "  --version   the version\n"
    "\n"
    "Exit status: 0 when every file was handled, 1 when some failed (check: or is not a sound\n"
    "D-50 file), 2 on a usage error.\n";

constexpr std::string_view kNamesHelp =
    "Usage: bankwright-dump names [OPTION]... FILE...\n"
    "  or:  bankwright-dump names [OPTION]... --files0-from=F\n"
    "For each file that loads as a set, one line per patch: FILE, TAB, bank-slot (from 1), TAB,\n"
    "the name as the window shows it without trailing spaces. A file that loads only as a single\n"
    "patch gives one line with - for its place. In FILE a tab, line end or backslash is written\n"
    "\\t, \\n or \\\\, any other control character \\xHH. A FILE of - is standard input.\n"
    "\n"
    "  --printout        the lines of Print Set Names instead; a file that is not a set fails\n"
    "  -r, --recursive   read the *.syx, *.d50, *.p50 and *.mid files below each folder\n"
    "  --files0-from=F   the names of the files to read, each ended by a NUL, from F (- for\n"
    "                    standard input) instead of the command line\n";

constexpr std::string_view kCheckHelp =
    "Usage: bankwright-dump check [OPTION]... FILE...\n"
    "  or:  bankwright-dump check [OPTION]... --files0-from=F\n"
    "For each file, one line: FILE, TAB, what the window's Load Patch Set and Load Patch do with\n"
    "it, and why. A Standard MIDI File is read by the window as raw data; the line also says\n"
    "what convert reads from it. Anything but a regular file is skipped unopened. A FILE of -\n"
    "is standard input.\n"
    "A file that loads but is no sound D-50 file gets \"; unsound: \" and the reason at the end "
    "of\n"
    "its line: cut off (check reads on to the end of the message holding the last data byte, of a\n"
    "Bulk Dump through its reverb types, and a MIDI file to its end), or raw data with a byte of\n"
    "80h or above. The exit status is then 1, as for a file no load reads.\n"
    "\n"
    "  -v, --verbose     also the form, both loads, and for System Exclusive the data messages,\n"
    "                    device IDs, commands, addresses, wrong checksums, the messages stepped\n"
    "                    over, the reverb types of a Bulk Dump and the bytes after the data\n"
    "  -r, --recursive   check the *.syx, *.d50, *.p50 and *.mid files below each folder\n"
    "  --files0-from=F   the names of the files to check, each ended by a NUL, from F (- for\n"
    "                    standard input) instead of the command line\n";

// The sizes quoted hang together: 64 patches of 448 bytes are 28,672 bytes, or 112 messages of
// 256. The 6,016 reverb bytes fill 23 messages and half of a 24th. With 10 bytes of framing for
// each of the 136 messages, 34,688 + 1,360 = 36,048.
constexpr std::string_view kConvertHelp =
    "Usage: bankwright-dump convert [OPTION]... IN OUT\n"
    "Reads IN as Load Patch Set does (a Standard MIDI File as the dump it records) and writes\n"
    "OUT as Save Patch Set does: 112 messages of 256 data bytes from 02-00-00, device 00h.\n"
    "When IN is a Bulk Dump (its data go on at 03-60-00 with the reverb types 17 to 32), those\n"
    "6,016 bytes follow in the same form: 24 more messages, 36,048 bytes in all. A reverb area\n"
    "that is cut off is left out, and said so on standard error.\n"
    "OUT is replaced atomically; nothing else is written. OUT may not be the same file as IN.\n"
    "An IN of - is standard input; an OUT of - is standard output.\n"
    "\n"
    "  -p, --patch      read IN as Load Patch does and write OUT as Save Patch does\n"
    "  --patches-only   the 112 messages alone, as the window saves a set\n";

constexpr std::string_view kExtractHelp =
    "Usage: bankwright-dump extract SET b-s OUT\n"
    "Writes patch b-s of SET (bank and slot 1..8) to OUT as Save Patch writes it after Load Patch\n"
    "Set and a click on that patch. OUT is replaced atomically; nothing else is written. OUT may\n"
    "not be the same file as SET. A SET of - is standard input; an OUT of - standard output.\n";

constexpr std::string_view kDupsHelp =
    "Usage: bankwright-dump dups [OPTION]... FILE...\n"
    "  or:  bankwright-dump dups [OPTION]... --files0-from=F\n"
    "Groups the patches of all files (sets and single patches) by sound: patches equal in every\n"
    "byte but the 18 name codes. Each group of two or more is printed as lines FILE, TAB,\n"
    "bank-slot (- for a single-patch file), TAB, name; groups apart by an empty line, the largest\n"
    "first, each in the order the files were given. A FILE of - is standard input.\n"
    "\n"
    "  --exact           group only patches equal in all 448 bytes\n"
    "  -r, --recursive   read the *.syx, *.d50, *.p50 and *.mid files below each folder\n"
    "  --files0-from=F   the names of the files to read, each ended by a NUL, from F (- for\n"
    "                    standard input) instead of the command line\n";

// Names the field of Parsed that an option sets. Flag and OtherFlag have no meaning of their own;
// the table row gives it: Flag is --printout for names, --verbose for check, --patch for convert
// and --exact for dups.
enum class Opt { Flag, OtherFlag, Recursive, FilesFrom };

struct Option {
    char shortName;  // 0: none
    // Held with its leading dashes, since it is compared with the argument as typed, up to any
    // equals sign.
    std::string_view longName;
    Opt what;
};

// The command line as parsed: the command's options and its operands.
struct Parsed {
    bool flag = false;
    bool otherFlag = false;
    bool recursive = false;
    // Unset when the option was not given. An empty string means it was given without a name,
    // which InputsFromList refuses.
    std::optional<std::string> filesFrom;
    // In the order given, with options taken out, so convert finds OUT at index 1, and extract its
    // place at 1 and OUT at 2, wherever options stood.
    std::vector<std::string> operands;
};

// Runs a command on its parsed command line and the inputs named there.
using Run = int (*)(Parsed& parsed, std::vector<InputEntry>& inputs, ToolOutput& output);

// One row of the command table. Parsing and the gathering of inputs read their rules from it, so a
// new command needs a row and a run function but no change to the parser, unless it has more
// options than the array holds.
struct Command {
    std::string_view name;
    std::string_view help;
    Option options[3];
    int minArgs;  // without --files0-from
    int maxArgs;  // -1: no limit
    // True: each operand is an input. False: only the first is, and the run function reads the
    // others from Parsed itself.
    bool manyFiles;
    Run run;
};

// The text comes from the command line, so it is escaped as paths are before it goes into a
// message.
std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += EscapedPath(text);
    quoted += '\'';
    return quoted;
}

// Takes over the inputs: the vector is moved into the InputList, and the caller must not use its
// entries afterwards. RunCheck and RunDups do the same.
int RunNames(Parsed& parsed, std::vector<InputEntry>& inputs, ToolOutput& output) {
    InputList files(std::move(inputs), parsed.recursive);
    return NamesCommand(files, parsed.flag, output);
}

int RunCheck(Parsed& parsed, std::vector<InputEntry>& inputs, ToolOutput& output) {
    InputList files(std::move(inputs), parsed.recursive);
    return CheckCommand(files, parsed.flag, output);
}

int RunDups(Parsed& parsed, std::vector<InputEntry>& inputs, ToolOutput& output) {
    InputList files(std::move(inputs), parsed.recursive);
    return DupsCommand(files, parsed.flag, output);
}

// The front input and operands[1] exist because the table demands exactly two operands and offers
// convert no --files0-from, so the count has been checked before this runs.
int RunConvert(Parsed& parsed, std::vector<InputEntry>& inputs, ToolOutput& output) {
    return ConvertCommand(inputs.front().input, parsed.operands[1], parsed.flag, parsed.otherFlag,
                          output);
}

int RunExtract(Parsed& parsed, std::vector<InputEntry>& inputs, ToolOutput& output) {
    // The place is parsed before SET is read, so a mistyped one is a usage error even when SET is
    // missing, and standard input is left unread.
    const std::optional<int> place = ParsePatchPlace(parsed.operands[1]);
    if (!place) {
        return output.usageError("extract",
                                 Quoted(parsed.operands[1]) + " is not a place b-s (1-1 to 8-8)");
    }
    return ExtractCommand(inputs.front().input, *place, parsed.operands[2], output);
}

// Fills the unused places of a row's option array. Both parsers skip an entry without a name of
// their kind, so it matches no argument.
constexpr Option kNone{0, "", Opt::Flag};
constexpr Option kRecursive{'r', "--recursive", Opt::Recursive};
constexpr Option kFilesFrom{0, "--files0-from", Opt::FilesFrom};

constexpr Command kCommands[] = {
    {"names",
     kNamesHelp,
     {{0, "--printout", Opt::Flag}, kRecursive, kFilesFrom},
     1,
     -1,
     true,
     RunNames},
    {"check",
     kCheckHelp,
     {{'v', "--verbose", Opt::Flag}, kRecursive, kFilesFrom},
     1,
     -1,
     true,
     RunCheck},
    {"convert",
     kConvertHelp,
     {{'p', "--patch", Opt::Flag}, {0, "--patches-only", Opt::OtherFlag}, kNone},
     2,
     2,
     false,
     RunConvert},
    {"extract", kExtractHelp, {kNone, kNone, kNone}, 3, 3, false, RunExtract},
    {"dups", kDupsHelp, {{0, "--exact", Opt::Flag}, kRecursive, kFilesFrom}, 1, -1, true, RunDups},
};

// Repeating a flag changes nothing; a second --files0-from replaces the first. The value matters
// only for FilesFrom and is nullopt for the flags.
void Take(Parsed& parsed, const Option& option, std::optional<std::string> value) {
    switch (option.what) {
        case Opt::Flag:
            parsed.flag = true;
            break;
        case Opt::OtherFlag:
            parsed.otherFlag = true;
            break;
        case Opt::Recursive:
            parsed.recursive = true;
            break;
        case Opt::FilesFrom:
            parsed.filesFrom = std::move(value);
            break;
    }
}

// What ends the run before the command does: an exit status; nullopt to go on.
using Early = std::optional<int>;

// A long option, `--name` or `--name=value`, at args[i]; --files0-from may take the next
// argument as its value.
Early ParseLong(const Command& command, const std::vector<std::string>& args, std::size_t& i,
                Parsed& parsed, ToolOutput& output) {
    const std::string& arg = args[i];
    const std::size_t equals = arg.find('=');
    // Without an equals sign, find gives npos and the key is the whole argument. Only the first
    // one splits: --files0-from=a=b has the key --files0-from and the value a=b.
    const std::string_view key = std::string_view(arg).substr(0, equals);
    const Option* option = nullptr;
    for (const Option& o : command.options) {
        if (!o.longName.empty() && o.longName == key) option = &o;
    }
    // Names must match in full; a shortened form such as --rec is unknown.
    if (!option) return output.usageError(command.name, "unknown option " + Quoted(key));
    std::optional<std::string> value;
    if (equals != std::string::npos) value = arg.substr(equals + 1);
    if (option->what == Opt::FilesFrom && !value) {
        if (i + 1 == args.size()) {
            return output.usageError(command.name, "option '--files0-from' needs a file");
        }
        // Moving i, which belongs to the caller's loop, keeps the value from being parsed again as
        // an operand. The next argument is taken whatever it looks like, so "--files0-from -"
        // names standard input.
        value = args[++i];
    } else if (option->what != Opt::FilesFrom && value) {
        return output.usageError(command.name, "option " + Quoted(key) + " takes no value");
    }
    Take(parsed, *option, std::move(value));
    return std::nullopt;
}

// Short options, which may stand together: -rv.
Early ParseShort(const Command& command, const std::string& arg, Parsed& parsed,
                 ToolOutput& output) {
    for (std::size_t k = 1; k < arg.size(); ++k) {
        // Letters are handled from left to right, so help wins only over what follows it: -rh
        // prints the help, while an unknown letter before the h is a usage error.
        if (arg[k] == 'h') {
            output.text(command.help);
            return output.exitStatus();
        }
        const Option* option = nullptr;
        for (const Option& o : command.options) {
            if (o.shortName != 0 && o.shortName == arg[k]) option = &o;
        }
        if (!option) {
            return output.usageError(command.name,
                                     "unknown option " + Quoted(std::string{'-', arg[k]}));
        }
        Take(parsed, *option, std::nullopt);
    }
    return std::nullopt;
}

Early ParseArguments(const Command& command, const std::vector<std::string>& args, Parsed& parsed,
                     ToolOutput& output) {
    bool options = true;
    // Starts at 1 because args[0] is the command's name. Options and operands may be mixed: "names
    // a.syx -r" is read like "names -r a.syx".
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        Early early;
        // The size test lets a lone "-" through as an operand, the name of a standard stream, and
        // an empty argument too; it also guards the look at arg[1] further down. After "--"
        // everything is an operand, which allows file names that begin with a dash.
        if (!options || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help") {
            output.text(command.help);
            return output.exitStatus();
        } else if (arg[1] == '-') {
            early = ParseLong(command, args, i, parsed, output);
        } else {
            early = ParseShort(command, arg, parsed, output);
        }
        if (early) return early;
    }
    return std::nullopt;
}

// Only the exact name "-" counts; a file of that name can still be given as "./-".
long StandardInputs(const std::vector<std::string>& names) {
    return std::count(names.begin(), names.end(), "-");
}

// The inputs the list of --files0-from names.
Early InputsFromList(const Command& command, const Parsed& parsed, StandardInput& standardInput,
                     std::vector<InputEntry>& inputs, ToolOutput& output) {
    // The two sources of names are not merged: a single operand beside the option is a usage
    // error.
    if (!parsed.operands.empty()) {
        return output.usageError(command.name,
                                 "file names on the command line as well as --files0-from");
    }
    if (parsed.filesFrom->empty()) {
        return output.usageError(command.name, "option '--files0-from' needs a file");
    }
    NameList list = ReadNameList(*parsed.filesFrom, standardInput);
    // A list that cannot be read is a failed file, not a usage error, so it is reported under the
    // list's name and the command does not run.
    if (list.systemError != 0) {
        output.fileFailed(*parsed.filesFrom,
                          "cannot read the list of names: " + SystemReason(list.systemError));
        return output.exitStatus();
    }
    const auto readsStandardInput =
        std::count_if(list.entries.begin(), list.entries.end(),
                      [](const InputEntry& e) { return e.input.standardInput != nullptr; });
    // Standard input is read once and kept, so a second "-" would only give the same data again.
    // Entries are counted by their pointer, not by their name.
    if (readsStandardInput > 1) {
        return output.usageError(command.name, "'-' (standard input) named more than once");
    }
    inputs = std::move(list.entries);
    return std::nullopt;
}

// The inputs among the operands.
Early InputsFromOperands(const Command& command, const Parsed& parsed, StandardInput& standardInput,
                         std::vector<InputEntry>& inputs, ToolOutput& output) {
    // Made signed to be compared with the row's bounds, where a maxArgs of -1 switches the upper
    // one off. For extract both are 3, so "extract a.syx 1-1" is refused; names accepts any count
    // from 1.
    const int count = static_cast<int>(parsed.operands.size());
    if (count < command.minArgs || (command.maxArgs >= 0 && count > command.maxArgs)) {
        return output.usageError(command.name, "wrong number of arguments");
    }
    // OUT "-" is standard output: only inputs count.
    const std::vector<std::string> names(parsed.operands.begin(),
                                         parsed.operands.begin() + (command.manyFiles ? count : 1));
    // With convert, "- -" leaves one name here and passes, reading standard input and writing
    // standard output; with names the same operands are two inputs and are refused. Taking one
    // name is sound because the count check has ruled out an empty list.
    if (StandardInputs(names) > 1) {
        return output.usageError(command.name, "'-' (standard input) named more than once");
    }
    for (const std::string& name : names) {
        inputs.push_back(
            {name == "-" ? InputName::Standard(standardInput) : InputName(name), "", true});
    }
    return std::nullopt;
}

// The program's own options, before any command.
Early ProgramOption(const std::vector<std::string>& args, ToolOutput& output) {
    // An empty command name goes with these usage errors, since no command has been chosen yet.
    if (args.empty()) return output.usageError({}, "no command given");
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h") {
        output.text(kOverallHelp);
        return output.exitStatus();
    }
    if (first == "--version") {
        // Only --version minds further arguments; --help and -h in first place ignore whatever
        // follows.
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
    // Must come before the search below, which reads args[0]: an empty argument list ends the run
    // here.
    if (const Early early = ProgramOption(args, output)) return *early;
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const Command& c) { return c.name == args[0]; });
    if (command == std::end(kCommands)) {
        return output.usageError({}, "unknown command " + Quoted(args[0]));
    }
    Parsed parsed;
    // Help for a command is answered at this stage, before operands are counted, so "convert
    // --help" works without IN and OUT.
    if (const Early early = ParseArguments(*command, args, parsed, output)) return *early;
    // Entries for "-" keep a pointer to this object, so it has to outlive them and stays here
    // until the command has returned. Making it reads nothing; the descriptor is read when a copy
    // is first asked for.
    StandardInput standardInput(in);
    std::vector<InputEntry> inputs;
    // For commands without --files0-from in their row, filesFrom is never set, so their operands
    // are always counted.
    const Early early = parsed.filesFrom
                            ? InputsFromList(*command, parsed, standardInput, inputs, output)
                            : InputsFromOperands(*command, parsed, standardInput, inputs, output);
    if (early) return *early;
    return command->run(parsed, inputs, output);
}

}  // namespace bw
