#include "files/access/atomic_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/access/save_path.h"

namespace bw {
namespace {

constexpr const char* kAclAttribute = "system.posix_acl_access";

// One attribute list or value, sized by asking first; false with errno on an error.
template <class Call>
bool ReadSized(Call call, std::vector<char>& buffer) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return false;
        buffer.resize(static_cast<std::size_t>(size));
        if (size == 0) return true;
        const ssize_t got = call(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;  // ERANGE: it grew in between
    }
    return false;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The old file's attributes: through a descriptor open for reading where the file may be read,
// else through /proc by the O_PATH descriptor (listing needs no read access).
class AttributeSource {
  public:
    AttributeSource(int readable, int pathFd) : readable_(readable), path_(ProcPath(pathFd)) {}
    ssize_t list(char* out, std::size_t size) const {
        return readable_ >= 0 ? ::flistxattr(readable_, out, size)
                              : ::listxattr(path_.c_str(), out, size);
    }
    ssize_t get(const char* name, char* out, std::size_t size) const {
        return readable_ >= 0 ? ::fgetxattr(readable_, name, out, size)
                              : ::getxattr(path_.c_str(), name, out, size);
    }

  private:
    int readable_;
    std::string path_;
};

// The old file open for reading, through /proc by the O_PATH descriptor, so that it is the very
// file the walk took (without /proc, by its name, if it is that file still); not open where it
// may not be read. Taken before the save writes anything: a file system without inodes of its own
// (a path-based FUSE one) keeps a file that is open, under a hidden name, when another save
// renames over it, and forgets one that is not. Not open either where there is no old file.
Fd OpenForAttributes(const Place& place) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!place.file) return Fd();  // no old file
    Fd fd(::open(ProcPath(place.file.get()).c_str(), kFlags));
    if (fd || errno == EACCES) return fd;
    fd = Fd(::openat(place.dir.get(), place.name.c_str(), kFlags | O_NOFOLLOW));
    struct stat st {};
    if (fd && (::fstat(fd.get(), &st) != 0 || st.st_ino != place.old.st_ino ||
               st.st_dev != place.old.st_dev)) {
        return Fd();  // another file took the name meanwhile
    }
    return fd;
}

// Copies every extended attribute of `from` (an ACL included) onto `to`, and drops an ACL `to`
// inherited from its folder that `from` does not have.
FileError CopyAttributes(const AttributeSource& from, int to) {
    std::vector<char> names;
    const auto list = [&](char* out, std::size_t size) { return from.list(out, size); };
    if (!ReadSized(list, names)) {
        return errno == ENOTSUP ? FileError::None : Failed(FileError::CannotKeepMetadata);
    }
    bool hasAcl = false;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        const auto get = [&](char* out, std::size_t size) {
            return from.get(name.c_str(), out, size);
        };
        if (!ReadSized(get, value)) {
            if (errno == ENODATA) continue;  // removed since it was listed
            return Failed(FileError::CannotKeepMetadata);
        }
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            // Labels only a privileged process may set; every other loss could widen access.
            const bool privileged = StartsWith(name, "security.") || StartsWith(name, "trusted.");
            if (errno == EPERM && privileged) continue;
            return Failed(FileError::CannotKeepMetadata);
        }
        hasAcl = hasAcl || name == kAclAttribute;
    }
    if (!hasAcl && ::fremovexattr(to, kAclAttribute) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return Failed(FileError::CannotKeepMetadata);
    }
    return FileError::None;
}

// Owner and group as the old file had them, as far as the process may give them away; the
// mode last, since a change of owner clears the set-id bits.
FileError KeepOwnerAndMode(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return Failed(FileError::CannotKeepMetadata);
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            if (errno != EPERM) return Failed(FileError::CannotKeepMetadata);
            if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 &&
                errno != EPERM) {
                return Failed(FileError::CannotKeepMetadata);
            }
        }
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? FileError::None
                                                  : Failed(FileError::CannotKeepMetadata);
}

// The attributes, owner and mode of the old file given to `fd`.
FileError KeepMetadata(int fd, int readable, const Place& old) {
    const AttributeSource from(readable, old.file.get());
    const FileError kept = CopyAttributes(from, fd);
    return kept == FileError::None ? KeepOwnerAndMode(fd, old.old) : kept;
}

// Where the old file's attributes could not be read and its name now leads to another file (one
// another save put there meanwhile, with the same attributes), they are taken from that one,
// after the same checks as the walk makes of the file at its end; again, a few times, while yet
// another save keeps replacing it. CannotKeepMetadata when the name leads to the file whose
// attributes could not be read, or to no file at all.
FileError KeepMetadataOfFileNowNamed(int fd, const Place& place) {
    constexpr int kAttempts = 16;
    dev_t device = place.old.st_dev;
    ino_t inode = place.old.st_ino;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int readFailed = t_systemError;
        struct stat now {};
        if (::fstatat(place.dir.get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            return Failed(FileError::CannotKeepMetadata);
        }
        if (now.st_dev == device && now.st_ino == inode) {
            return Failed(FileError::CannotKeepMetadata, readFailed);
        }
        Fd dir(::fcntl(place.dir.get(), F_DUPFD_CLOEXEC, 0));
        if (!dir) return Failed(FileError::CannotKeepMetadata);
        std::string name = place.name;
        Place current;
        if (const FileError taken = TakeOldFileAgain(dir, name, now, current);
            taken != FileError::None) {
            return taken;
        }
        const Fd readable = OpenForAttributes(current);
        const FileError kept = KeepMetadata(fd, readable.get(), current);
        if (kept != FileError::CannotKeepMetadata) return kept;
        device = current.old.st_dev;
        inode = current.old.st_ino;
    }
    return FileError::CannotKeepMetadata;
}

// Writes the new content, gives it the old file's attributes, owner and mode (read through
// `readable` where the old file could be opened for reading), and syncs it, so that the rename
// that follows can only put a complete file in the target's place.
FileError Fill(int fd, std::span<const std::uint8_t> bytes, const Place& place, int readable) {
    if (!WriteAll(fd, bytes)) return Failed(FileError::CannotWrite);
    // After the write: a write by the owner clears a setgid bit again.
    if (place.file) {
        FileError kept = KeepMetadata(fd, readable, place);
        if (kept == FileError::CannotKeepMetadata) kept = KeepMetadataOfFileNowNamed(fd, place);
        if (kept != FileError::None) return kept;
    }
    if (::fdatasync(fd) != 0 && errno != EINVAL) return Failed(FileError::CannotWrite);
    return FileError::None;
}

// How many fresh names a save tries before it gives up: each clash is one in 2^64, or another
// save's sweep that took a file it had just made.
constexpr int kNameAttempts = 16;
constexpr std::string_view kHiddenSuffix = ".bwsave";
// "." + 16 hex digits of a hash of the target's name, then "." + 16 random hex digits + ".bwsave".
constexpr std::size_t kPrefixBytes = 17;
constexpr std::size_t kHiddenBytes = kPrefixBytes + 1 + 16 + kHiddenSuffix.size();

bool IsHex(std::string_view s) {
    return s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string NewHiddenName(const std::string& prefix) {
    std::string name = prefix + ".";
    AppendHex(name, RandomPart());
    return name + std::string(kHiddenSuffix);
}

// A name a save of this target gave its content, now or in an older version (the prefix and
// ".bwsave" alone).
bool IsHiddenNameOf(std::string_view entry, std::string_view prefix) {
    if (entry.size() < prefix.size() + kHiddenSuffix.size() ||
        entry.substr(0, prefix.size()) != prefix ||
        entry.substr(entry.size() - kHiddenSuffix.size()) != kHiddenSuffix) {
        return false;
    }
    if (entry.size() == prefix.size() + kHiddenSuffix.size()) return true;
    return entry.size() == kHiddenBytes && entry[prefix.size()] == '.' &&
           IsHex(entry.substr(prefix.size() + 1, 16));
}

enum class Lock { Taken, Held, Unsupported };

// An open file description lock on the whole file: every other save sees it, and it goes with
// the descriptor, also when the process dies.
Lock TryLock(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return Lock::Taken;
    return errno == EAGAIN || errno == EACCES ? Lock::Held : Lock::Unsupported;
}

// Whether `name` in `dir` is still the file open as `fd`.
bool StillNamed(int dir, const std::string& name, int fd) {
    struct stat byName {};
    struct stat open {};
    return ::fstatat(dir, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

// A leftover goes only when it is a regular file no save holds, still under its name: a save
// in progress holds its lock, and anything else was not made by a save.
void RemoveIfLeftOver(int dir, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
    const Fd file(
        ::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (TryLock(file.get()) != Lock::Taken || !StillNamed(dir, name, file.get())) return;
    ::unlinkat(dir, name.c_str(), 0);
}

// What crashed saves of this target left in its folder, `folder` opened for reading.
void RemoveLeftovers(int folder, int dir, const std::string& prefix) {
    const int listing = ::dup(folder);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(entries)) {
        if (IsHiddenNameOf(entry->d_name, prefix)) found.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    for (const std::string& name : found) RemoveIfLeftOver(dir, name);
}

// Where the file system has no unnamed files: a fresh hidden name made with O_EXCL and locked.
// A sweep by another save can take the new file between the two steps and remove it; then the
// name no longer names it, and the save starts again with another.
FileError CreateHidden(int dir, const std::string& prefix, mode_t mode, Fd& file,
                       std::string& hidden) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        hidden = NewHiddenName(prefix);
        file = Fd(::openat(dir, hidden.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file) {
            if (errno == EEXIST) continue;
            return Failed(FileError::CannotCreate);
        }
        // Without locks on this file system no sweep can take the file either.
        if (TryLock(file.get()) != Lock::Held && StillNamed(dir, hidden, file.get())) {
            return FileError::None;
        }
    }
    file = Fd();
    return Failed(FileError::CannotCreate, EEXIST);
}

// An unnamed file can be given a name through /proc by everyone; linkat with AT_EMPTY_PATH needs
// CAP_DAC_READ_SEARCH before Linux 6.10. Without /proc the save names its file from the start.
bool CanNameUnnamedFiles() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

// Gives the unnamed file, locked since it was made, a fresh hidden name.
bool LinkUnnamed(int fd, int dir, const std::string& prefix, std::string& hidden) {
    const std::string from = ProcPath(fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        hidden = NewHiddenName(prefix);
        if (::linkat(AT_FDCWD, from.c_str(), dir, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

// Fixed for a name, so the next save finds what a crash left; fixed in length, so that a name
// of the longest length the file system allows can be saved over.
std::string HiddenSavePrefix(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    std::string prefix = ".";
    AppendHex(prefix, hash);
    return prefix;
}

FileError SaveFileAtomically(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes, int& systemError) {
    t_systemError = 0;
    const FileError error = SaveFileAtomically(target, bytes);
    systemError = error == FileError::None ? 0 : t_systemError;
    return error;
}

FileError SaveFileAtomically(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes) {
    t_systemError = 0;
    const std::string& path = target.native();
    if (path.find('\0') != std::string::npos) return FileError::BadName;
    Place place;
    if (const FileError resolved = ResolveSavePath(path, place, t_systemError);
        resolved != FileError::None) {
        return resolved;
    }
    const Fd oldReadable = OpenForAttributes(place);
    const int dir = place.dir.get();
    const std::string prefix = HiddenSavePrefix(place.name);
    // A replacement stays private until it has the old file's mode; a new file is made with the
    // usual mode so the umask and the folder's default ACL apply to it.
    const mode_t mode = place.file ? 0600 : 0666;
    // Durability of the rename; a folder the user may write but not read cannot be synced (nor
    // searched for leftovers).
    Fd folder(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder && errno != EACCES) return Failed(FileError::CannotCreate);
    if (folder) RemoveLeftovers(folder.get(), dir, prefix);

    // Every save has a file and a name of its own, locked from before the name exists to the
    // end, so that no other save writes, renames or removes it.
    std::string hidden;
    bool named = false;
    Fd file;
    const bool unnamed = CanNameUnnamedFiles();
    if (unnamed) file = Fd(::openat(dir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, mode));
    if (file) {
        TryLock(file.get());  // nobody else can reach it yet, so only no locks here can fail it
    } else {
        if (unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return Failed(FileError::CannotCreate);
        }
        // No unnamed files here: a hidden name from the start.
        if (const FileError made = CreateHidden(dir, prefix, mode, file, hidden);
            made != FileError::None) {
            return made;
        }
        named = true;
    }

    FileError result = Fill(file.get(), bytes, place, oldReadable.get());
    if (result == FileError::None && !named) {
        named = LinkUnnamed(file.get(), dir, prefix, hidden);
        if (!named) result = Failed(FileError::CannotWrite);
    }
    if (result == FileError::None) {
        if (::renameat(dir, hidden.c_str(), dir, place.name.c_str()) == 0) {
            named = false;
        } else {
            result = Failed(FileError::CannotWrite);
        }
    }
    if (named) ::unlinkat(dir, hidden.c_str(), 0);
    if (result == FileError::None && folder && ::fsync(folder.get()) != 0 && errno != EINVAL) {
        result = Failed(FileError::CannotWrite);
    }
    return result;
}

}  // namespace bw
