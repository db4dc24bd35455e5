#include "files/access/file_access.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "files/access/dump_open.h"

namespace bw {

namespace {

FileStamp StampOf(const struct stat& st) {
    return FileStamp{st.st_size,        st.st_mtim.tv_sec,  st.st_mtim.tv_nsec,
                     st.st_ctim.tv_sec, st.st_ctim.tv_nsec, st.st_dev,
                     st.st_ino,         S_ISREG(st.st_mode)};
}

// Without O_NONBLOCK the open of a FIFO would wait for a writer; O_NOCTTY keeps a terminal from
// becoming ours.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

constexpr std::int64_t kSecond = 1'000'000'000;
// How long a file must have been left alone to be read: a write under way on this machine has
// set the modification time to the clock's when it began.
constexpr std::int64_t kQuietNanoseconds = kSecond / 2;
// File systems that keep whole seconds or 2-second steps (ext3, FAT) show a time up to 2 s before
// the write.
constexpr std::int64_t kCoarseQuietNanoseconds = kSecond * 5 / 2;

// A descriptor of /proc/self/fd, kept, so that a reopen is one openat on it; -1 where there is
// none. A forked child gets its own, since the one kept names its parent's descriptors.
std::atomic<int> g_procFolder{-1};
std::once_flag g_procOnce;

int OpenProcFolder() {
    return ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

void ReopenProcFolderInChild() {
    const int parents = g_procFolder.exchange(OpenProcFolder());
    if (parents >= 0) ::close(parents);
}

int ProcFolder() {
    std::call_once(g_procOnce, [] {
        g_procFolder.store(OpenProcFolder());
        ::pthread_atfork(nullptr, nullptr, ReopenProcFolderInChild);
    });
    return g_procFolder.load(std::memory_order_relaxed);
}

int OpenAt(int folder, const char* name, int flags) {
    int fd = -1;
    do {
        fd = ::openat(folder, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

// Plain system calls rather than QFile: QFile's open adds two stat calls, which cost more than
// the whole decoding of a set.
FileSource::FileSource(const std::filesystem::path& path, bool followLinks) {
    if (path.empty()) return;  // no path chosen yet
    open(AT_FDCWD, path.c_str(), followLinks);
}

FileSource::FileSource(int folder, const std::string& name, bool followLinks) {
    if (name.empty()) return;
    open(folder, name.c_str(), followLinks);
}

bool FileSource::accept(const FileStamp& stamp, bool folder) {
    if (!stamp.regular) {
        openError_ = FileError::NotRegularFile;
        folder_ = folder;
        return false;
    }
    opened_ = stamp;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    clockSeconds_ = now.tv_sec;
    clockNanoseconds_ = now.tv_nsec;
    return true;
}

void FileSource::open(int folder, const char* name, bool followLinks) {
    const int proc = ProcFolder();
    if (proc < 0) {
        openByName(folder, name, followLinks);
        return;
    }
    // The O_PATH descriptor holds the file the name led to, and fstat on it tells its kind; the
    // reopen through /proc opens that very file, so nothing else is ever opened.
    const int held = OpenAt(folder, name, O_PATH | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (held < 0) {
        systemError_ = errno;
        return;
    }
    struct stat st {};
    if (::fstat(held, &st) != 0) {
        systemError_ = errno;
    } else if (accept(StampOf(st), S_ISDIR(st.st_mode))) {
        char number[16];
        const auto written = std::to_chars(number, number + sizeof number - 1, held);
        *written.ptr = '\0';
        fd_ = OpenAt(proc, number, kReadFlags);
        if (fd_ < 0) systemError_ = errno;
    }
    ::close(held);
    if (fd_ >= 0) openError_ = FileError::None;
}

// No reopen without /proc: the name is looked at first, so that what is not a regular file then
// is not opened, and what is not one after the open is refused.
void FileSource::openByName(int folder, const char* name, bool followLinks) {
    struct stat st {};
    if (::fstatat(folder, name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        systemError_ = errno;
        return;
    }
    if (!accept(StampOf(st), S_ISDIR(st.st_mode))) return;
    fd_ = OpenAt(folder, name, kReadFlags | (followLinks ? 0 : O_NOFOLLOW));
    if (fd_ < 0) {
        systemError_ = errno;
        return;
    }
    if (::fstat(fd_, &st) != 0 || !accept(StampOf(st), S_ISDIR(st.st_mode))) {
        if (openError_ != FileError::NotRegularFile) systemError_ = errno;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    openError_ = FileError::None;
}

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> FileSource::read(std::span<std::uint8_t> buffer) {
    // Small asks are served from a block read with the ask before them, for the set load's goal
    // (files_bench): the walk asks for exactly what it needs
    // next, and a system call per ask misses it, as does a copy of the set out of the block.
    if (aheadBegin_ == aheadEnd_) {
        if (buffer.size() >= kAheadBytes) return readFile(buffer, {});
        if (!ahead_) ahead_ = std::make_unique_for_overwrite<std::uint8_t[]>(kAheadBytes);
        // One system call fills the ask and, behind it, the block.
        const auto got = readFile(buffer, std::span(ahead_.get(), kAheadBytes));
        if (!got) return std::nullopt;
        const std::size_t direct = std::min(*got, buffer.size());
        aheadBegin_ = 0;
        aheadEnd_ = *got - direct;
        return direct;
    }
    const std::size_t n = std::min(buffer.size(), aheadEnd_ - aheadBegin_);
    if (n > 0) std::memcpy(buffer.data(), ahead_.get() + aheadBegin_, n);
    aheadBegin_ += n;
    return n;
}

std::optional<std::size_t> FileSource::readFile(std::span<std::uint8_t> buffer,
                                                std::span<std::uint8_t> then) {
    iovec parts[2] = {{buffer.data(), buffer.size()}, {then.data(), then.size()}};
    for (;;) {
        const ssize_t got = ::readv(fd_, parts, then.empty() ? 1 : 2);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        // Regular files on local disks ignore O_NONBLOCK, but some network and user-space file
        // systems answer EAGAIN: from then on the file is read blocking, as any file is. Cleared
        // only then, since the extra system call costs about as much as a read.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && !blocking_) {
            const int again = errno;
            // A FIFO or terminal swapped in since the stat would block: only a regular file waits.
            struct stat st {};
            if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
                systemError_ = again;
                return std::nullopt;
            }
            blocking_ = true;
            if (::fcntl(fd_, F_SETFL, 0) == 0) continue;
        }
        systemError_ = errno;
        return std::nullopt;
    }
}

std::optional<FileStamp> FileSource::stamp() const {
    struct stat st {};
    if (fd_ < 0) return std::nullopt;
    if (::fstat(fd_, &st) != 0) {
        systemError_ = errno;
        return std::nullopt;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    clockSeconds_ = now.tv_sec;
    clockNanoseconds_ = now.tv_nsec;
    return StampOf(st);
}

std::optional<FileStamp> FileSource::quietStamp(const FileStamp& stamp) const {
    const std::int64_t quiet =
        stamp.modifiedNanoseconds == 0 ? kCoarseQuietNanoseconds : kQuietNanoseconds;
    timespec until{};
    until.tv_sec = static_cast<time_t>(stamp.modifiedSeconds + quiet / kSecond);
    until.tv_nsec = static_cast<long>(stamp.modifiedNanoseconds + quiet % kSecond);
    if (until.tv_nsec >= kSecond) {
        until.tv_sec += 1;
        until.tv_nsec -= kSecond;
    }
    const auto before = [](std::int64_t s1, std::int64_t ns1, std::int64_t s2, std::int64_t ns2) {
        return s1 < s2 || (s1 == s2 && ns1 < ns2);
    };
    const bool fromElsewhere =
        before(clockSeconds_, clockNanoseconds_, stamp.modifiedSeconds, stamp.modifiedNanoseconds);
    if (fromElsewhere || !before(clockSeconds_, clockNanoseconds_, until.tv_sec, until.tv_nsec)) {
        return stamp;
    }
    while (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    return this->stamp();
}

bool FileSource::rewind() {
    aheadBegin_ = aheadEnd_ = 0;
    if (fd_ < 0) return false;
    if (::lseek(fd_, 0, SEEK_SET) == 0) return true;
    systemError_ = errno;
    return false;
}

namespace {

// Opens `path` as OpenDump does and builds each walk's result where it stays, not copied there
// (the 28 KiB copy per load misses the set load's goal, files_bench). A result the file changed
// under is refused whole; only the form stays, for the message.
template <typename Result, typename Read>
Result LoadWhole(const std::filesystem::path& path, const Read& read) {
    static_assert(std::is_trivially_destructible_v<Result>);
    Result result;
    bool walked = false;
    const DumpOpened opened = OpenDump(DumpInput{path}, MidiFileReading::NotLookedFor,
                                       [&](ByteSource& source, const DumpPass& pass) {
                                           std::destroy_at(&result);
                                           walked = true;
                                           if (pass.unreadable) {
                                               ::new (static_cast<void*>(&result)) Result{};
                                               result.error = FileError::ReadFailed;
                                               return;
                                           }
                                           ::new (static_cast<void*>(&result)) Result(read(source));
                                       });
    if (opened.error != FileError::None) {
        const FileForm form = walked ? result.form : FileForm::Raw;
        result = Result{};
        result.error = opened.error;
        result.form = form;
    }
    return result;
}

}  // namespace

PatchFileRead LoadPatchFile(const std::filesystem::path& path) {
    return LoadWhole<PatchFileRead>(path, [](ByteSource& source) { return ReadPatchFile(source); });
}

SetFileRead LoadSetFile(const std::filesystem::path& path, const SetProgress& progress) {
    return LoadWhole<SetFileRead>(
        path, [&](ByteSource& source) { return ReadSetFile(source, progress); });
}

SetFileRead LoadSetFile(const std::filesystem::path& path, ReverbArea& reverb,
                        const SetProgress& progress) {
    return LoadWhole<SetFileRead>(
        path, [&](ByteSource& source) { return ReadSetFile(source, reverb, progress); });
}

FileError SavePatchFile(const std::filesystem::path& path, const PatchData& data) {
    std::vector<std::uint8_t> bytes;
    const FileError error = WritePatchFile(data, bytes);
    if (error != FileError::None) return error;
    return SaveFileAtomically(path, bytes);
}

FileError SaveSetFile(const std::filesystem::path& path, const SetStream& stream,
                      const SetProgress& progress) {
    std::vector<std::uint8_t> bytes;
    const FileError error = WriteSetFile(stream, bytes, progress);
    if (error != FileError::None) return error;
    return SaveFileAtomically(path, bytes);
}

FileError SaveSetFile(const std::filesystem::path& path, const SetStream& stream,
                      const ReverbArea& reverb, const SetProgress& progress) {
    std::vector<std::uint8_t> bytes;
    const FileError error = WriteBulkDump(stream, reverb, bytes, progress);
    if (error != FileError::None) return error;
    return SaveFileAtomically(path, bytes);
}

}  // namespace bw
