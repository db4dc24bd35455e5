#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "files/codecs/file_error.h"

// What the saves share: owned descriptors, writing and naming a file by its descriptor, and the
// errno behind a failure.
namespace bw {

// An owned file descriptor, closed by its destructor, so that no way out of a save leaks one.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// A path through /proc that names exactly the file behind `fd`, even an O_PATH descriptor.
std::string ProcPath(int fd);

// Appends `value` as 16 lowercase hex digits.
void AppendHex(std::string& out, std::uint64_t value);

// Returns 64 bits no other save picks: from the kernel's generator, else from the clock, the
// process and a count, mixed.
std::uint64_t RandomPart();

// Writes all of `bytes` to `fd`. Returns false with errno set when a write fails.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);

// The errno behind the failure of the save running on this thread, for the reason the tool
// shows; set where a failing system call decides the result, 0 when none did.
inline thread_local int t_systemError = 0;

// `error`, with errno (or `errnum`) kept as the reason.
inline FileError Failed(FileError error) {
    t_systemError = errno;
    return error;
}
inline FileError Failed(FileError error, int errnum) {
    t_systemError = errnum;
    return error;
}

}  // namespace bw
