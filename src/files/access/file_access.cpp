#include "files/access/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <vector>

namespace bw {

namespace {

// The bytes the system sees for a name the window shows.
std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

// Plain system calls rather than QFile: QFile's open adds two stat calls, which cost more than
// the whole decoding of a set, and its buffering would read past the data the walk needs.
FileSource::FileSource(const QString& path) {
    openError_ = FileError::CannotOpen;
    if (path.isEmpty()) return;  // no path chosen yet
    const QByteArray name = QFile::encodeName(path);
    do {
        fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) openError_ = FileError::None;
}

FileSource::FileSource(const std::filesystem::path& path) {
    openError_ = FileError::CannotOpen;
    struct stat before {};
    if (path.empty() || ::stat(path.c_str(), &before) != 0) return;
    // Opening a device can have effects of its own (a watchdog arms on open), so never try.
    if (!S_ISREG(before.st_mode)) {
        openError_ = FileError::NotRegularFile;
        return;
    }
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return;
    // The name may have been swapped for something else between the stat and the open.
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        openError_ = FileError::NotRegularFile;
        return;
    }
    openError_ = FileError::None;
    size_ = static_cast<std::uint64_t>(opened.st_size);
}

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> FileSource::read(std::span<std::uint8_t> buffer) {
    ssize_t got;
    do {
        got = ::read(fd_, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        isDirectory_ = errno == EISDIR;
        return std::nullopt;
    }
    return static_cast<std::size_t>(got);
}

FileError SaveFileAtomically(const QString& path, std::span<const std::uint8_t> bytes) {
    return SaveFileAtomically(NativePath(path), bytes);
}

PatchFileRead LoadPatchFile(const QString& path) {
    FileSource source(path);
    PatchFileRead read = source.isOpen() ? ReadPatchFile(source)
                                         : PatchFileRead{FileError::CannotOpen, FileForm::Raw, {}};
    if (source.isDirectory()) read.error = FileError::CannotOpen;
    return read;
}

SetFileRead LoadSetFile(const QString& path, const SetProgress& progress) {
    // One named result, built in place: the 28 KiB set is never copied on its way out.
    FileSource source(path);
    SetFileRead read = source.isOpen()
                           ? ReadSetFile(source, progress)
                           : SetFileRead{FileError::CannotOpen, FileForm::Raw, SetStream{}};
    if (source.isDirectory()) read.error = FileError::CannotOpen;
    return read;
}

PatchFileRead LoadPatchFile(const std::filesystem::path& path) {
    FileSource source(path);
    if (!source.isOpen()) return PatchFileRead{source.openError(), FileForm::Raw, {}};
    return ReadPatchFile(source);
}

SetFileRead LoadSetFile(const std::filesystem::path& path, const SetProgress& progress) {
    FileSource source(path);
    if (!source.isOpen()) return SetFileRead{source.openError(), FileForm::Raw, SetStream{}};
    return ReadSetFile(source, progress);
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
