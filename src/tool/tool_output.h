#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace bw {

inline constexpr int kUsageExitStatus = 2;

// A path (or any text from outside) as the tool prints it: its bytes as given, except that a
// tab, a line end or a backslash is written \t, \n (\r) or \\, and every other control byte
// (00h..1Fh, 7Fh), each byte of a C1 control as UTF-8 encodes it (C2h 80h..C2h 9Fh) and every
// byte that is not part of a well-formed UTF-8 sequence (an overlong form, a surrogate, past
// U+10FFFF, a stray or missing continuation byte) as \xHH, so that every printed line is one
// record and no name can drive the terminal, whatever the terminal takes 8-bit bytes for.
std::string EscapedPath(std::string_view path);

// The system's reason for `errnum`, in English (the tool sets no locale), e.g. "No such file or
// directory".
std::string SystemReason(int errnum);

// Where a subcommand writes: records to `out`, reasons to `err` as "bankwright-dump: FILE: reason".
// Remembers whether any file failed, for the exit status. Writing cannot fail in a way the tool
// could report other than through the exit status of the stream's flush.
class ToolOutput {
  public:
    ToolOutput(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    // Records for scripts (-z): a file name as it is, NUL after it instead of its TAB, and NUL
    // at the end of every record instead of a newline.
    void setNullRecords(bool on) { nullRecords_ = on; }
    // A record's first field, the file `path`, with the separator after it: escaped and a TAB,
    // or under -z as it is and a NUL.
    std::string fileField(std::string_view path) const;

    // One record, ended by a newline (NUL under -z).
    void line(std::string_view text);
    // Records apart by '\n' in `text`, which holds no file name, each ended as line() ends one.
    void lines(std::string_view text);
    // Text written to standard output as it is: the help, the version.
    void text(std::string_view text);
    // The descriptor records and bytes go to, for a look at what it is; -1 when it has none.
    int outputDescriptor() const { return ::fileno(out_); }
    // Bytes of a file written to standard output ("-" as OUT), whole.
    void bytes(std::span<const std::uint8_t> data);
    // Reports a file that could not be handled and marks the run as failed.
    void fileFailed(std::string_view path, std::string_view reason);
    // Something the user should know about a file that was handled all the same.
    void fileNote(std::string_view path, std::string_view text);
    // A reason that belongs to no file, under the program's name.
    void error(std::string_view text);
    // A usage error: `text` (after "COMMAND: " when `command` is given) and where to read on,
    // the command's own help or the program's. Returns the exit status of a usage error, 2.
    int usageError(std::string_view command, std::string_view text);
    // Marks the run as failed without a message of its own.
    void markFailed() { failed_ = true; }
    // 0 when every file was handled, 1 when one failed or the output could not be written (which
    // it reports, with the system's reason).
    int exitStatus();

  private:
    std::FILE* out_;
    std::FILE* err_;
    bool failed_ = false;
    bool unwritten_ = false;
    bool nullRecords_ = false;
};

}  // namespace bw
