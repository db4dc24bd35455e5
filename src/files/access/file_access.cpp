#include "files/access/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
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

}  // namespace

// Plain system calls rather than QFile: QFile's open adds two stat calls, which cost more than
// the whole decoding of a set.
FileSource::FileSource(const std::filesystem::path& path, bool followLinks) {
    if (path.empty()) return;  // no path chosen yet
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        systemError_ = errno;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        openError_ = FileError::NotRegularFile;
        folder_ = S_ISDIR(st.st_mode);
        return;
    }
    // Without O_NONBLOCK the open of a FIFO swapped in since the stat would wait for a writer;
    // O_NOCTTY keeps a terminal from becoming ours.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    do {
        fd_ = ::open(path.c_str(), flags);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        systemError_ = errno;
        return;
    }
    // No fstat here, for the set load's goal (at most twice a plain read, files_bench SetLoad):
    // a file swapped in since the stat shows in the fstat after the read (ReadUnchanged).
    openError_ = FileError::None;
    opened_ = StampOf(st);
}

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> FileSource::read(std::span<std::uint8_t> buffer) {
    // Small asks are served from a block read with the ask before them, for the set load's goal
    // (at most twice a plain read, files_bench SetLoad): the walk asks for exactly what it needs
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
    return StampOf(st);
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
