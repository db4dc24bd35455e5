#include "files/access/dump_open.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "files/codecs/dump_walk.h"

namespace bw {

const StandardInput::Copy& StandardInput::copy() {
    if (copy_) return *copy_;
    Copy& copy = copy_.emplace();
    const std::size_t limit = kReadLimit + 1;
    copy.bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd_, copy.bytes.data() + got, limit - got);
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
    return copy;
}

}  // namespace bw
