/*
 * Finds the files a command is to read: names as given, names from a NUL-separated list and, in a
 * recursive run, the dump files below given folders. ReadNameList reads its list whole, while
 * InputList::next() hands out one entry per call and walks folders as it meets them. The walk
 * lives in the stack folders_: enter() pushes a folder with its sorted entries, and next() takes
 * from the top and pops it when used up. A failure travels as an entry with a text, so the rest
 * still gets its turn, and ReportedFailure prints it.
 */
#include "tool/input_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "tool/tool_output.h"

namespace bw {

namespace {

bool IsDumpName(std::string_view name) {
    // The ending is the last four characters, so ".syx" alone passes too. Only A to Z are lowered,
    // whatever the locale: "A.SYX" gives "syx".
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    std::string ending;
    for (const char c : name.substr(name.size() - 3)) {
        ending += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return ending == "syx" || ending == "d50" || ending == "p50" || ending == "mid";
}

// Reads all of `fd` into `bytes`; the errno of a failed read, else 0.
int ReadAll(int fd, std::string& bytes) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return 0;
        } else if (errno != EINTR) {
            // EINTR alone leads to another try. What was read before a real error stays in
            // `bytes`, so the result has to be checked first.
            return errno;
        }
    }
}

// The kind of a folder's entry as the walk sees it: a folder, a regular file or anything else
// (a link among them); DT_UNKNOWN when it can no longer be looked at.
unsigned char EntryType(DIR* dir, const dirent* e) {
    // Some file systems do not fill in the type, and only then is a look at the entry itself
    // needed.
    if (e->d_type != DT_UNKNOWN) return e->d_type;
    struct stat entry {};
    if (::fstatat(::dirfd(dir), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
    // DT_LNK stands here for every other kind, a FIFO too, as ReadEntries asks only for folders
    // and regular files.
    return S_ISDIR(entry.st_mode) ? DT_DIR : S_ISREG(entry.st_mode) ? DT_REG : DT_LNK;
}

// The folders and the files with a dump's name in `dir`, appended to `entries`; the errno of a
// failed read of the folder, else 0.
template <typename Entries>
int ReadEntries(DIR* dir, Entries& entries) {
    for (;;) {
        // readdir returns null both at the end and on an error, and errno alone tells them apart.
        // It is cleared each round because the calls in between may set it.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) return errno;
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        const unsigned char type = EntryType(dir, e);
        if (type == DT_DIR) {
            entries.push_back({std::string(name), true});
        } else if (type == DT_REG && IsDumpName(name)) {
            entries.push_back({std::string(name), false});
        }
    }
}

}  // namespace

bool ReportedFailure(const InputEntry& entry, ToolOutput& output) {
    if (entry.failure.empty()) return false;
    // A failure that does not name its input, such as a bad entry in a list, already carries its
    // place in the text, so it is printed without a path.
    if (entry.failureNamesInput) {
        output.fileFailed(entry.input.path, entry.failure);
    } else {
        output.error(entry.failure);
        output.markFailed();
    }
    return true;
}

namespace {

// True when the two descriptors lead to the same file (/dev/stdin, /dev/fd/0, a FIFO that
// standard input reads too), by device and inode.
bool SameOpenFile(int a, int b) {
    struct stat statA {};
    struct stat statB {};
    return ::fstat(a, &statA) == 0 && ::fstat(b, &statB) == 0 && statA.st_dev == statB.st_dev &&
           statA.st_ino == statB.st_ino;
}

}  // namespace

NameList ReadNameList(const std::string& from, StandardInput& standardInput) {
    NameList list;
    std::string bytes;
    bool fromStandardInput = from == "-";
    if (fromStandardInput) {
        list.systemError = ReadAll(standardInput.fd(), bytes);
    } else {
        // A list may well come through a pipe (a shell's <(find ... -print0)): opened as given.
        int fd = -1;
        do {
            fd = ::open(from.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            list.systemError = errno;
            return list;
        }
        // Has to be asked while `fd` is open. A list such as /dev/stdin uses up standard input
        // just as "-" does, so a "-" inside it is refused as well.
        fromStandardInput = SameOpenFile(fd, standardInput.fd());
        list.systemError = ReadAll(fd, bytes);
        ::close(fd);
    }
    if (list.systemError != 0) return list;
    std::size_t start = 0;
    // A NUL ends a name, but the last may lack it. The bytes a, NUL, NUL, b give "a" as number 1,
    // an empty name as number 2, which is reported, and "b" as number 3. A NUL at the very end
    // adds no empty name.
    for (std::size_t number = 1; start < bytes.size(); ++number) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        std::string name = bytes.substr(start, end - start);
        start = end + 1;
        const std::string where = EscapedPath(from) + ":" + std::to_string(number) + ": ";
        if (name.empty()) {
            list.entries.push_back({"", where + "invalid zero-length file name", false});
        } else if (name == "-" && fromStandardInput) {
            list.entries.push_back(
                {"-", where + "'-' not allowed in a list read from standard input", false});
        } else if (name == "-") {
            list.entries.push_back({InputName::Standard(standardInput), "", true});
        } else {
            list.entries.push_back({std::move(name), "", true});
        }
    }
    return list;
}

// Returns the failure's text. Empty means that the folder was pushed or passed over, and the
// caller goes on with whatever is on top of the stack.
std::string InputList::enter(const std::string& path, bool followLinks) {
    int fd = -1;
    do {
        // Without followLinks, a folder replaced by a link since it was listed is refused. The
        // identity is then taken from the descriptor, so it is that of the folder really opened.
        fd = ::open(path.c_str(),
                    O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    } while (fd < 0 && errno == EINTR);
    const auto failed = [](int errnum) {
        return "cannot read the folder: " + SystemReason(errnum);
    };
    if (fd < 0) return failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, since close may change errno.
        const int errnum = errno;
        ::close(fd);
        return failed(errnum);
    }
    // A bind mount can put a folder inside itself: a folder already being walked is passed over.
    for (const Folder& f : folders_) {
        // The stack holds the folders that lead down to this one, not those already finished, so a
        // folder reached again by another way is walked again.
        if (f.device == st.st_dev && f.inode == st.st_ino) {
            ::close(fd);
            return {};
        }
    }
    DIR* dir = ::fdopendir(fd);
    // On success the DIR owns `fd` and closedir closes it; on failure it must be closed here.
    if (!dir) {
        const int errnum = errno;
        ::close(fd);
        return failed(errnum);
    }
    Folder folder;
    folder.path = path.ends_with('/') ? path : path + '/';
    folder.device = st.st_dev;
    folder.inode = st.st_ino;
    // The folder is read whole and closed before it is pushed, so a deep walk keeps no descriptors
    // open.
    const int errnum = ReadEntries(dir, folder.entries);
    ::closedir(dir);
    if (errnum != 0) return failed(errnum);
    // readdir gives no fixed order; sorting by name makes runs repeatable.
    std::sort(folder.entries.begin(), folder.entries.end(),
              [](const Folder::Entry& a, const Folder::Entry& b) { return a.name < b.name; });
    folders_.push_back(std::move(folder));
    return {};
}

std::optional<InputEntry> InputList::next() {
    for (;;) {
        while (!folders_.empty()) {
            Folder& folder = folders_.back();
            if (folder.next == folder.entries.size()) {
                folders_.pop_back();
                continue;
            }
            // The position moves on before enter(), so the walk resumes after this entry. enter()
            // may push onto folders_ and leave `folder` and `entry` dangling, which is why `input`
            // has its own copy of the path.
            const Folder::Entry& entry = folder.entries[folder.next++];
            InputName input(folder.path + entry.name);
            input.followLinks = false;
            if (!entry.folder) return InputEntry{std::move(input), "", true};
            // After success the new folder is on top and its files come next: a.syx, b/c.syx,
            // z.syx for a folder with a.syx, b and z.syx.
            std::string failure = enter(input.path, false);
            if (!failure.empty()) return InputEntry{std::move(input), std::move(failure), true};
        }
        if (nextGiven_ == given_.size()) return std::nullopt;
        InputEntry entry = std::move(given_[nextGiven_++]);
        if (!recursive_ || !entry.failure.empty() || entry.input.standardInput) return entry;
        struct stat st {};
        // A name that cannot be looked at is handed out as it is, for its reading to report. stat
        // follows links, so a given link to a folder is walked.
        if (::stat(entry.input.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return entry;
        std::string failure = enter(entry.input.path, true);
        if (!failure.empty()) {
            entry.failure = std::move(failure);
            return entry;
        }
    }
}

}  // namespace bw
