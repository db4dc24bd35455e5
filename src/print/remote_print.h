#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "print/print_child.h"
#include "print/print_result.h"

namespace bw {

// Where and how a print helper prints.
struct PrintTarget {
    std::string helper;   // the helper program's path
    std::string library;  // libcups as dlopen finds it, in the helper
    std::string server;   // empty: the system's, as the helper's libcups names it
    int port = 0;         // 0: the system's
    std::string title;    // of the job and its document
};

// The default destination of a print server, reached by a print helper that makes every call
// into libcups, so that none of them can hold this process: a helper that has not answered by
// the deadline is killed there. The result is the helper's answer, or JobFailed when there is
// none in time. A job the helper named and did not settle is cancelled by a second helper, which
// is killed 1 s after the deadline.
class RemotePrint {
  public:
    using Clock = print_protocol::Clock;

    // Starts the helper and waits for its first answer; status() tells it. NoPrinter when the
    // helper cannot be started.
    RemotePrint(const PrintTarget& target, Clock::time_point deadline);
    // Ends a helper still running; cancels a job left unsettled.
    ~RemotePrint();
    RemotePrint(const RemotePrint&) = delete;
    RemotePrint& operator=(const RemotePrint&) = delete;

    // Ok while the destination takes jobs; else why not, as for CupsDefaultDestination.
    PrintResult status() const { return status_; }
    // The destination's default media; empty when it names none or status() is not Ok.
    std::optional<PrintMedia> defaultMedia() const { return media_; }

    // Hands `pdf` to the helper as the document of one new job. Ok when the helper answered Ok
    // by the deadline; otherwise JobFailed. One job at most; nothing unless status() is Ok.
    PrintResult submitPdf(std::string_view pdf);

  private:
    // Takes the helper's answers until its result or the deadline, then ends it.
    void finish();
    void take(const print_protocol::Message& message);
    void cancelUnsettledJob();

    PrintTarget target_;
    Clock::time_point deadline_;
    std::unique_ptr<PrintChild> child_;
    PrintResult status_ = PrintResult::NoPrinter;
    std::optional<PrintMedia> media_;
    std::optional<print_protocol::Result> result_;
    std::optional<print_protocol::Job> job_;
    bool settled_ = false;  // the job was accepted or cancelled
    bool finished_ = false;
};

}  // namespace bw
