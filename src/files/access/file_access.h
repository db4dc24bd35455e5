#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/patch.h"
#include "files/access/atomic_save.h"
#include "files/codecs/bulk_dump.h"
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
    // Which file: another one put in the name's place between the stat and the open differs here.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool regular = true;
    bool operator==(const FileStamp&) const = default;
};

// The input layer of every load, the window's and the tool's: a regular file opened read-only
// and closed by the destructor; the path is taken as bytes. Nothing but a regular file is ever
// opened: opening a device can act on its own (a tape rewinds, a watchdog arms), and a FIFO or a
// terminal would block the read. So the name is first held with O_PATH, which opens nothing, its
// kind is looked at with fstat on that descriptor, and only a regular file is then opened, through
// /proc/self/fd, which reopens the very file held, whatever has taken the name since. What is not
// a regular file (a FIFO, a device, a socket, a directory, also behind a link; without
// `followLinks` a link itself) is refused unopened (NotRegularFile). Where /proc/self/fd is
// missing the name is looked at with stat and opened by name, and what is not a regular file after
// the open is refused then. The open itself never waits (O_NONBLOCK, no controlling terminal). An
// ask of 32 KiB or more reads the file straight into the caller's buffer; a smaller one is read
// together with the 32 KiB after it, in one system call, and the next asks are served from those,
// so no read goes more than 32 KiB past what was asked for.
class FileSource final : public ByteSource {
  public:
    explicit FileSource(const std::filesystem::path& path, bool followLinks = true);
    // The same for `name` (one component or a relative path) in the folder open as `folder`, a
    // descriptor the caller keeps; a link at `name` is refused unless `followLinks`.
    FileSource(int folder, const std::string& name, bool followLinks = false);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // None once open; CannotOpen (no path, missing, no access) or NotRegularFile otherwise.
    FileError openError() const { return openError_; }
    // The errno of the last system call that failed (stat, the open, a read, fstat or the
    // rewind); 0 when none did.
    int systemError() const { return systemError_; }
    // True when the refused path names a folder.
    bool namesFolder() const { return folder_; }
    // The file as the fstat before the open found it.
    const FileStamp& openedStamp() const { return opened_; }
    std::uint64_t size() const { return static_cast<std::uint64_t>(opened_.size); }
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;
    // The file as it is now; nullopt when fstat fails. The clock is read right after it.
    std::optional<FileStamp> stamp() const;
    // `stamp`, the last one taken, when the file was quiet then: its modification time at least
    // the quiet time before the clock read with it, or later than that clock (set elsewhere).
    // Otherwise waits until the modification time is that old and returns the stamp then, which
    // differs from `stamp` when a write came meanwhile; nullopt when fstat fails. The quiet time
    // is 0.5 s, and 2.5 s for a time without a fraction of a second (whole or 2-second steps).
    std::optional<FileStamp> quietStamp(const FileStamp& stamp) const;
    // Goes back to the first byte of the same open file; false on failure.
    bool rewind();

  private:
    void open(int folder, const char* name, bool followLinks);
    void openByName(int folder, const char* name, bool followLinks);
    // Takes `stamp` as the file's before the read; refuses (false) a kind other than a regular
    // file, `folder` telling a folder.
    bool accept(const FileStamp& stamp, bool folder);
    // Reads into `buffer`, and what follows into `then`, in one system call.
    std::optional<std::size_t> readFile(std::span<std::uint8_t> buffer,
                                        std::span<std::uint8_t> then);
    int fd_ = -1;
    FileError openError_ = FileError::CannotOpen;
    mutable int systemError_ = 0;
    bool folder_ = false;
    FileStamp opened_;
    mutable std::int64_t clockSeconds_ = 0;  // CLOCK_REALTIME right after the last stamp
    mutable std::int64_t clockNanoseconds_ = 0;
    bool blocking_ = false;  // O_NONBLOCK cleared after a read answered EAGAIN
    static constexpr std::size_t kAheadBytes = std::size_t{32} * 1024;
    std::unique_ptr<std::uint8_t[]> ahead_;  // made at the first small ask
    std::size_t aheadBegin_ = 0;
    std::size_t aheadEnd_ = 0;
};

// Runs `read(stamp)`, a walk of `source` from its first byte, until the file looks the same
// after a walk as it did before it (`stamp`), twice at most, so that a mix of old and new bytes
// is never handed on; every load reads through it. A file written within the quiet time is not
// read until it has been left alone that long (FileSource::quietStamp), and a write seen then
// counts as a change during the walk. None when the file was unchanged over the last walk;
// ChangedWhileRead when it changed again, ReadFailed when it could not be looked at or rewound.
template <typename Read>
FileError ReadUnchanged(FileSource& source, Read&& read) {
    FileStamp before = source.openedStamp();
    for (int attempt = 0;; ++attempt) {
        std::optional<FileStamp> after = source.quietStamp(before);
        if (after && *after == before) {
            read(static_cast<const FileStamp&>(before));
            after = source.stamp();
        }
        if (after && !after->regular) return FileError::NotRegularFile;
        if (after && *after == before) return FileError::None;
        if (!after || attempt > 0 || !source.rewind()) {
            return after ? FileError::ChangedWhileRead : FileError::ReadFailed;
        }
        before = *after;
    }
}

// The file commands' entry points: one call each, the file closed again on return. A load
// opens as FileSource does (CannotOpen, NotRegularFile) and fails with the reader's error
// otherwise; it touches nothing the caller holds. When the file's size or times differ after the
// walk from before it, another program wrote it meanwhile: the load reads it once more from the
// first byte (progress starts again), and fails with ChangedWhileRead if it changed again.
PatchFileRead LoadPatchFile(const std::filesystem::path& path);
SetFileRead LoadSetFile(const std::filesystem::path& path, const SetProgress& progress = {});
// The same, and a Bulk Dump's reverb area into `reverb` (see ReadSetFile); after a failure the
// result says None and `reverb` holds nothing of use.
SetFileRead LoadSetFile(const std::filesystem::path& path, ReverbArea& reverb,
                        const SetProgress& progress = {});
// A save refuses data of 80h and above (NotSevenBit) before touching the file, then fails as
// SaveFileAtomically does.
FileError SavePatchFile(const std::filesystem::path& path, const PatchData& data);
FileError SaveSetFile(const std::filesystem::path& path, const SetStream& stream,
                      const SetProgress& progress = {});
// Saves the Bulk Dump of `stream` and `reverb` (see WriteBulkDump), failing as SaveSetFile does.
FileError SaveSetFile(const std::filesystem::path& path, const SetStream& stream,
                      const ReverbArea& reverb, const SetProgress& progress = {});

}  // namespace bw
