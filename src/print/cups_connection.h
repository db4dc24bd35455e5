#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "print/server_addresses.h"

struct _http_s;

namespace bw {

class CupsLibrary;

// One connection to a print server that nothing keeps open past its deadline, however steadily
// the server keeps sending. The thread that makes it makes every call on it; a watchdog thread
// of its own shuts the socket down both ways once the deadline has passed, which ends whatever
// libcups is blocked in there, and does so again for a connection libcups reopens meanwhile.
class CupsConnection {
  public:
    using Clock = std::chrono::steady_clock;

    // Connects through `cups` to `host` (as the request headers name it) at one of `addresses`
    // by `deadline`. `cups` must outlive this.
    CupsConnection(const CupsLibrary& cups, const std::string& host, int port,
                   ServerAddresses addresses, Clock::time_point deadline);
    // Disarms the watchdog before the connection is closed, so that it never shuts a socket
    // that was closed and whose descriptor was reused.
    ~CupsConnection();
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;

    // The connection; nullptr when none could be made in time or it could not be watched.
    _http_s* http() const { return http_; }
    // False when the connection was never tried because nothing could watch it.
    bool watched() const { return watchdog_.joinable(); }
    bool inTime() const { return Clock::now() < deadline_; }

  private:
    static int StillInTime(_http_s* http, void* self);
    void watch();
    // Shuts the watched connection's socket down, if it still leads to the server.
    void cut();

    const CupsLibrary& cups_;
    ServerAddresses addresses_;
    Clock::time_point deadline_;
    _http_s* http_ = nullptr;

    std::mutex mutex_;
    std::condition_variable wake_;
    _http_s* armed_ = nullptr;  // the connection the watchdog may cut; under mutex_
    bool closing_ = false;      // under mutex_
    std::thread watchdog_;
};

}  // namespace bw
