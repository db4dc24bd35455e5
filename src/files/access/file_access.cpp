#include "files/access/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace bw {

namespace {

// The bytes the system sees for a name the window shows.
std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

FileStamp StampOf(const struct stat& st) {
    return FileStamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
                     st.st_ctim.tv_nsec};
}

}  // namespace

// Plain system calls rather than QFile: QFile's open adds two stat calls, which cost more than
// the whole decoding of a set.
FileSource::FileSource(const std::filesystem::path& path, bool followLinks) {
    if (path.empty()) return;  // no path chosen yet
    // Without O_NONBLOCK the open of a FIFO waits for a writer; O_NOCTTY keeps a terminal from
    // becoming ours. Only the descriptor's own fstat tells what was opened, race-free.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    do {
        fd_ = ::open(path.c_str(), flags);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        systemError_ = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        openError_ = FileError::NotRegularFile;
        return;
    }
    openError_ = FileError::None;
    opened_ = StampOf(st);
}

FileSource::FileSource(const QString& path) : FileSource(NativePath(path)) {}

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> FileSource::read(std::span<std::uint8_t> buffer) {
    // The walk asks for exactly what it needs next, which for a set file takes three asks; a
    // system call costs as much as the decoding of several messages, so small asks are served
    // from one read of a block.
    if (aheadBegin_ == aheadEnd_) {
        if (buffer.size() >= kAheadBytes) return readFile(buffer);
        if (!ahead_) ahead_ = std::make_unique_for_overwrite<std::uint8_t[]>(kAheadBytes);
        const auto got = readFile(std::span(ahead_.get(), kAheadBytes));
        if (!got) return std::nullopt;
        aheadBegin_ = 0;
        aheadEnd_ = *got;
    }
    const std::size_t n = std::min(buffer.size(), aheadEnd_ - aheadBegin_);
    if (n > 0) std::memcpy(buffer.data(), ahead_.get() + aheadBegin_, n);
    aheadBegin_ += n;
    return n;
}

std::optional<std::size_t> FileSource::readFile(std::span<std::uint8_t> buffer) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        // Regular files on local disks ignore O_NONBLOCK, but some network and user-space file
        // systems answer EAGAIN: from then on the file is read blocking, as any file is. Cleared
        // only then, since the extra system call costs about as much as a read.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && !blocking_) {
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

FileError SaveFileAtomically(const QString& path, std::span<const std::uint8_t> bytes) {
    return SaveFileAtomically(NativePath(path), bytes);
}

namespace {

// A result the file changed under is refused whole; only the form stays, for the message.
template <typename Result, typename Read>
Result ReadWhole(FileSource& source, const Read& read) {
    static_assert(std::is_trivially_destructible_v<Result>);
    Result result;
    // Each read is built where the result stays, not copied there: a set is 28 KiB, a copy per
    // load a tenth of the load's time.
    const FileError error = ReadUnchanged(source, [&](const FileStamp&) {
        std::destroy_at(&result);
        ::new (static_cast<void*>(&result)) Result(read());
    });
    if (error != FileError::None) {
        const FileForm form = result.form;
        result = Result{};
        result.error = error;
        result.form = form;
    }
    return result;
}

}  // namespace

PatchFileRead LoadPatchFile(const std::filesystem::path& path) {
    FileSource source(path);
    if (!source.isOpen()) return PatchFileRead{source.openError(), FileForm::Raw, {}};
    return ReadWhole<PatchFileRead>(source, [&] { return ReadPatchFile(source); });
}

SetFileRead LoadSetFile(const std::filesystem::path& path, const SetProgress& progress) {
    FileSource source(path);
    if (!source.isOpen()) return SetFileRead{source.openError(), FileForm::Raw, SetStream{}};
    return ReadWhole<SetFileRead>(source, [&] { return ReadSetFile(source, progress); });
}

PatchFileRead LoadPatchFile(const QString& path) {
    return LoadPatchFile(NativePath(path));
}

SetFileRead LoadSetFile(const QString& path, const SetProgress& progress) {
    return LoadSetFile(NativePath(path), progress);
}

FileError SavePatchFile(const std::filesystem::path& path, const PatchData& data) {
    std::vector<std::uint8_t> bytes;
    const FileError error = WritePatchFile(data, bytes);
    if (error != FileError::None) return error;
    return SaveFileAtomically(path, bytes);
}

FileError SavePatchFile(const QString& path, const PatchData& data) {
    return SavePatchFile(NativePath(path), data);
}

FileError SaveSetFile(const std::filesystem::path& path, const SetStream& stream,
                      const SetProgress& progress) {
    std::vector<std::uint8_t> bytes;
    const FileError error = WriteSetFile(stream, bytes, progress);
    if (error != FileError::None) return error;
    return SaveFileAtomically(path, bytes);
}

FileError SaveSetFile(const QString& path, const SetStream& stream, const SetProgress& progress) {
    return SaveSetFile(NativePath(path), stream, progress);
}

}  // namespace bw
