#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace bw {

// A path as the tool prints it: its bytes as given, except that a tab, a line end or a backslash
// is written \t, \n (\r) or \\, so that every printed line is one record.
std::string EscapedPath(std::string_view path);

// Where a subcommand writes: records to `out`, reasons to `err` as "bankwright-dump: FILE: reason".
// Remembers whether any file failed, for the exit status. Writing cannot fail in a way the tool
// could report other than through the exit status of the stream's flush.
class ToolOutput {
  public:
    ToolOutput(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    void line(std::string_view text);
    // Reports a file that could not be handled and marks the run as failed.
    void fileFailed(std::string_view path, std::string_view reason);
    // Something the user should know about a file that was handled all the same.
    void fileNote(std::string_view path, std::string_view text);
    // A reason that belongs to no file (a usage error), under the program's name.
    void error(std::string_view text);
    // 0 when every file was handled, 1 when one failed or the output could not be written.
    int exitStatus();

  private:
    std::FILE* out_;
    std::FILE* err_;
    bool failed_ = false;
};

}  // namespace bw
