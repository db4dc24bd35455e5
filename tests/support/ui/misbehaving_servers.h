#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Print servers on a loopback TCP port that never let a command finish in time, each run by a
// thread of its own until it is destroyed.

namespace misbehaving {

inline int ListenOnLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

inline bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// The thread, the listening socket and the pipe that stops both.
class ServerThread {
  public:
    ServerThread() {
        listener_ = ListenOnLoopback(&port_);
        if (::pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
    }
    virtual ~ServerThread() { stop(); }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    bool isListening() const { return listener_ >= 0 && stop_[0] >= 0; }
    int port() const { return port_; }

  protected:
    // Derived constructors call this once they are complete.
    void start() {
        if (isListening()) thread_ = std::thread([this] { run(); });
    }
    // Derived destructors call this before their members go.
    void stop() {
        if (thread_.joinable()) {
            const char byte = 0;
            (void)!::write(stop_[1], &byte, 1);
            thread_.join();
        }
        for (int* fd : {&listener_, &stop_[0], &stop_[1]}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }
    int listener() const { return listener_; }
    bool stopRequested(const pollfd& stop) const { return (stop.revents & POLLIN) != 0; }
    pollfd stopPoll() const { return pollfd{stop_[0], POLLIN, 0}; }

  private:
    virtual void run() = 0;

    int listener_ = -1;
    int port_ = 0;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace misbehaving

// Answers each request it gets slowly enough that no answer is ever complete in time, but
// never pauses long enough for a wait on it to time out: every 50 ms it sends one more line
// of HTTP header (HeaderLines, for ever), one more byte of a complete answer (AnswerBytes;
// about 50 s for the whole) or one more byte of the first record of a TLS handshake
// (TlsRecord; 16 KiB).
class TricklingServer : public misbehaving::ServerThread {
  public:
    enum class Trickle { HeaderLines, AnswerBytes, TlsRecord };

    explicit TricklingServer(Trickle trickle) : trickle_(trickle) { start(); }
    ~TricklingServer() override { stop(); }

    // Connections accepted so far, and those of them the client has not closed yet.
    int accepted() const { return accepted_; }
    int open() const { return open_; }

  private:
    struct Client {
        int fd = -1;
        bool asked = false;  // the client sent something
        std::size_t sent = 0;
    };

    static std::string Answer() {
        // An IPP answer to CUPS-Get-Default naming the printer "PDF".
        std::string ipp("\x02\x00\x00\x00\x00\x00\x00\x01\x01", 9);
        const auto attribute = [&ipp](char tag, const std::string& name, const std::string& value) {
            ipp += tag;
            ipp += static_cast<char>(name.size() >> 8);
            ipp += static_cast<char>(name.size() & 0xff);
            ipp += name;
            ipp += static_cast<char>(value.size() >> 8);
            ipp += static_cast<char>(value.size() & 0xff);
            ipp += value;
        };
        attribute('\x47', "attributes-charset", "utf-8");
        attribute('\x48', "attributes-natural-language", "en");
        ipp += '\x04';
        attribute('\x42', "printer-name", "PDF");
        attribute('\x45', "printer-uri-supported", "ipp://localhost/printers/PDF");
        attribute('\x41', "printer-info", std::string(800, 'x'));
        ipp += '\x03';
        return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
               std::to_string(ipp.size()) + "\r\n\r\n" + ipp;
    }

    // The next piece for `client`, empty when it has had everything.
    std::string nextPiece(const Client& client) const {
        if (trickle_ == Trickle::HeaderLines) {
            if (client.sent == 0) return "HTTP/1.1 200 OK\r\n";
            return "X-Still-Working-" + std::to_string(client.sent) + ": yes\r\n";
        }
        if (client.sent >= answer_.size()) return {};
        return answer_.substr(client.sent, 1);
    }

    void run() override {
        using Clock = std::chrono::steady_clock;
        std::vector<Client> clients;
        auto nextTick = Clock::now();
        for (;;) {
            std::vector<pollfd> polls{stopPoll(), pollfd{listener(), POLLIN, 0}};
            for (const Client& client : clients) polls.push_back(pollfd{client.fd, POLLIN, 0});
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
            ::poll(polls.data(), polls.size(), static_cast<int>(std::max<long>(0, wait.count())));
            if (stopRequested(polls[0])) break;
            const std::size_t polled = clients.size();
            if ((polls[1].revents & POLLIN) != 0) {
                const int fd = ::accept4(listener(), nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    clients.push_back(Client{fd, false, 0});
                    ++accepted_;
                    ++open_;
                }
            }
            for (std::size_t i = 0; i < polled; ++i) {
                if ((polls[2 + i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                char buffer[4096];
                const ssize_t got = ::recv(clients[i].fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (got > 0) {
                    clients[i].asked = true;
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    ::close(clients[i].fd);
                    clients[i].fd = -1;
                    --open_;
                }
            }
            std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
            if (Clock::now() < nextTick) continue;
            nextTick += std::chrono::milliseconds(50);
            for (Client& client : clients) {
                if (!client.asked) continue;
                const std::string piece = nextPiece(client);
                if (!piece.empty() && misbehaving::SendAll(client.fd, piece.data(), piece.size())) {
                    client.sent += trickle_ == Trickle::HeaderLines ? 1 : piece.size();
                }
            }
        }
        for (const Client& client : clients) ::close(client.fd);
    }

    const Trickle trickle_;
    const std::string answer_ =
        trickle_ == Trickle::TlsRecord
            ? std::string("\x16\x03\x03\x40\x00", 5) + std::string(16384, 'x')
            : Answer();
    std::atomic<int> accepted_{0};
    std::atomic<int> open_{0};
};

// Relays each loopback connection to a CUPS server's local socket, until the client sends
// Send-Document: from then on that connection goes nowhere and gets no answer (what the client
// sends is read and dropped), while other connections are still relayed; with Stall::Everything
// every later connection too is accepted and never answered.
class StallingRelay : public misbehaving::ServerThread {
  public:
    enum class Stall { ThatConnection, Everything };

    explicit StallingRelay(std::string upstreamPath, Stall stall = Stall::ThatConnection)
        : upstream_(std::move(upstreamPath)), stall_(stall) {
        start();
    }
    ~StallingRelay() override { stop(); }

    // Connections that stopped at Send-Document so far.
    int stalled() const { return stalled_; }

  private:
    struct Pair {
        int client = -1;
        int server = -1;
        std::string sent;  // what the client sent, until it stalls
        bool stalled = false;
    };

    int connectUpstream() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (upstream_.size() >= sizeof(address.sun_path)) return -1;
        std::memcpy(address.sun_path, upstream_.data(), upstream_.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static void Close(Pair& pair) {
        ::close(pair.client);
        if (pair.server >= 0) ::close(pair.server);
        pair.client = pair.server = -1;
    }

    void run() override {
        // Send-Document is the one request that carries "last-document".
        static const std::string kSendDocument("\x22\x00\x0dlast-document", 16);
        std::vector<Pair> pairs;
        for (;;) {
            std::vector<pollfd> polls{stopPoll(), pollfd{listener(), POLLIN, 0}};
            for (const Pair& pair : pairs) {
                polls.push_back(pollfd{pair.client, POLLIN, 0});
                polls.push_back(pollfd{pair.server, POLLIN, 0});
            }
            ::poll(polls.data(), polls.size(), -1);
            if (stopRequested(polls[0])) break;
            const std::size_t polled = pairs.size();
            if ((polls[1].revents & POLLIN) != 0) {
                const int fd = ::accept4(listener(), nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    const bool stalled = stall_ == Stall::Everything && stalled_ > 0;
                    const int server = stalled ? -1 : connectUpstream();
                    if (stalled || server >= 0) {
                        pairs.push_back(Pair{fd, server, {}, stalled});
                    } else {
                        ::close(fd);
                    }
                }
            }
            for (std::size_t i = 0; i < polled; ++i) {
                Pair& pair = pairs[i];
                char buffer[16384];
                if ((polls[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    const ssize_t got = ::recv(pair.client, buffer, sizeof(buffer), MSG_DONTWAIT);
                    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                        Close(pair);
                        continue;
                    }
                    if (got > 0 && !pair.stalled) {
                        pair.sent.append(buffer, static_cast<std::size_t>(got));
                        if (pair.sent.find(kSendDocument) != std::string::npos) {
                            pair.stalled = true;
                            ++stalled_;
                        } else if (!misbehaving::SendAll(pair.server, buffer,
                                                         static_cast<std::size_t>(got))) {
                            Close(pair);
                            continue;
                        }
                    }
                }
                if ((polls[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    const ssize_t got = ::recv(pair.server, buffer, sizeof(buffer), MSG_DONTWAIT);
                    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                        Close(pair);
                        continue;
                    }
                    if (got > 0 && !pair.stalled &&
                        !misbehaving::SendAll(pair.client, buffer, static_cast<std::size_t>(got))) {
                        Close(pair);
                    }
                }
            }
            std::erase_if(pairs, [](const Pair& pair) { return pair.client < 0; });
        }
        for (Pair& pair : pairs) Close(pair);
    }

    const std::string upstream_;
    const Stall stall_;
    std::atomic<int> stalled_{0};
};
