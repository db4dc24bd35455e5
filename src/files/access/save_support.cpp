/*
 * Builds the text pieces for descriptor paths and hidden names, and writes a buffer out in full,
 * leaving the cause of a failed write in errno.
 */
#include "files/access/save_support.h"

#include <sys/random.h>

#include <atomic>
#include <chrono>

namespace bw {

std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

void AppendHex(std::string& out, std::uint64_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Highest digit first, leading zeros kept: 0x2F gives fourteen zeros, then 2f.
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// splitmix64 over the clock, the process and a count where the kernel gives no random bits.
std::uint64_t RandomPart() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) {
        return value;
    }
    static std::atomic<std::uint64_t> count{0};
    // The atomic count keeps two threads that read the same clock tick from getting the same
    // value.
    value =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++count * 0x9e3779b97f4a7c15ull);
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so without EIO the caller would report a stale
        // one.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace bw
