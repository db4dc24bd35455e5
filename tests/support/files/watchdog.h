#pragma once

#include <unistd.h>

namespace bw::testing {

// Ends the process with SIGALRM if the scope outlives `seconds`, so that a command that blocks
// fails its test instead of hanging it.
class Watchdog {
  public:
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

}  // namespace bw::testing
