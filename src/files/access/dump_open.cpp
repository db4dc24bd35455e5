#include "files/access/dump_open.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/codecs/dump_walk.h"

namespace bw {

const StandardInput::Copy& StandardInput::copy() {
    if (!copy_) {
        copy_.emplace();
        readOn();
    }
    return *copy_;
}

void StandardInput::allow(std::size_t limit) {
    if (limit <= limit_) return;
    // A copy that stopped at the old limit goes on from there; a shorter one held everything.
    const bool stoppedAtLimit = copy_ && copy_->systemError == 0 && copy_->bytes.size() > limit_;
    limit_ = limit;
    if (stoppedAtLimit) readOn();
}

// Reads on to the limit and one byte more, in steps, so that memory grows only with the input.
void StandardInput::readOn() {
    Copy& copy = *copy_;
    const std::size_t want = limit_ + 1;
    constexpr std::size_t kStep = std::size_t{64} * 1024;
    std::size_t got = copy.bytes.size();
    while (got < want) {
        copy.bytes.resize(std::min(want, got + kStep));
        const ssize_t n = ::read(fd_, copy.bytes.data() + got, copy.bytes.size() - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor left non-blocking by whoever started us: wait for the bytes.
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        copy.systemError = errno;
        break;
    }
    copy.bytes.resize(got);
    copy.bytes.shrink_to_fit();
}

}  // namespace bw
