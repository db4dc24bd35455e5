#include "tool/dump_tool.h"

#include <optional>
#include <string_view>

#include "bankwright_version.h"
#include "tool/dump_commands.h"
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
    "  names [--printout] FILE...   the names of the patches in each file\n"
    "  check [--verbose] FILE...    what the window does with each file, and whether it is sound\n"
    "  convert [--patch | --patches-only] IN OUT\n"
    "                               IN written to OUT as Save Patch Set (Save Patch) writes it,\n"
    "                               a Bulk Dump's reverb types kept\n"
    "  extract SET b-s OUT          patch b-s of SET written to OUT as a single-patch file\n"
    "  dups [--exact] FILE...       patches that are the same sound under any name\n"
    "\n"
    "  --help      this help; after a command, that command's help\n"
    "  --version   the version\n"
    "\n"
    "Exit status: 0 when every file was handled, 1 when some failed (check: or is not a sound\n"
    "D-50 file), 2 on a usage error.\n";

constexpr std::string_view kNamesHelp =
    "Usage: bankwright-dump names [--printout] FILE...\n"
    "For each file that loads as a set, one line per patch: FILE, TAB, bank-slot (from 1), TAB,\n"
    "the name as the window shows it without trailing spaces. A file that loads only as a single\n"
    "patch gives one line with - for its place. In FILE a tab, line end or backslash is written\n"
    "\\t, \\n or \\\\.\n"
    "\n"
    "  --printout   the lines of Print Set Names instead; a file that is not a set fails\n";

constexpr std::string_view kCheckHelp =
    "Usage: bankwright-dump check [--verbose] FILE...\n"
    "For each file, one line: FILE, TAB, what the window's Load Patch Set and Load Patch do with\n"
    "it, and why. A Standard MIDI File is read by the window as raw data; the line also says\n"
    "what convert reads from it. Anything but a regular file is skipped unopened.\n"
    "A file that loads but is no sound D-50 file gets \"; unsound: \" and the reason at the end "
    "of\n"
    "its line: cut off (check reads on to the end of the message holding the last data byte, of a\n"
    "Bulk Dump through its reverb types, and a MIDI file to its end), or raw data with a byte of\n"
    "80h or above. The exit status is then 1, as for a file no load reads.\n"
    "\n"
    "  --verbose   also the form, both loads, and for System Exclusive the data messages, device\n"
    "              IDs, commands, addresses, wrong checksums, the messages stepped over, the\n"
    "              reverb types of a Bulk Dump and the bytes after the data\n";

constexpr std::string_view kConvertHelp =
    "Usage: bankwright-dump convert [--patch | --patches-only] IN OUT\n"
    "Reads IN as Load Patch Set does (a Standard MIDI File as the dump it records) and writes\n"
    "OUT as Save Patch Set does: 112 messages of 256 data bytes from 02-00-00, device 00h.\n"
    "When IN is a Bulk Dump (its data go on at 03-60-00 with the reverb types 17 to 32), those\n"
    "6,016 bytes follow in the same form: 24 more messages, 36,048 bytes in all. A reverb area\n"
    "that is cut off is left out, and said so on standard error.\n"
    "OUT is replaced atomically; nothing else is written.\n"
    "\n"
    "  --patch          read IN as Load Patch does and write OUT as Save Patch does\n"
    "  --patches-only   the 112 messages alone, as the window saves a set\n";

constexpr std::string_view kExtractHelp =
    "Usage: bankwright-dump extract SET b-s OUT\n"
    "Writes patch b-s of SET (bank and slot 1..8) to OUT as Save Patch writes it after Load Patch\n"
    "Set and a click on that patch. OUT is replaced atomically; nothing else is written.\n";

constexpr std::string_view kDupsHelp =
    "Usage: bankwright-dump dups [--exact] FILE...\n"
    "Groups the patches of all files (sets and single patches) by sound: patches equal in every\n"
    "byte but the 18 name codes. Each group of two or more is printed as lines FILE, TAB,\n"
    "bank-slot (- for a single-patch file), TAB, name; groups apart by an empty line, the largest\n"
    "first, each in the order the files were given.\n"
    "\n"
    "  --exact   group only patches equal in all 448 bytes\n";

struct Command {
    std::string_view name;
    std::string_view help;
    std::string_view flag;  // its option, if any
    int minArgs;
    int maxArgs;                   // -1: no limit
    std::string_view otherFlag{};  // a second option, if any
};

constexpr Command kCommands[] = {
    {"names", kNamesHelp, "--printout", 1, -1},
    {"check", kCheckHelp, "--verbose", 1, -1},
    {"convert", kConvertHelp, "--patch", 2, 2, "--patches-only"},
    {"extract", kExtractHelp, "", 3, 3},
    {"dups", kDupsHelp, "--exact", 1, -1},
};

void Print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

int UsageError(std::FILE* err, std::string_view text) {
    Print(err, "bankwright-dump: ");
    Print(err, text);
    Print(err, "\nTry 'bankwright-dump --help' for more information.\n");
    return kUsageError;
}

}  // namespace

int RunDumpTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    if (args.empty()) return UsageError(err, "no command given");
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h") {
        Print(out, kOverallHelp);
        return ToolOutput(out, err).exitStatus();
    }
    if (first == "--version") {
        Print(out, "bankwright-dump ");
        Print(out, kBankwrightVersion);
        Print(out, "\n");
        return ToolOutput(out, err).exitStatus();
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (c.name == first) command = &c;
    }
    if (!command) return UsageError(err, "unknown command '" + args[0] + "'");

    bool flag = false;
    bool otherFlag = false;
    bool options = true;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            Print(out, command->help);
            return ToolOutput(out, err).exitStatus();
        } else if (options && !command->flag.empty() && arg == command->flag) {
            flag = true;
        } else if (options && !command->otherFlag.empty() && arg == command->otherFlag) {
            otherFlag = true;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError(err, std::string(command->name) + ": unknown option '" + arg + "'");
        } else {
            operands.push_back(arg);
        }
    }
    const int count = static_cast<int>(operands.size());
    if (count < command->minArgs || (command->maxArgs >= 0 && count > command->maxArgs)) {
        return UsageError(err, std::string(command->name) + ": wrong number of arguments");
    }

    ToolOutput output(out, err);
    if (command->name == "names") return NamesCommand(operands, flag, output);
    if (command->name == "check") return CheckCommand(operands, flag, output);
    if (command->name == "convert") {
        return ConvertCommand(operands[0], operands[1], flag, otherFlag, output);
    }
    if (command->name == "dups") return DupsCommand(operands, flag, output);
    const std::optional<int> place = ParsePatchPlace(operands[1]);
    if (!place) {
        return UsageError(err, "extract: '" + operands[1] + "' is not a place b-s (1-1 to 8-8)");
    }
    return ExtractCommand(operands[0], *place, operands[2], output);
}

}  // namespace bw
