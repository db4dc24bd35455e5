/*
 * Moves whole protocol messages over a pair of descriptors, with poll bounding each wait by the
 * caller's deadline. Sending encodes a message and writes its bytes in as many pieces as the
 * descriptor takes. Receiving reads chunks into the decoder and hands out one message per call.
 * Bytes beyond that message stay in the decoder, so a stream needs the same channel for its whole
 * life.
 */
#include "print/message_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

namespace bw {

namespace {

// Milliseconds to `deadline` for poll, rounded up so that a wait never ends just short of it.
int PollTimeout(MessageChannel::Clock::time_point deadline) {
    const auto left = deadline - MessageChannel::Clock::now();
    if (left <= MessageChannel::Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

bool IsSocket(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// One write that never blocks and never raises SIGPIPE: send on a socket, else write on a
// descriptor that must then be non-blocking already.
ssize_t WriteSome(int fd, bool socket, const char* data, std::size_t size) {
    if (socket) return ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    return ::write(fd, data, size);
}

}  // namespace

bool MessageChannel::send(const print_protocol::Message& message, Clock::time_point deadline) {
    const std::string bytes = print_protocol::Encode(message);
    return sendBytes(bytes.data(), bytes.size(), deadline);
}

bool MessageChannel::sendBytes(const char* data, std::size_t size, Clock::time_point deadline) {
    const bool socket = IsSocket(out_);
    // Writing is tried before waiting, so what the descriptor takes at once goes out even when the
    // deadline has passed.
    while (size > 0) {
        const ssize_t written = WriteSome(out_, socket, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        // Only a full buffer leads on to the wait below; another error, such as EPIPE from a
        // closed peer, ends the send.
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        pollfd poll{out_, POLLOUT, 0};
        const int ready = ::poll(&poll, 1, PollTimeout(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (poll.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    }
    return true;
}

std::optional<print_protocol::Message> MessageChannel::receive(Clock::time_point deadline) {
    for (;;) {
        // Messages left over from an earlier read come first, so they are still returned once the
        // stream has ended.
        if (auto message = decoder_.next()) return message;
        if (ended_ || decoder_.failed()) return std::nullopt;
        pollfd poll{in_, POLLIN, 0};
        const int ready = ::poll(&poll, 1, PollTimeout(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buffer[16384];
        const ssize_t got = ::read(in_, buffer, sizeof(buffer));
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) {
            // End of stream and a hard read error are remembered alike, so later calls return
            // without polling again.
            ended_ = true;
            continue;
        }
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

}  // namespace bw
