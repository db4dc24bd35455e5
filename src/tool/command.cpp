#include "tool/command.h"

#include <algorithm>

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

}  // namespace

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += EscapedPath(text);
    quoted += '\'';
    return quoted;
}

bool CommandLine::has(std::string_view longName) const {
    return std::any_of(given_.begin(), given_.end(),
                       [&](const auto& given) { return given.first == longName; });
}

std::optional<std::string> CommandLine::value(std::string_view longName) const {
    const auto last = std::find_if(given_.rbegin(), given_.rend(),
                                   [&](const auto& given) { return given.first == longName; });
    if (last == given_.rend()) return std::nullopt;
    return last->second;
}

void CommandLine::give(const OptionSpec& option, std::optional<std::string> value) {
    given_.emplace_back(option.longName, std::move(value));
}

std::string CommandHelp(const ToolCommand& command) {
    std::string help(command.about);
    if (command.options.empty()) return help;
    // Three spaces after the longest name.
    std::size_t column = 0;
    for (const OptionSpec& option : command.options) {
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
            help += head;
            help += '\n';
            head.clear();
        }
        AppendEntry(help, head, command->summary, kSummaryColumn);
    }
    return help;
}

}  // namespace bw
