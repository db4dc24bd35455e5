#include "tool/tool_output.h"

namespace bw {

std::string EscapedPath(std::string_view path) {
    std::string text;
    text.reserve(path.size());
    for (const char c : path) {
        switch (c) {
            case '\t':
                text += "\\t";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\\':
                text += "\\\\";
                break;
            default:
                text += c;
        }
    }
    return text;
}

void ToolOutput::line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
}

void ToolOutput::fileFailed(std::string_view path, std::string_view reason) {
    failed_ = true;
    fileNote(path, reason);
}

void ToolOutput::fileNote(std::string_view path, std::string_view text) {
    std::string line = EscapedPath(path);
    line += ": ";
    line += text;
    error(line);
}

void ToolOutput::error(std::string_view text) {
    std::fputs("bankwright-dump: ", err_);
    std::fwrite(text.data(), 1, text.size(), err_);
    std::fputc('\n', err_);
}

int ToolOutput::exitStatus() {
    // A full disk or a closed pipe under stdout must not pass for success.
    const bool written = std::fflush(out_) == 0 && !std::ferror(out_);
    return failed_ || !written ? 1 : 0;
}

}  // namespace bw
