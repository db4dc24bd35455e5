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

// The length of the well-formed UTF-8 sequence that starts `text` with a byte of 80h or above;
// 0 when there is none (as the Unicode Standard's table of well-formed byte sequences gives them).
std::size_t WellFormedLength(std::string_view text) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80;  // the second byte's range; the later ones are 80h..BFh
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong form
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string EscapedPath(std::string_view path) {
    std::string text;
    text.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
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
            case '\\':
                text += "\\\\";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            AppendHex(text, c);
            continue;
        }
        if (c < 0x80) {
            text += static_cast<char>(c);
            continue;
        }
        const std::size_t length = WellFormedLength(path.substr(i));
        if (length == 0) {
            // A byte no UTF-8 terminal shows as text; an 8-bit one may take 9Bh for CSI.
            AppendHex(text, c);
        } else if (c == 0xC2 && static_cast<unsigned char>(path[i + 1]) < 0xA0) {
            // U+0080..U+009F: CSI and its kin, which terminals take as commands.
            AppendHex(text, c);
            AppendHex(text, static_cast<unsigned char>(path[i + 1]));
        } else {
            text.append(path.substr(i, length));
        }
        i += length == 0 ? 0 : length - 1;
    }
    return text;
}

std::string SystemReason(int errnum) {
    return std::strerror(errnum);
}

std::string ToolOutput::fileField(std::string_view path) const {
    std::string field = nullRecords_ ? std::string(path) : EscapedPath(path);
    field += nullRecords_ ? '\0' : '\t';
    return field;
}

void ToolOutput::line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc(nullRecords_ ? '\0' : '\n', out_);
}

void ToolOutput::lines(std::string_view text) {
    if (!nullRecords_) {
        line(text);
        return;
    }
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        line(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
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
