#include "print/cups_connection.h"

#include <sys/socket.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "print/cups_library.h"

namespace bw {

namespace {

// How often a wait of libcups on the server asks whether time is left.
constexpr double kPollSeconds = 0.1;
// How often the watchdog cuts again past the deadline: libcups may reconnect within one call.
constexpr std::chrono::milliseconds kRecut{20};

}  // namespace

CupsConnection::CupsConnection(const CupsLibrary& cups, const std::string& host, int port,
                               ServerAddresses addresses, Clock::time_point deadline)
    : cups_(cups), addresses_(std::move(addresses)), deadline_(deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0 || addresses_.list() == nullptr) return;
    try {
        watchdog_ = std::thread(&CupsConnection::watch, this);
    } catch (const std::system_error&) {
        return;  // never connect without a watchdog
    }
    // The addresses are given, so libcups looks up nothing; the connect waits only the time left.
    // A connection that is encrypted from the start is made plain first, so that its handshake
    // runs where the watchdog can cut it.
    const http_encryption_t encryption = cups_.cupsEncryption();
    _http_s* const http = cups_.httpConnect2(
        host.c_str(), port, addresses_.list(), AF_UNSPEC,
        encryption == HTTP_ENCRYPTION_ALWAYS ? HTTP_ENCRYPTION_IF_REQUESTED : encryption, 1,
        static_cast<int>(std::min<long long>(left, 1 << 30)), nullptr);
    if (http == nullptr) return;
    cups_.httpSetTimeout(http, kPollSeconds, &CupsConnection::StillInTime, this);
    {
        const std::lock_guard lock(mutex_);
        http_ = http;
        armed_ = http;
    }
    if (encryption == HTTP_ENCRYPTION_ALWAYS &&
        (cups_.httpEncryption(http_, HTTP_ENCRYPTION_ALWAYS) != 0 || !inTime())) {
        {
            const std::lock_guard lock(mutex_);
            armed_ = nullptr;
        }
        cups_.httpClose(http_);
        http_ = nullptr;
    }
}

CupsConnection::~CupsConnection() {
    {
        const std::lock_guard lock(mutex_);
        armed_ = nullptr;
        closing_ = true;
    }
    wake_.notify_all();
    if (http_ != nullptr) cups_.httpClose(http_);
    if (watchdog_.joinable()) watchdog_.join();
}

int CupsConnection::StillInTime(_http_s*, void* self) {
    return static_cast<const CupsConnection*>(self)->inTime() ? 1 : 0;
}

void CupsConnection::watch() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_until(lock, deadline_, [this] { return closing_; })) return;
    while (!closing_) {
        cut();
        wake_.wait_for(lock, kRecut, [this] { return closing_; });
    }
}

void CupsConnection::cut() {
    if (armed_ == nullptr) return;
    const int fd = cups_.httpGetFd(armed_);
    if (fd < 0) return;
    // libcups closes and reopens its socket when it reconnects; a descriptor that no longer
    // leads to the server is someone else's.
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        !addresses_.contains(reinterpret_cast<const sockaddr*>(&peer), length)) {
        return;
    }
    // Not httpShutdown: that frees the TLS session under the blocked call and shuts reads only.
    ::shutdown(fd, SHUT_RDWR);
}

}  // namespace bw
