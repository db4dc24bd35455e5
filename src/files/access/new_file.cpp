#include "files/access/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/access/atomic_save.h"
#include "files/access/save_support.h"

namespace bw {

namespace {

// The bytes, written and synced.
bool WriteAndSync(int fd, std::span<const std::uint8_t> bytes) {
    return WriteAll(fd, bytes) && ::fsync(fd) == 0;
}

// A hidden name beside `name` that no other save picks, as long whatever `name` is: the atomic
// save's prefix of the name's hash, a random part, and an ending of its own, so that no save's
// sweep of leftovers takes it.
std::string HiddenName(const std::string& name) {
    std::string hidden = HiddenSavePrefix(name) + ".";
    AppendHex(hidden, RandomPart());
    return hidden + ".bwnew";
}

// Links the written hidden file to `name` without replacing anything: a rename that refuses an
// existing name, or where the file system has none, a hard link.
bool LinkHidden(int folder, const std::string& hidden, const std::string& name) {
    if (::renameat2(folder, hidden.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::linkat(folder, hidden.c_str(), folder, name.c_str(), 0) != 0) return false;
    ::unlinkat(folder, hidden.c_str(), 0);
    return true;
}

FileError SaveHidden(int folder, const std::string& name, std::span<const std::uint8_t> bytes,
                     int& systemError) {
    std::string hidden;
    Fd file;
    for (int attempt = 0; !file && attempt < 16; ++attempt) {
        hidden = HiddenName(name);
        file = Fd(::openat(folder, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file && errno != EEXIST) break;
    }
    if (!file) {
        systemError = errno;
        return FileError::CannotCreate;
    }
    const bool written = WriteAndSync(file.get(), bytes);
    const int writeError = errno;
    // Closed before its name goes: a file removed while open stays behind under another hidden
    // name on some file systems (NFS, FUSE) until it is closed.
    file = Fd();
    if (!written) {
        systemError = writeError;
        ::unlinkat(folder, hidden.c_str(), 0);
        return FileError::CannotWrite;
    }
    if (!LinkHidden(folder, hidden, name)) {
        systemError = errno;
        ::unlinkat(folder, hidden.c_str(), 0);
        return systemError == EEXIST ? FileError::CannotCreate : FileError::CannotWrite;
    }
    return FileError::None;
}

}  // namespace

FileError SaveNewFile(int folder, const std::string& name, std::span<const std::uint8_t> bytes,
                      int& systemError) {
    systemError = 0;
    if (name.find('\0') != std::string::npos) return FileError::BadName;
    FileError result = FileError::None;
    const Fd unnamed(::openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666));
    if (!unnamed) {
        result = SaveHidden(folder, name, bytes, systemError);
    } else if (!WriteAndSync(unnamed.get(), bytes)) {
        systemError = errno;
        return FileError::CannotWrite;
    } else {
        // Linking an open file needs no privilege through its /proc entry; without /proc, the
        // hidden name.
        if (::linkat(AT_FDCWD, ProcPath(unnamed.get()).c_str(), folder, name.c_str(),
                     AT_SYMLINK_FOLLOW) != 0) {
            if (errno != ENOENT) {
                systemError = errno;
                return errno == EEXIST ? FileError::CannotCreate : FileError::CannotWrite;
            }
            result = SaveHidden(folder, name, bytes, systemError);
        }
    }
    if (result == FileError::None && ::fsync(folder) != 0 && errno != EINVAL && errno != EBADF) {
        systemError = errno;
        result = FileError::CannotWrite;
    }
    return result;
}

}  // namespace bw
