#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "core/patch.h"
#include "files/access/atomic_save.h"
#include "files/codecs/byte_source.h"
#include "files/codecs/file_error.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"

namespace bw {

// A file opened read-only, unbuffered, so each read takes exactly the bytes asked for from the
// file, and closed by the destructor. Opening never creates a file. A directory opens but its
// first read fails, and isDirectory() then tells why.
class FileSource final : public ByteSource {
  public:
    explicit FileSource(const QString& path);
    // By the path's own bytes, for tools. Opens regular files only: the path is checked with stat
    // before the open (so a device is never opened) and the descriptor with fstat after it; the
    // open never blocks. openError() says why nothing was opened.
    explicit FileSource(const std::filesystem::path& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool isDirectory() const { return isDirectory_; }
    // None once open; CannotOpen (missing, no access) or NotRegularFile otherwise.
    FileError openError() const { return openError_; }
    // The size fstat gave when a byte-path source opened, else 0.
    std::uint64_t size() const { return size_; }
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;

  private:
    int fd_ = -1;
    bool isDirectory_ = false;
    FileError openError_ = FileError::None;
    std::uint64_t size_ = 0;
};

// SaveFileAtomically (files/access/atomic_save.h) on the path's bytes in the local encoding;
// an empty path fails with CannotCreate.
FileError SaveFileAtomically(const QString& path, std::span<const std::uint8_t> bytes);

// The file commands' entry points: one call each, the file closed again on return.
// A load fails with CannotOpen (no path, a missing file, a directory, no access) or the reader's
// error; it touches nothing the caller holds.
PatchFileRead LoadPatchFile(const QString& path);
SetFileRead LoadSetFile(const QString& path, const SetProgress& progress = {});
// The same by byte path; anything but a regular file fails with NotRegularFile, unopened.
PatchFileRead LoadPatchFile(const std::filesystem::path& path);
SetFileRead LoadSetFile(const std::filesystem::path& path, const SetProgress& progress = {});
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
