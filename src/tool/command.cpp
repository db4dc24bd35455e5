/*
 * Parses a command's arguments against its option table and builds the help texts from the same
 * table. ParseCommandLine walks the arguments once and hands options to ParseLong or ParseShort,
 * which record them in the CommandLine and move the shared index past a value taken from the next
 * argument. An empty result means go on; a number is the exit status to end with, after help or a
 * usage error. ChosenDeviceId then reads one recorded option back and checks its value.
 */
#include "tool/command.h"

#include <algorithm>

#include "tool/device_id.h"

namespace bw {

namespace {

constexpr std::size_t kSummaryColumn = 36;

// The option as its help entry names it, e.g. "-r, --recursive" or "--files0-from=F".
std::string EntryName(const OptionSpec& option) {
    std::string name;
    if (option.shortName != 0) name = std::string{'-', option.shortName} + ", ";
    name += option.longName;
    if (!option.argument.empty()) {
        name += '=';
        name += option.argument;
    }
    return name;
}

// Appends `text` at `column`: its first line after `head` (padded to the column), every other
// line indented to it.
void AppendEntry(std::string& out, const std::string& head, std::string_view text,
                 std::size_t column) {
    out += head;
    // The head must not be longer than the column, as the unsigned subtraction would wrap.
    // CommandHelp picks a column wide enough, and CommandsHelp empties a head that is too long.
    out.append(column - head.size(), ' ');
    for (std::size_t begin = 0;;) {
        const std::size_t end = text.find('\n', begin);
        out += text.substr(begin, end == std::string_view::npos ? end : end - begin);
        out += '\n';
        if (end == std::string_view::npos) break;
        begin = end + 1;
        out.append(column, ' ');
    }
}

const OptionSpec* FindOption(const ToolCommand& command, auto matches) {
    const auto found = std::find_if(command.options.begin(), command.options.end(), matches);
    return found == command.options.end() ? nullptr : &*found;
}

// Takes the long option at args[i], `--name` or `--name=value`; one that takes a value may take
// the next argument as it.
std::optional<int> ParseLong(const ToolCommand& command, const std::vector<std::string>& args,
                             std::size_t& i, CommandLine& line, ToolOutput& output) {
    const std::string& arg = args[i];
    const std::size_t equals = arg.find('=');
    const std::string_view key = std::string_view(arg).substr(0, equals);
    const OptionSpec* option =
        FindOption(command, [&](const OptionSpec& o) { return o.longName == key; });
    if (!option) return output.usageError(command.name, "unknown option " + Quoted(key));
    std::optional<std::string> value;
    // An option written --name= has an empty value, not a missing one: it satisfies an option that
    // needs a value and is refused for one that takes none.
    if (equals != std::string::npos) value = arg.substr(equals + 1);
    const bool takesValue = !option->argument.empty();
    if (takesValue && !value) {
        if (i + 1 == args.size()) {
            return output.usageError(
                command.name, "option " + Quoted(key) + " needs " + std::string(option->needs));
        }
        // This moves the caller's index too, so its loop does not read the value again as an
        // argument of its own. The value is taken even when it begins with a dash.
        value = args[++i];
    } else if (!takesValue && value) {
        return output.usageError(command.name, "option " + Quoted(key) + " takes no value");
    }
    line.give(*option, std::move(value));
    return std::nullopt;
}

// Takes the short options at args[i], which may stand together: -rv. One that takes a value takes
// the rest of the argument (-oOUT) or else the next one (-o OUT).
std::optional<int> ParseShort(const ToolCommand& command, const std::vector<std::string>& args,
                              std::size_t& i, CommandLine& line, ToolOutput& output) {
    const std::string& arg = args[i];
    for (std::size_t k = 1; k < arg.size(); ++k) {
        // Looked for before the table, so h gives help in every command and within a group, as in
        // -rh. In -oh, where o takes a value, the loop ends at o and h is the value.
        if (arg[k] == 'h') {
            output.text(CommandHelp(command));
            return output.exitStatus();
        }
        const OptionSpec* option = FindOption(command, [&](const OptionSpec& o) {
            return o.shortName != 0 && o.shortName == arg[k];
        });
        if (!option) {
            return output.usageError(command.name,
                                     "unknown option " + Quoted(std::string{'-', arg[k]}));
        }
        if (option->argument.empty()) {
            line.give(*option, std::nullopt);
            continue;
        }
        // Only the long form splits at an equals sign: -oOUT gives OUT, but -o=OUT gives =OUT.
        if (k + 1 < arg.size()) {
            line.give(*option, arg.substr(k + 1));
        } else if (i + 1 < args.size()) {
            line.give(*option, args[++i]);
        } else {
            return output.usageError(command.name, "option " + Quoted(std::string{'-', arg[k]}) +
                                                       " needs " + std::string(option->needs));
        }
        break;
    }
    return std::nullopt;
}

}  // namespace

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += EscapedPath(text);
    quoted += '\'';
    return quoted;
}

std::optional<int> ParseCommandLine(const ToolCommand& command,
                                    const std::vector<std::string>& args, CommandLine& line,
                                    ToolOutput& output) {
    bool options = true;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<int> exit;
        // A lone dash and an empty argument are operands, as is everything after --. Operands may
        // stand between options.
        if (!options || arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help") {
            output.text(CommandHelp(command));
            return output.exitStatus();
        } else if (arg[1] == '-') {
            exit = ParseLong(command, args, i, line, output);
        } else {
            exit = ParseShort(command, args, i, line, output);
        }
        if (exit) return exit;
    }
    return std::nullopt;
}

bool CommandLine::has(std::string_view longName) const {
    return std::any_of(given_.begin(), given_.end(),
                       [&](const auto& given) { return given.first == longName; });
}

// The last one given wins: -o a -o b gives b. The result is empty both for an absent option and
// for one given without a value; has tells these apart.
std::optional<std::string> CommandLine::value(std::string_view longName) const {
    const auto last = std::find_if(given_.rbegin(), given_.rend(),
                                   [&](const auto& given) { return given.first == longName; });
    if (last == given_.rend()) return std::nullopt;
    return last->second;
}

// Recorded under the long name whichever form was typed, so lookups need only that name. Repeats
// are kept in the order given.
void CommandLine::give(const OptionSpec& option, std::optional<std::string> value) {
    given_.emplace_back(option.longName, std::move(value));
}

std::string CommandHelp(const ToolCommand& command) {
    std::string help(command.about);
    if (command.options.empty()) return help;
    // Three spaces after the longest name.
    std::size_t column = 0;
    for (const OptionSpec& option : command.options) {
        // Two spaces of indent, the name and three of gap: "-r, --recursive" has 15 characters and
        // so asks for column 20.
        column = std::max(column, 2 + EntryName(option).size() + 3);
    }
    help += '\n';
    for (const OptionSpec& option : command.options) {
        AppendEntry(help, "  " + EntryName(option), option.help, column);
    }
    return help;
}

std::string CommandsHelp(std::span<const ToolCommand* const> commands) {
    std::string help;
    for (const ToolCommand* command : commands) {
        std::string head = "  ";
        head += command->synopsis;
        // At least two spaces before the summary.
        if (head.size() + 2 > kSummaryColumn) {
            // A synopsis of up to 32 characters shares its line with the summary (2 + 32 + 2 =
            // 36). A longer one gets its own line, and the emptied head leaves the summary padded
            // to the column.
            help += head;
            help += '\n';
            head.clear();
        }
        AppendEntry(help, head, command->summary, kSummaryColumn);
    }
    return help;
}

// Without the option the choice is returned as constructed; a value that does not parse sets usage
// to the status from usageError. Only the last value given is parsed.
DeviceIdChoice ChosenDeviceId(std::string_view command, const CommandLine& line,
                              ToolOutput& output) {
    DeviceIdChoice choice;
    const std::optional<std::string> text = line.value(kDeviceIdName);
    if (!text) return choice;
    choice.id = ParseDeviceId(*text);
    if (!choice.id) {
        choice.usage = output.usageError(
            command, Quoted(*text) + " is not a device ID: two hex digits, 00 to 0F");
    }
    return choice;
}

}  // namespace bw
