/*
 * Writes a command's results to one stream and its messages to another, and keeps the state behind
 * the exit status. Messages about a file pass through fileNote, which escapes the path, and then
 * error, which adds the program's name. Failures gather in failed_ until exitStatus, to be called
 * after the last output, flushes the stream and settles the result.
 */
#include "tool/tool_output.h"

#include <cerrno>
#include <cstring>

namespace bw {

namespace {

void AppendHex(std::string& text, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    text += "\\x";
    text += kHex[c >> 4];
    text += kHex[c & 0xF];
}

}  // namespace

std::string EscapedPath(std::string_view path) {
    std::string text;
    text.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Unsigned, since where char is signed the bytes from 80h up would be negative and pass
        // the test for control bytes below.
        const auto c = static_cast<unsigned char>(path[i]);
        switch (c) {
            case '\t':
                text += "\\t";
                continue;
            case '\n':
                text += "\\n";
                continue;
            case '\r':
                text += "\\r";
                continue;
            // Doubled so that a backslash in a name cannot be mistaken for the start of an escape.
            case '\\':
                text += "\\\\";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            AppendHex(text, c);
        } else if (c == 0xC2 && i + 1 < path.size() &&
                   (static_cast<unsigned char>(path[i + 1]) & 0xE0) == 0x80) {
            // U+0080..U+009F: CSI and its kin, which terminals take as commands.
            AppendHex(text, c);
            // The mask picks second bytes 80h to 9Fh: 9Bh & E0h is 80h, so C2h 9Bh is escaped,
            // while C2h A9h gives A0h and is printed unchanged. Stepping `i` here keeps the second
            // byte from being handled again.
            AppendHex(text, static_cast<unsigned char>(path[++i]));
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

std::string SystemReason(int errnum) {
    return std::strerror(errnum);
}

void ToolOutput::line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
}

void ToolOutput::text(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out_);
}

void ToolOutput::bytes(std::span<const std::uint8_t> data) {
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), out_);
}

void ToolOutput::fileFailed(std::string_view path, std::string_view reason) {
    failed_ = true;
    fileNote(path, reason);
}

void ToolOutput::fileNote(std::string_view path, std::string_view text) {
    // Only the path is escaped; `text` goes out as it is.
    std::string line = EscapedPath(path);
    line += ": ";
    line += text;
    error(line);
}

void ToolOutput::error(std::string_view text) {
    std::fputs("bankwright-dump: ", err_);
    // A string_view need not end in a NUL, so its length is passed along.
    std::fwrite(text.data(), 1, text.size(), err_);
    std::fputc('\n', err_);
}

int ToolOutput::usageError(std::string_view command, std::string_view text) {
    std::string line(command);
    if (!command.empty()) line += ": ";
    line += text;
    error(line);
    std::string help = "Try 'bankwright-dump ";
    // For the command "names" the hint reads "Try 'bankwright-dump names --help'."; without a
    // command, "Try 'bankwright-dump --help'."
    if (!command.empty()) {
        help += command;
        help += ' ';
    }
    help += "--help'.\n";
    std::fwrite(help.data(), 1, help.size(), err_);
    return kUsageExitStatus;
}

int ToolOutput::exitStatus() {
    // A full disk under stdout must not pass for success (a closed pipe ends the program).
    const bool flushed = std::fflush(out_) == 0;
    // Read directly after the flush, before another call can change errno.
    const int errnum = flushed ? 0 : errno;
    // ferror catches a write that failed earlier although this flush succeeded; the message then
    // carries no system reason. unwritten_ keeps a second call from reporting it again.
    if ((!flushed || std::ferror(out_)) && !unwritten_) {
        unwritten_ = true;
        failed_ = true;
        std::string text = "standard output: cannot write";
        if (errnum != 0) text += ": " + SystemReason(errnum);
        error(text);
    }
    return failed_ ? 1 : 0;
}

}  // namespace bw
