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

constexpr int kUsageError = 2;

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

enum class Opt { Flag, OtherFlag, Recursive, FilesFrom };

struct Option {
    char shortName;  // 0: none
    std::string_view longName;
    Opt what;
};

struct Command {
    std::string_view name;
    std::string_view help;
    Option options[3];
    int minArgs;  // without --files0-from
    int maxArgs;  // -1: no limit
    bool manyFiles;
};

constexpr Option kNone{0, "", Opt::Flag};
constexpr Option kRecursive{'r', "--recursive", Opt::Recursive};
constexpr Option kFilesFrom{0, "--files0-from", Opt::FilesFrom};

constexpr Command kCommands[] = {
    {"names", kNamesHelp, {{0, "--printout", Opt::Flag}, kRecursive, kFilesFrom}, 1, -1, true},
    {"check", kCheckHelp, {{'v', "--verbose", Opt::Flag}, kRecursive, kFilesFrom}, 1, -1, true},
    {"convert",
     kConvertHelp,
     {{'p', "--patch", Opt::Flag}, {0, "--patches-only", Opt::OtherFlag}, kNone},
     2,
     2,
     false},
    {"extract", kExtractHelp, {kNone, kNone, kNone}, 3, 3, false},
    {"dups", kDupsHelp, {{0, "--exact", Opt::Flag}, kRecursive, kFilesFrom}, 1, -1, true},
};

void Print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// The message, then where to read on: the command's own help, or the program's.
int UsageError(std::FILE* err, std::string_view command, std::string_view text) {
    Print(err, "bankwright-dump: ");
    if (!command.empty()) {
        Print(err, command);
        Print(err, ": ");
    }
    Print(err, text);
    Print(err, "\nTry 'bankwright-dump ");
    if (!command.empty()) {
        Print(err, command);
        Print(err, " ");
    }
    Print(err, "--help'.\n");
    return kUsageError;
}

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += EscapedPath(text);
    quoted += '\'';
    return quoted;
}

struct Parsed {
    bool flag = false;
    bool otherFlag = false;
    bool recursive = false;
    std::optional<std::string> filesFrom;
    std::vector<std::string> operands;
};

}  // namespace

int RunDumpTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, int in) {
    if (args.empty()) return UsageError(err, "", "no command given");
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h") {
        Print(out, kOverallHelp);
        return ToolOutput(out, err).exitStatus();
    }
    if (first == "--version") {
        if (args.size() > 1) return UsageError(err, "", "--version takes no arguments");
        Print(out, "bankwright-dump ");
        Print(out, kBankwrightVersion);
        Print(out, "\n");
        return ToolOutput(out, err).exitStatus();
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (c.name == first) command = &c;
    }
    if (!command) return UsageError(err, "", "unknown command " + Quoted(args[0]));
    const std::string_view name = command->name;
    const auto usage = [&](const std::string& text) { return UsageError(err, name, text); };

    Parsed parsed;
    const auto take = [&](const Option& option, std::optional<std::string> value) {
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
    };
    bool options = true;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!options || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help") {
            Print(out, command->help);
            return ToolOutput(out, err).exitStatus();
        } else if (arg[1] == '-') {
            const std::size_t equals = arg.find('=');
            const std::string_view key = std::string_view(arg).substr(0, equals);
            const Option* option = nullptr;
            for (const Option& o : command->options) {
                if (!o.longName.empty() && o.longName == key) option = &o;
            }
            if (!option) return usage("unknown option " + Quoted(key));
            std::optional<std::string> value;
            if (equals != std::string::npos) value = arg.substr(equals + 1);
            if (option->what == Opt::FilesFrom && !value) {
                if (i + 1 == args.size()) return usage("option '--files0-from' needs a file");
                value = args[++i];
            } else if (option->what != Opt::FilesFrom && value) {
                return usage("option " + Quoted(key) + " takes no value");
            }
            take(*option, std::move(value));
        } else {
            // Short options, which may stand together: -rv.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                if (arg[k] == 'h') {
                    Print(out, command->help);
                    return ToolOutput(out, err).exitStatus();
                }
                const Option* option = nullptr;
                for (const Option& o : command->options) {
                    if (o.shortName != 0 && o.shortName == arg[k]) option = &o;
                }
                if (!option) return usage("unknown option " + Quoted(std::string{'-', arg[k]}));
                take(*option, std::nullopt);
            }
        }
    }

    StandardInput standardInput(in);
    const auto standardInputs = [](const auto& names) {
        return std::count_if(names.begin(), names.end(), [](const auto& n) { return n == "-"; });
    };
    std::vector<InputEntry> given;
    if (parsed.filesFrom) {
        if (!parsed.operands.empty()) {
            return usage("file names on the command line as well as --files0-from");
        }
        if (parsed.filesFrom->empty()) return usage("option '--files0-from' needs a file");
        ToolOutput output(out, err);
        NameList list = ReadNameList(*parsed.filesFrom, standardInput);
        if (list.systemError != 0) {
            output.fileFailed(*parsed.filesFrom,
                              "cannot read the list of names: " + SystemReason(list.systemError));
            return output.exitStatus();
        }
        const auto readsStandardInput =
            std::count_if(list.entries.begin(), list.entries.end(),
                          [](const InputEntry& e) { return e.input.standardInput != nullptr; });
        if (readsStandardInput > 1) return usage("'-' (standard input) named more than once");
        given = std::move(list.entries);
    } else {
        const int count = static_cast<int>(parsed.operands.size());
        if (count < command->minArgs || (command->maxArgs >= 0 && count > command->maxArgs)) {
            return usage("wrong number of arguments");
        }
        // OUT "-" is standard output: only inputs count.
        const std::vector<std::string> inputs(
            parsed.operands.begin(), parsed.operands.begin() + (command->manyFiles ? count : 1));
        if (standardInputs(inputs) > 1) return usage("'-' (standard input) named more than once");
        for (const std::string& operand : inputs) {
            given.push_back(
                {operand == "-" ? InputName::Standard(standardInput) : InputName(operand), "",
                 true});
        }
    }

    ToolOutput output(out, err);
    if (command->manyFiles) {
        InputList files(std::move(given), parsed.recursive);
        if (name == "names") return NamesCommand(files, parsed.flag, output);
        if (name == "check") return CheckCommand(files, parsed.flag, output);
        return DupsCommand(files, parsed.flag, output);
    }
    const InputName& input = given.front().input;
    if (name == "convert") {
        return ConvertCommand(input, parsed.operands[1], parsed.flag, parsed.otherFlag, output);
    }
    const std::optional<int> place = ParsePatchPlace(parsed.operands[1]);
    if (!place) {
        return usage(Quoted(parsed.operands[1]) + " is not a place b-s (1-1 to 8-8)");
    }
    return ExtractCommand(input, *place, parsed.operands[2], output);
}

}  // namespace bw
