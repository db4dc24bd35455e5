#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Print servers on a loopback TCP port that never let a print command succeed, each run by a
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

// One IPP attribute: its value tag, then its name and its value, each after its length in two
// bytes.
inline void AppendIppAttribute(std::string& ipp, char tag, const std::string& name,
                               const std::string& value) {
    ipp += tag;
    ipp += static_cast<char>(name.size() >> 8);
    ipp += static_cast<char>(name.size() & 0xff);
    ipp += name;
    ipp += static_cast<char>(value.size() >> 8);
    ipp += static_cast<char>(value.size() & 0xff);
    ipp += value;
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
        misbehaving::AppendIppAttribute(ipp, '\x47', "attributes-charset", "utf-8");
        misbehaving::AppendIppAttribute(ipp, '\x48', "attributes-natural-language", "en");
        ipp += '\x04';
        misbehaving::AppendIppAttribute(ipp, '\x42', "printer-name", "PDF");
        misbehaving::AppendIppAttribute(ipp, '\x45', "printer-uri-supported",
                                        "ipp://localhost/printers/PDF");
        misbehaving::AppendIppAttribute(ipp, '\x41', "printer-info", std::string(800, 'x'));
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

namespace misbehaving {

// Follows a client's HTTP/1.1 requests and holds each one back until its IPP operation is known,
// so that not one byte of a Send-Document reaches the server: a part of one would leave the
// server waiting for the rest and then closing the connection, which the client would see.
class SendDocumentSpotter {
  public:
    // Takes the client's next bytes and returns those the server may have now: each request
    // before the first Send-Document, once it is known to be another operation.
    std::string take(const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size && !ended_; ++i) step(data[i]);
        std::string ready;
        ready.swap(ready_);
        return ready;
    }
    // A Send-Document began; nothing of it or after it was returned.
    bool sawSendDocument() const { return sendDocument_; }
    // The Send-Document's last byte came.
    bool sendDocumentEnded() const { return ended_; }

  private:
    enum class Part { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };

    static constexpr unsigned kSendDocument = 0x0006;

    void step(char c) {
        if (!sendDocument_) held_ += c;
        switch (part_) {
            case Part::Head:
                line_ += c;
                if (line_.ends_with("\r\n\r\n")) startBody();
                break;
            case Part::Body:
                bodyByte(c);
                if (--left_ == 0) endRequest();
                break;
            case Part::ChunkSize:
                line_ += c;
                if (line_.ends_with("\r\n")) {
                    left_ = std::strtoul(line_.c_str(), nullptr, 16);
                    line_.clear();
                    part_ = left_ > 0 ? Part::ChunkData : Part::Trailer;
                }
                break;
            case Part::ChunkData:
                bodyByte(c);
                if (--left_ == 0) {
                    part_ = Part::ChunkEnd;
                    left_ = 2;  // the CR LF after the data
                }
                break;
            case Part::ChunkEnd:
                if (--left_ == 0) part_ = Part::ChunkSize;
                break;
            case Part::Trailer:
                line_ += c;
                if (line_ == "\r\n") {
                    endRequest();
                } else if (line_.ends_with("\r\n")) {
                    line_.clear();
                }
                break;
        }
        if (known_) release();
    }

    void startBody() {
        std::string head = line_;
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        line_.clear();
        if (head.find("\r\ntransfer-encoding: chunked\r\n") != std::string::npos) {
            part_ = Part::ChunkSize;
            return;
        }
        const std::size_t length = head.find("\r\ncontent-length:");
        left_ =
            length == std::string::npos ? 0 : std::strtoul(head.c_str() + length + 17, nullptr, 10);
        if (left_ > 0) {
            part_ = Part::Body;
        } else {
            endRequest();
        }
    }

    // The IPP message opens with its version and operation, two bytes each.
    void bodyByte(char c) {
        if (known_ || sendDocument_) return;
        opening_ += c;
        if (opening_.size() < 4) return;
        const unsigned operation =
            static_cast<unsigned char>(opening_[2]) << 8 | static_cast<unsigned char>(opening_[3]);
        if (operation == kSendDocument) {
            sendDocument_ = true;
            held_.clear();
        } else {
            known_ = true;
        }
    }

    void endRequest() {
        if (sendDocument_) {
            ended_ = true;
        } else {
            release();
        }
        part_ = Part::Head;
        line_.clear();
        opening_.clear();
        known_ = false;
    }

    void release() {
        ready_ += held_;
        held_.clear();
    }

    Part part_ = Part::Head;
    std::string held_;        // of the current request, not returned yet
    std::string ready_;       // to be returned
    std::string line_;        // the head so far, or a chunk's size or trailer line
    std::string opening_;     // the body's first bytes, until the operation is known
    unsigned long left_ = 0;  // bytes left of the body or chunk
    bool known_ = false;      // the current request is no Send-Document
    bool sendDocument_ = false;
    bool ended_ = false;
};

}  // namespace misbehaving

// Relays each loopback connection to a CUPS server's local socket, until the client sends
// Send-Document, none of which it passes on: then that connection goes nowhere and gets no
// answer (Stall::ThatConnection; what the client sends is read and dropped), or is closed once
// the whole request has come, without an answer (Stall::HangUp); other connections are still
// relayed. With Stall::Everything every later connection too is accepted and never answered.
class StallingRelay : public misbehaving::ServerThread {
  public:
    enum class Stall { ThatConnection, Everything, HangUp };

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
        int server = -1;  // none once it stalls
        misbehaving::SendDocumentSpotter requests;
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

    // Takes what the client sent; false when the pair is done.
    bool fromClient(Pair& pair, const char* data, std::size_t size) {
        if (pair.stalled && stall_ != Stall::HangUp) return true;
        const std::string ready = pair.requests.take(data, size);
        if (!ready.empty() && !misbehaving::SendAll(pair.server, ready.data(), ready.size())) {
            return false;
        }
        if (pair.requests.sawSendDocument() && !pair.stalled) {
            // Nothing the server does from now on can reach the client.
            ::close(pair.server);
            pair.server = -1;
            pair.stalled = true;
            ++stalled_;
        }
        return !(stall_ == Stall::HangUp && pair.requests.sendDocumentEnded());
    }

    void run() override {
        std::vector<Pair> pairs;
        for (;;) {
            std::vector<pollfd> polls{stopPoll(), pollfd{listener(), POLLIN, 0}};
            for (const Pair& pair : pairs) {
                polls.push_back(pollfd{pair.client, POLLIN, 0});
                polls.push_back(pollfd{pair.server, POLLIN, 0});  // ignored when -1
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
                    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR) ||
                        (got > 0 && !fromClient(pair, buffer, static_cast<std::size_t>(got)))) {
                        Close(pair);
                        continue;
                    }
                }
                if (pair.server >= 0 &&
                    (polls[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    const ssize_t got = ::recv(pair.server, buffer, sizeof(buffer), MSG_DONTWAIT);
                    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR) ||
                        (got > 0 && !misbehaving::SendAll(pair.client, buffer,
                                                          static_cast<std::size_t>(got)))) {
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

namespace misbehaving {

// An IPP message: version 2.0, `status` (or operation), `requestId`, the operation attributes,
// and the printer "PDF" when `printer` is true.
inline std::string IppMessage(unsigned status, unsigned requestId, bool printer) {
    std::string ipp("\x02\x00", 2);
    ipp += static_cast<char>(status >> 8);
    ipp += static_cast<char>(status & 0xff);
    for (int shift = 24; shift >= 0; shift -= 8) {
        ipp += static_cast<char>((requestId >> shift) & 0xff);
    }
    ipp += '\x01';
    AppendIppAttribute(ipp, '\x47', "attributes-charset", "utf-8");
    AppendIppAttribute(ipp, '\x48', "attributes-natural-language", "en");
    if (printer) {
        ipp += '\x04';
        AppendIppAttribute(ipp, '\x42', "printer-name", "PDF");
        AppendIppAttribute(ipp, '\x45', "printer-uri-supported", "ipp://localhost/printers/PDF");
        // What libcups asks the printer itself for on a server that is not the system's.
        AppendIppAttribute(ipp, '\x45', "device-uri", "ipp://localhost/printers/PDF");
    }
    ipp += '\x03';
    return ipp;
}

inline std::string HttpAnswer(const std::string& ipp, bool close) {
    return std::string("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n") +
           (close ? "Connection: close\r\n" : "") +
           "Content-Length: " + std::to_string(ipp.size()) + "\r\n\r\n" + ipp;
}

// Splits what a client sends into HTTP requests with a Content-Length, as libcups sends every
// request but a document; gives each one's IPP operation and request id once it is whole.
class RequestReader {
  public:
    struct Request {
        unsigned operation = 0;
        unsigned requestId = 0;
        bool expectsContinue = false;  // asked for "100 Continue" before its body
    };

    void take(const char* data, std::size_t size) { buffer_.append(data, size); }

    // A request whose head has come and that asked to be told to go on, once.
    bool wantsContinue() {
        const std::size_t end = buffer_.find("\r\n\r\n");
        if (end == std::string::npos || continued_) return false;
        if (Lower(buffer_.substr(0, end)).find("\r\nexpect: 100-continue") == std::string::npos) {
            return false;
        }
        continued_ = true;
        return true;
    }

    // The next whole request; false while there is none.
    bool next(Request* request) {
        const std::size_t end = buffer_.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        const std::string head = Lower(buffer_.substr(0, end + 2));
        const std::size_t at = head.find("\r\ncontent-length:");
        const std::size_t length =
            at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 17, nullptr, 10);
        const std::size_t body = end + 4;
        if (buffer_.size() < body + length || length < 8) return false;
        const auto byte = [&](std::size_t i) {
            return static_cast<unsigned>(static_cast<unsigned char>(buffer_[body + i]));
        };
        request->operation = byte(2) << 8 | byte(3);
        request->requestId = byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
        buffer_.erase(0, body + length);
        continued_ = false;
        return true;
    }

  private:
    static std::string Lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    std::string buffer_;
    bool continued_ = false;
};

constexpr unsigned kGetPrinterAttributes = 0x000b;
constexpr unsigned kCupsGetDefault = 0x4001;

// A server that answers whole IPP requests as answer() says, each client in turn.
class AnsweringServer : public ServerThread {
  public:
    // Requests answered so far, and of them Get-Printer-Attributes; connections accepted.
    int requests() const { return requests_; }
    int printerAttributeRequests() const { return printerAttributes_; }
    int accepted() const { return accepted_; }

  protected:
    // The whole HTTP answer to `request`; the connection is closed after it when `close` is set.
    virtual std::string answer(const RequestReader::Request& request, bool* close) = 0;

  private:
    struct Client {
        int fd = -1;
        RequestReader reader;
    };

    // Answers what `client` sent; false when its connection is done.
    bool serve(Client& client) {
        char buffer[16384];
        const ssize_t got = ::recv(client.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        if (got <= 0) return false;
        client.reader.take(buffer, static_cast<std::size_t>(got));
        if (client.reader.wantsContinue()) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            if (!SendAll(client.fd, kContinue, sizeof(kContinue) - 1)) return false;
        }
        RequestReader::Request request;
        while (client.reader.next(&request)) {
            ++requests_;
            if (request.operation == kGetPrinterAttributes) ++printerAttributes_;
            bool close = false;
            const std::string reply = answer(request, &close);
            if (!SendAll(client.fd, reply.data(), reply.size())) return false;
            if (close) {
                ::close(client.fd);
                client.fd = -1;
                return true;
            }
        }
        return true;
    }

    void run() override {
        std::vector<Client> clients;
        for (;;) {
            // A listener that takes no more connections is left out: its queue stays full.
            std::vector<pollfd> polls{stopPoll(), pollfd{accepting_ ? listener() : -1, POLLIN, 0}};
            for (const Client& client : clients) polls.push_back(pollfd{client.fd, POLLIN, 0});
            ::poll(polls.data(), polls.size(), -1);
            if (stopRequested(polls[0])) break;
            const std::size_t polled = clients.size();
            if ((polls[1].revents & POLLIN) != 0) {
                const int fd = ::accept4(listener(), nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    clients.push_back(Client{fd, {}});
                    ++accepted_;
                }
            }
            for (std::size_t i = 0; i < polled; ++i) {
                if ((polls[2 + i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                if (!serve(clients[i]) && clients[i].fd >= 0) {
                    ::close(clients[i].fd);
                    clients[i].fd = -1;
                }
            }
            std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
        }
        for (const Client& client : clients) ::close(client.fd);
    }

    std::atomic<int> requests_{0};
    std::atomic<int> printerAttributes_{0};
    std::atomic<int> accepted_{0};

  protected:
    bool accepting_ = true;  // of the server's thread
};

}  // namespace misbehaving

// Names the printer "PDF" as the default destination, and answers every Get-Printer-Attributes
// with server-error-busy (0x0507), which libcups answers with a pause and another try.
class BusyServer : public misbehaving::AnsweringServer {
  public:
    BusyServer() { start(); }
    ~BusyServer() override { stop(); }

  private:
    std::string answer(const misbehaving::RequestReader::Request& request, bool*) override {
        constexpr unsigned kServerErrorBusy = 0x0507;
        if (request.operation == misbehaving::kCupsGetDefault) {
            return misbehaving::HttpAnswer(misbehaving::IppMessage(0, request.requestId, true),
                                           false);
        }
        return misbehaving::HttpAnswer(
            misbehaving::IppMessage(kServerErrorBusy, request.requestId, false), false);
    }
};

// Answers the first request (naming the printer "PDF" as the default destination) with
// "Connection: close", and from then on takes no new connection: its queue of connections is
// full, so a client's connect waits for an answer that never comes, as it does for a server
// whose packets are dropped.
class ClosingServer : public misbehaving::AnsweringServer {
  public:
    ClosingServer() { start(); }
    ~ClosingServer() override {
        stop();
        if (filler_ >= 0) ::close(filler_);
    }

  private:
    std::string answer(const misbehaving::RequestReader::Request& request, bool* close) override {
        *close = true;
        // The queue is full before the client can have the answer and connect again.
        stopTakingConnections();
        return misbehaving::HttpAnswer(misbehaving::IppMessage(0, request.requestId, true), true);
    }

    void stopTakingConnections() {
        if (!accepting_) return;
        accepting_ = false;
        // A queue of one, filled by a connection of the server's own: Linux then drops the
        // next client's SYN.
        ::listen(listener(), 0);
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        ::getsockname(listener(), reinterpret_cast<sockaddr*>(&address), &length);
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(filler_, reinterpret_cast<const sockaddr*>(&address), length);
    }

    int filler_ = -1;
};
