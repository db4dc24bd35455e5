#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "print/print_result.h"

// What the window and its print helper say to each other. The helper runs one command given on
// its command line; the two then exchange messages over the helper's standard input and output:
// a tag byte, the payload's length in 4 bytes (most significant first), the payload.
namespace bw::print_protocol {

using Clock = std::chrono::steady_clock;

// Helper to window: the destination takes jobs; its default media, if it names one.
struct Destination {
    std::optional<PrintMedia> media;
    bool operator==(const Destination&) const = default;
};
// Helper to window: the server created job `id` on `destination`.
struct Job {
    int id = 0;
    std::string destination;
    bool operator==(const Job&) const = default;
};
// Helper to window: the job was cancelled, as the server answered in time.
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};
// Helper to window: the outcome of the command; the helper says nothing after it.
struct Result {
    PrintResult result = PrintResult::JobFailed;
    bool operator==(const Result&) const = default;
};
// Window to helper: the PDF to print.
struct Document {
    std::string pdf;
    bool operator==(const Document&) const = default;
};

using Message = std::variant<Destination, Job, Cancelled, Result, Document>;

// The bytes of `message`.
std::string Encode(const Message& message);

// Splits the bytes of a stream into messages as they come.
class Decoder {
  public:
    // Takes the stream's next bytes. Once the stream is malformed (an unknown tag, a payload of
    // the wrong size for its tag), failed() is true and nothing more is decoded.
    void feed(std::string_view bytes);
    // The oldest complete message not returned yet; nullopt when there is none.
    std::optional<Message> next();
    bool failed() const { return failed_; }

  private:
    std::string buffer_;
    std::size_t start_ = 0;  // of the next message in buffer_
    bool failed_ = false;
};

// The helper's two commands, as its command line gives them.
struct PrintCommand {
    std::string library;  // libcups as dlopen finds it
    std::string server;   // empty: the system's, as libcups names it
    int port = 0;         // 0: the system's
    Clock::time_point deadline;
    std::string title;
    bool operator==(const PrintCommand&) const = default;
};
struct CancelCommand {
    std::string library;
    std::string server;
    int port = 0;
    Clock::time_point deadline;
    std::string destination;
    int job = 0;
    bool operator==(const CancelCommand&) const = default;
};
using Command = std::variant<PrintCommand, CancelCommand>;

// The helper's arguments for `command`, argv[1] onwards. The deadline is a time of the system's
// monotonic clock, which the helper shares.
std::vector<std::string> CommandLine(const Command& command);
// The command of the helper's arguments `arguments` (argv[1] onwards); nullopt when they name
// none.
std::optional<Command> ParseCommandLine(const std::vector<std::string_view>& arguments);

}  // namespace bw::print_protocol
