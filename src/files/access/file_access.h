#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "core/patch.h"
#include "files/access/atomic_save.h"
#include "files/codecs/byte_source.h"
#include "files/codecs/file_error.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"

namespace bw {

// What tells one state of a file's content from another, as fstat gives it.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// A regular file opened read-only and closed by the destructor. An ask of 32 KiB or more reads
// the file straight into the caller's buffer; a smaller one is served from one read of the next
// 32 KiB, so a whole set file takes one system call and no read goes more than 32 KiB past what
// was asked for. Opening never creates a file and never blocks: the open itself does not wait
// (O_NONBLOCK, no controlling terminal), and the open descriptor is checked with fstat, so a
// FIFO, a device, a socket or a directory is closed again unread (NotRegularFile). The path is
// taken as bytes; the QString form encodes it as Qt does. Without `followLinks` a link at the
// end of the path is not opened (the system's ELOOP).
class FileSource final : public ByteSource {
  public:
    explicit FileSource(const std::filesystem::path& path, bool followLinks = true);
    explicit FileSource(const QString& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // None once open; CannotOpen (no path, missing, no access) or NotRegularFile otherwise.
    FileError openError() const { return openError_; }
    // The errno of the last system call that failed (the open, a read, fstat or the rewind);
    // 0 when none did.
    int systemError() const { return systemError_; }
    // The file as the open found it.
    const FileStamp& openedStamp() const { return opened_; }
    std::uint64_t size() const { return static_cast<std::uint64_t>(opened_.size); }
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;
    // The file as it is now; nullopt when fstat fails.
    std::optional<FileStamp> stamp() const;
    // Goes back to the first byte of the same open file; false on failure.
    bool rewind();

  private:
    std::optional<std::size_t> readFile(std::span<std::uint8_t> buffer);
    int fd_ = -1;
    FileError openError_ = FileError::CannotOpen;
    mutable int systemError_ = 0;
    FileStamp opened_;
    bool blocking_ = false;  // O_NONBLOCK cleared after a read answered EAGAIN
    static constexpr std::size_t kAheadBytes = 32 * 1024;
    std::unique_ptr<std::uint8_t[]> ahead_;  // made at the first small ask
    std::size_t aheadBegin_ = 0;
    std::size_t aheadEnd_ = 0;
};

// Runs `read(stamp)`, a walk of `source` from its first byte, until the file looks the same
// after a walk as it did before it (`stamp`), twice at most, so that a mix of old and new bytes
// is never handed on. None when the last walk stands; ChangedWhileRead when the file changed
// again, ReadFailed when it could not be looked at or rewound.
template <typename Read>
FileError ReadUnchanged(FileSource& source, Read&& read) {
    FileStamp before = source.openedStamp();
    for (int attempt = 0;; ++attempt) {
        read(static_cast<const FileStamp&>(before));
        const std::optional<FileStamp> after = source.stamp();
        if (after && *after == before) return FileError::None;
        if (!after || attempt > 0 || !source.rewind()) {
            return after ? FileError::ChangedWhileRead : FileError::ReadFailed;
        }
        before = *after;
    }
}

// SaveFileAtomically (files/access/atomic_save.h) on the path's bytes in the local encoding;
// an empty path fails with CannotCreate.
FileError SaveFileAtomically(const QString& path, std::span<const std::uint8_t> bytes);

// The file commands' entry points: one call each, the file closed again on return. A load
// opens as FileSource does (CannotOpen, NotRegularFile) and fails with the reader's error
// otherwise; it touches nothing the caller holds. When the file's size or times differ after the
// walk from before it, another program wrote it meanwhile: the load reads it once more from the
// first byte (progress starts again), and fails with ChangedWhileRead if it changed again.
PatchFileRead LoadPatchFile(const std::filesystem::path& path);
SetFileRead LoadSetFile(const std::filesystem::path& path, const SetProgress& progress = {});
// The same for the window's paths.
PatchFileRead LoadPatchFile(const QString& path);
SetFileRead LoadSetFile(const QString& path, const SetProgress& progress = {});
// A save refuses data of 80h and above (NotSevenBit) before touching the file, then fails as
// SaveFileAtomically does. The path overloads take the name as bytes, for names that are not
// in the local encoding.
FileError SavePatchFile(const QString& path, const PatchData& data);
FileError SavePatchFile(const std::filesystem::path& path, const PatchData& data);
FileError SaveSetFile(const QString& path, const SetStream& stream,
                      const SetProgress& progress = {});
FileError SaveSetFile(const std::filesystem::path& path, const SetStream& stream,
                      const SetProgress& progress = {});

}  // namespace bw
