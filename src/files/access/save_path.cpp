#include "files/access/save_path.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <string_view>

namespace bw {
namespace {

// As many links as the kernel follows in one lookup before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// The parts of a path between slashes, empty ones kept so that a trailing slash shows.
std::deque<std::string> Split(std::string_view path) {
    std::deque<std::string> parts;
    for (;;) {
        const std::size_t slash = path.find('/');
        parts.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return parts;
        path.remove_prefix(slash + 1);
    }
}

Fd OpenRoot() {
    return Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// A sticky folder others may write to, such as /tmp: each user may remove only their own names.
bool IsSharedStickyFolder(const struct stat& folder, mode_t writableBy) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & writableBy) != 0;
}

// Neither the user's nor the folder owner's: another user put it there.
bool BelongsToAnother(const struct stat& folder, const struct stat& entry) {
    return entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid;
}

// The kernel's rule for links in sticky world-writable folders such as /tmp, applied whatever
// fs.protected_symlinks says: follow only the user's own links and those of the folder's owner.
bool IsPlantedLink(int dir, const struct stat& link) {
    struct stat folder {};
    if (::fstat(dir, &folder) != 0) return true;
    return IsSharedStickyFolder(folder, S_IWOTH) && BelongsToAnother(folder, link);
}

// The kernel's rule for regular files there (fs.protected_regular=2, sticky folders writable by
// the world or the group), whatever the sysctl says and for root too: the replaced file would
// stay its owner's, who could then change what this save wrote.
bool IsPlantedFile(int dir, const struct stat& file) {
    struct stat folder {};
    if (::fstat(dir, &folder) != 0) return true;
    return IsSharedStickyFolder(folder, S_IWOTH | S_IWGRP) && BelongsToAnother(folder, file);
}

bool ReadLink(int dir, const std::string& name, off_t sizeHint, std::string& text) {
    std::size_t size = sizeHint > 0 ? static_cast<std::size_t>(sizeHint) + 1 : 256;
    for (; size <= (std::size_t{1} << 20); size *= 2) {
        text.resize(size);
        const ssize_t got = ::readlinkat(dir, name.c_str(), text.data(), size);
        if (got < 0) return false;
        if (static_cast<std::size_t>(got) < size) {
            text.resize(static_cast<std::size_t>(got));
            return !text.empty();
        }
    }
    return false;
}

// The folder part of `path` in one lookup when no link lies on the way, so that no rule for
// links applies; not open when there is a link, no such folder, or no openat2.
Fd OpenFolderWithoutLinks(std::string_view folder) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const std::string text(folder.empty() ? "/" : folder);
    return Fd(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, text.c_str(), &how, sizeof how)));
}

// Where a walk of a path stands: the folder reached and the components still to walk.
struct Walk {
    Fd dir;
    std::deque<std::string> parts;
    int links = 0;
};

// The usual case, a folder reached without links, walks only the last name; any other path is
// walked from the root or the working directory.
Walk StartWalk(const std::string& path) {
    Walk walk;
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos) {
        const std::string_view last = std::string_view(path).substr(slash + 1);
        if (!last.empty() && last != "." && last != "..") {
            walk.dir = OpenFolderWithoutLinks(std::string_view(path).substr(0, slash));
            if (walk.dir) {
                walk.parts.emplace_back(last);
                return walk;
            }
        }
    }
    walk.parts = Split(path);
    walk.dir = path.front() == '/' ? OpenRoot() : Fd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return walk;
}

// A link on the way: its text takes its place in the walk, once the sticky-folder rule allows.
std::optional<FileError> FollowLink(Walk& walk, const std::string& part, const struct stat& link) {
    if (++walk.links > kMaxLinks) return Failed(FileError::CannotCreate, ELOOP);
    if (IsPlantedLink(walk.dir.get(), link)) return FileError::UnsafeLink;
    std::string text;
    if (!ReadLink(walk.dir.get(), part, link.st_size, text)) return Failed(FileError::CannotCreate);
    std::deque<std::string> inner = Split(text);
    walk.parts.insert(walk.parts.begin(), inner.begin(), inner.end());
    if (text.front() == '/') walk.dir = OpenRoot();
    return std::nullopt;
}

// The existing file at the end of the walk, held by an O_PATH descriptor: O_PATH opens nothing,
// so a file swapped for a device meanwhile is not touched either.
FileError TakeOldFile(Fd& dir, std::string& name, const struct stat& st, Place& place) {
    if (S_ISDIR(st.st_mode)) return Failed(FileError::CannotCreate, EISDIR);
    if (!S_ISREG(st.st_mode)) return FileError::TargetNotRegular;
    place.file = Fd(::openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!place.file || ::fstat(place.file.get(), &place.old) != 0) {
        return Failed(FileError::CannotCreate);
    }
    if (!S_ISREG(place.old.st_mode)) return FileError::TargetNotRegular;
    if (IsPlantedFile(dir.get(), place.old)) return FileError::UnsafeLink;
    // A file the user may not write is not replaced behind its back (root may, as ever).
    if (::faccessat(dir.get(), name.c_str(), W_OK, AT_EACCESS) != 0) {
        return Failed(FileError::CannotCreate);
    }
    place.dir = std::move(dir);
    place.name = std::move(name);
    return FileError::None;
}

// One component of the walk; nullopt while the walk goes on.
std::optional<FileError> WalkOne(Walk& walk, Place& place) {
    std::string part = std::move(walk.parts.front());
    walk.parts.pop_front();
    const bool last = walk.parts.empty();
    if (part.empty() || part == "." || part == "..") {
        if (last) return Failed(FileError::CannotCreate, EISDIR);  // names a folder
        if (part == "..") {
            walk.dir = Fd(::openat(walk.dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        return std::nullopt;
    }
    struct stat st {};
    if (::fstatat(walk.dir.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !last) return Failed(FileError::CannotCreate);
        place.dir = std::move(walk.dir);
        place.name = std::move(part);
        return FileError::None;  // a new file
    }
    if (S_ISLNK(st.st_mode)) return FollowLink(walk, part, st);
    if (last) return TakeOldFile(walk.dir, part, st, place);
    if (!S_ISDIR(st.st_mode)) return Failed(FileError::CannotCreate, ENOTDIR);
    walk.dir =
        Fd(::openat(walk.dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return std::nullopt;
}

// Walks `path` one component at a time from descriptors the walk holds, so that every link
// on the way, in the folders as well as at the end, passes the sticky-folder rule.
FileError Resolve(const std::string& path, Place& place) {
    if (path.empty()) return Failed(FileError::CannotCreate, ENOENT);
    Walk walk = StartWalk(path);
    while (walk.dir && !walk.parts.empty()) {
        if (const std::optional<FileError> done = WalkOne(walk, place)) return *done;
    }
    return Failed(FileError::CannotCreate);  // a folder on the way could not be opened
}

}  // namespace

FileError ResolveSavePath(const std::string& path, Place& place, int& systemError) {
    t_systemError = 0;
    const FileError error = Resolve(path, place);
    systemError = error == FileError::None ? 0 : t_systemError;
    return error;
}

FileError TakeOldFileAgain(Fd& dir, std::string& name, const struct stat& st, Place& place) {
    t_systemError = 0;
    return TakeOldFile(dir, name, st, place);
}

}  // namespace bw
