#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "files/codecs/file_error.h"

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

// Where the new content goes: the folder, the name in it, and the file it replaces, if any.
struct Place {
    Fd dir;            // O_PATH descriptor of the folder
    std::string name;  // one component, never "." or ".."
    Fd file;           // O_PATH descriptor of the old file; not open when there is none
    struct stat old {};
};

// Owns finding where a save of `path` (a path of bytes) writes: walks it one component at a time
// from descriptors it holds, follows each link on the way (at most 40) once the sticky-folder
// rules allow it, and fills `place` with the folder, the last name and the old file, if any.
// Returns None with `place` filled. Fails with CannotCreate (an empty path, no such folder, a
// folder named, a link loop, a link that cannot be read), TargetNotRegular or UnsafeLink, and
// `systemError` set to the errno that decided it (EISDIR for a folder, ELOOP for too many links,
// ENOTDIR for a file on the way), 0 when no system call did.
FileError ResolveSavePath(const std::string& path, Place& place, int& systemError);

// Takes the file `st` describes at `name` in folder `dir` as the old file of `place`, as the end
// of ResolveSavePath does, for a save that finds another file at the name than the one it took.
// Returns None with `place` filled; fails as ResolveSavePath does at its last component.
FileError TakeOldFileAgain(Fd& dir, std::string& name, const struct stat& st, Place& place,
                           int& systemError);

}  // namespace bw
