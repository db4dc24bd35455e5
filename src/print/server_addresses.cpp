/*
 * Turns a server name, numeric address or socket path into a list of socket addresses, and tells
 * whether a peer is among them. A name goes to glibc's asynchronous resolver as one heap-allocated
 * request, and the caller waits until it is done or the deadline has passed. A request still
 * running then moves to a mutex-guarded list shared by all lookups, for a later one to free. The
 * addresses are kept as CUPS list nodes, linked only when the list is asked for.
 */
#include "print/server_addresses.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace bw {

namespace {

// One request to glibc's asynchronous resolver. Its helper thread writes into it until the
// request is done, so one still running at the deadline is kept here, never freed under it.
struct PendingLookup {
    std::string host;
    std::string service;
    addrinfo hints{};
    gaicb request{};

    // The request points into this object's own strings and hints, so the object is never copied
    // and must keep its address until the resolver is done. SOCK_STREAM keeps an address from
    // being listed once per socket type.
    PendingLookup(std::string name, int port) : host(std::move(name)) {
        service = std::to_string(port);
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        request.ar_name = host.c_str();
        request.ar_service = service.c_str();
        request.ar_request = &hints;
    }
    ~PendingLookup() {
        if (request.ar_result != nullptr) ::freeaddrinfo(request.ar_result);
    }
    PendingLookup(const PendingLookup&) = delete;
    PendingLookup& operator=(const PendingLookup&) = delete;

    bool done() { return ::gai_error(&request) != EAI_INPROGRESS; }
};

// Lookups given up at a deadline; freed by a later lookup once the resolver is done with them.
std::mutex abandonedMutex;
std::vector<std::unique_ptr<PendingLookup>> abandoned;

// Takes ownership, so the request outlives the LookUp that made it. The vector holds pointers, so
// growing or erasing moves no request the resolver may still write into.
void Abandon(std::unique_ptr<PendingLookup> lookup) {
    const std::lock_guard lock(abandonedMutex);
    std::erase_if(abandoned, [](const auto& old) { return old->done(); });
    abandoned.push_back(std::move(lookup));
}

void ReapAbandoned() {
    const std::lock_guard lock(abandonedMutex);
    std::erase_if(abandoned, [](const auto& old) { return old->done(); });
}

// A deadline already past gives zero, not a negative time. With 2.5 seconds left the result is 2 s
// and 500,000,000 ns.
timespec TimeLeft(ServerAddresses::Clock::time_point deadline) {
    const auto left = std::max(deadline - ServerAddresses::Clock::now(),
                               ServerAddresses::Clock::duration::zero());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

ServerAddresses ServerAddresses::LookUp(const std::string& server, int port,
                                        Clock::time_point deadline) {
    ServerAddresses found;
    if (server.empty()) return found;
    if (server.front() == '/') {
        sockaddr_un local{};
        local.sun_family = AF_UNIX;
        // The terminating NUL comes from the zeroed struct, so a path of sizeof(sun_path) bytes or
        // more is refused and the result stays NotFound.
        if (server.size() >= sizeof(local.sun_path)) return found;
        std::memcpy(local.sun_path, server.data(), server.size());
        found.add(reinterpret_cast<const sockaddr*>(&local), sizeof(local));
        found.lookup_ = Lookup::Found;
        return found;
    }
    if (Clock::now() >= deadline) {
        found.lookup_ = Lookup::OutOfTime;
        return found;
    }

    ReapAbandoned();
    auto lookup = std::make_unique<PendingLookup>(server, port);
    gaicb* requests[] = {&lookup->request};
    if (::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0) return found;
    for (;;) {
        // Asked before the clock, so a finished answer counts even with no time left. When
        // gai_suspend returns early, as for a signal, the loop works out the remaining time
        // afresh.
        if (lookup->done()) break;
        const timespec left = TimeLeft(deadline);
        if (left.tv_sec == 0 && left.tv_nsec == 0) break;
        const int waited = ::gai_suspend(requests, 1, &left);
        if (waited == EAI_AGAIN) break;  // the time is up
    }
    if (!lookup->done()) {
        // A request the resolver has not started yet is withdrawn; a running one is left to it.
        if (::gai_cancel(&lookup->request) == EAI_NOTCANCELED) Abandon(std::move(lookup));
        found.lookup_ = Lookup::OutOfTime;
        return found;
    }
    if (::gai_error(&lookup->request) == 0) {
        for (const addrinfo* info = lookup->request.ar_result; info != nullptr;
             info = info->ai_next) {
            if (info->ai_family == AF_INET || info->ai_family == AF_INET6) {
                found.add(info->ai_addr, info->ai_addrlen);
            }
        }
    }
    found.lookup_ = found.nodes_.empty() ? Lookup::NotFound : Lookup::Found;
    return found;
}

void ServerAddresses::add(const sockaddr* address, socklen_t length) {
    http_addrlist_t node{};
    std::memcpy(&node.addr, address, std::min<std::size_t>(length, sizeof(node.addr)));
    nodes_.push_back(node);
}

http_addrlist_t* ServerAddresses::list() {
    if (nodes_.empty()) return nullptr;
    // Linked afresh on each call, because growing the vector or copying the object puts the nodes
    // at new addresses. The list belongs to this object and holds only while nodes_ is unchanged.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        nodes_[i].next = i + 1 < nodes_.size() ? &nodes_[i + 1] : nullptr;
    }
    return nodes_.data();
}

bool ServerAddresses::contains(const sockaddr* peer, socklen_t length) const {
    return std::any_of(nodes_.begin(), nodes_.end(), [&](const http_addrlist_t& node) {
        const http_addr_t& address = node.addr;
        // The family may be read only when the length covers it; each case then checks the length
        // its own fields need.
        if (length < static_cast<socklen_t>(sizeof(sa_family_t)) ||
            address.addr.sa_family != peer->sa_family) {
            return false;
        }
        switch (peer->sa_family) {
            case AF_INET: {
                const auto* in = reinterpret_cast<const sockaddr_in*>(peer);
                return length >= static_cast<socklen_t>(sizeof(sockaddr_in)) &&
                       in->sin_port == address.ipv4.sin_port &&
                       in->sin_addr.s_addr == address.ipv4.sin_addr.s_addr;
            }
            case AF_INET6: {
                const auto* in6 = reinterpret_cast<const sockaddr_in6*>(peer);
                return length >= static_cast<socklen_t>(sizeof(sockaddr_in6)) &&
                       in6->sin6_port == address.ipv6.sin6_port &&
                       std::memcmp(&in6->sin6_addr, &address.ipv6.sin6_addr, sizeof(in6_addr)) == 0;
            }
            case AF_UNIX: {
                const auto* un = reinterpret_cast<const sockaddr_un*>(peer);
                const auto offset = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path));
                if (length <= offset) return false;
                const std::size_t size = std::min<std::size_t>(
                    static_cast<std::size_t>(length - offset), sizeof(un->sun_path));
                // A peer path may fill its bytes without a NUL, so both lengths are bounded.
                // Without the length test, /run/a given as 6 bytes would match /run/ab on its
                // first 6.
                return ::strnlen(un->sun_path, size) ==
                           ::strnlen(address.un.sun_path, sizeof(address.un.sun_path)) &&
                       std::strncmp(un->sun_path, address.un.sun_path, size) == 0;
            }
            default:
                return false;
        }
    });
}

}  // namespace bw
