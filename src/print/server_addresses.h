#pragma once

#include <cups/http.h>

#include <chrono>
#include <string>
#include <vector>

namespace bw {

// The socket addresses of one print server, in the form httpConnect2 takes them.
class ServerAddresses {
  public:
    using Clock = std::chrono::steady_clock;

    enum class Lookup {
        Found,      // at least one address
        NotFound,   // no such host, or no address to connect to
        OutOfTime,  // the name server had not answered by the deadline
    };

    // The addresses of `server` (a host name, a numeric address, or a local socket path
    // beginning with '/') at `port`. A name is looked up by the time `deadline` at the latest: a
    // lookup still pending then is abandoned, and the command never waits for it.
    static ServerAddresses LookUp(const std::string& server, int port, Clock::time_point deadline);

    Lookup lookup() const { return lookup_; }
    // The list for httpConnect2, which copies it; nullptr when there is no address.
    http_addrlist_t* list();
    // True when `peer` is one of the addresses.
    bool contains(const sockaddr* peer, socklen_t length) const;

  private:
    void add(const sockaddr* address, socklen_t length);

    Lookup lookup_ = Lookup::NotFound;
    std::vector<http_addrlist_t> nodes_;
};

}  // namespace bw
