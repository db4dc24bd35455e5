#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "print/message_channel.h"

namespace bw {

// One run of the print helper: a fresh program started with exec, whose standard input and
// output are one socket to this, whose standard error is /dev/null, and which inherits no other
// descriptor. Ending it always reaps it; a child still running then is killed first.
class PrintChild {
  public:
    using Clock = print_protocol::Clock;

    // Starts `program` with `arguments` (argv[1] onwards). started() is false when it could not
    // be started (no such program, no resources).
    PrintChild(const std::string& program, const std::vector<std::string>& arguments);
    // Kills and reaps the child if end() has not.
    ~PrintChild();
    PrintChild(const PrintChild&) = delete;
    PrintChild& operator=(const PrintChild&) = delete;

    bool started() const { return pid_ > 0 || reaped_; }

    // Sends `message` by `deadline`; false when the child has not taken it whole by then or has
    // gone.
    bool send(const print_protocol::Message& message, Clock::time_point deadline);
    // The child's next message by `deadline` at most; what it sent before it ended is still
    // there after end(). nullopt when none came in time, or the child sent nothing more.
    std::optional<print_protocol::Message> receive(Clock::time_point deadline);
    // The child sent what is no message; nothing more is received from it.
    bool garbled() const { return channel_ && channel_->garbled(); }
    // Waits for the child to exit until `deadline`, kills it then, and reaps it.
    void end(Clock::time_point deadline);

  private:
    // True once the child has exited and is reaped.
    bool reap(bool wait);
    void kill() const;

    pid_t pid_ = -1;
    int socket_ = -1;
    int pidfd_ = -1;  // -1 where the kernel has none: exits are then polled
    bool reaped_ = false;
    std::optional<MessageChannel> channel_;
};

}  // namespace bw
