#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "print/print_result.h"

struct cups_dest_s;
struct _cups_dinfo_s;  // NOLINT(bugprone-reserved-identifier): libcups names it so

namespace bw {

class CupsConnection;
class CupsLibrary;
class ServerAddresses;

// The default destination of one CUPS server, reached through one connection of its own that
// every request shares under one deadline. Nothing here waits past the deadline, whatever the
// server sends or its name server does: the server's name is looked up in the time left, the
// connection is cut at the deadline, the pending step fails and no later step is tried.
class CupsDefaultDestination {
  public:
    using Clock = std::chrono::steady_clock;

    using Media = PrintMedia;

    // What a submission tells as it happens: the job's id and destination as soon as the server
    // names them, and its cancel once the server has answered it in time.
    struct JobEvents {
        std::function<void(int job, const std::string& destination)> created;
        std::function<void()> cancelled;
    };

    // Connects through `cups` to `server` (a host name, a numeric address, or a local socket path
    // beginning with '/') at `port` and finds the default destination, as the user's settings or
    // else the server name it. status() tells the outcome. `cups` must outlive this.
    CupsDefaultDestination(const CupsLibrary& cups, const std::string& server, int port,
                           Clock::time_point deadline);
    ~CupsDefaultDestination();
    CupsDefaultDestination(const CupsDefaultDestination&) = delete;
    CupsDefaultDestination& operator=(const CupsDefaultDestination&) = delete;

    // Ok while jobs can be sent; NoPrinter when no service answered the connection or it
    // names no default destination; JobFailed when the destination refuses jobs, a step failed
    // or the deadline passed.
    PrintResult status() const { return status_; }

    // The destination's default media; empty when it names none (a raw queue) or status() is
    // not Ok.
    std::optional<Media> defaultMedia() const;

    // Sends `pdf` as the only document of a new job titled `title`. Ok when the server's
    // answer accepting the whole document came by the deadline; otherwise JobFailed (a server
    // that ends the connection without one included), and a job that was created is cancelled:
    // on the command's connection while time remains, else over a short connection of its own
    // that ends at most 1 s after the deadline. Sends nothing unless status() is Ok; one
    // job at most. `events` hears of the job as it goes.
    PrintResult submitPdf(const std::string& title, std::string_view pdf,
                          const JobEvents& events = {});

  private:
    bool inTime() const { return Clock::now() < deadline_; }
    // The result of a failed step: past the deadline it is always JobFailed.
    PrintResult failure(PrintResult beforeDeadline) const;
    // The destination's resource on the server; empty when its URI names none.
    std::string postResource() const;
    // True when the server answered the cancel in time.
    bool cancel(int job);

    const CupsLibrary& cups_;
    std::string server_;
    int port_ = 0;
    Clock::time_point deadline_;
    std::unique_ptr<ServerAddresses> addresses_;  // the cancel reuses them
    std::unique_ptr<CupsConnection> connection_;
    cups_dest_s* dest_ = nullptr;
    _cups_dinfo_s* info_ = nullptr;
    PrintResult status_ = PrintResult::NoPrinter;
};

// Cancels `job` on `destination` of `server` at `port` over a connection of its own, all by
// `deadline`, the server's name looked up in that time. True when the server answered in time,
// whatever it said.
bool CancelJobOnItsOwnConnection(const CupsLibrary& cups, const std::string& server, int port,
                                 const std::string& destination, int job,
                                 std::chrono::steady_clock::time_point deadline);

}  // namespace bw
