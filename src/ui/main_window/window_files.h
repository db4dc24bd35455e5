#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/patch.h"
#include "files/access/file_access.h"

namespace bw {

// The file layer's loads and saves on the paths the window shows. The file layer takes paths as
// bytes; a QString path becomes them as Qt encodes file names (QFile::encodeName), so a name the
// dialogs list names the same file here.
std::filesystem::path NativePath(const QString& path);

PatchFileRead LoadPatchFile(const QString& path);
SetFileRead LoadSetFile(const QString& path, const SetProgress& progress = {});
SetFileRead LoadSetFile(const QString& path, ReverbArea& reverb, const SetProgress& progress = {});
FileError SavePatchFile(const QString& path, const PatchData& data);
FileError SaveSetFile(const QString& path, const SetStream& stream,
                      const SetProgress& progress = {});
FileError SaveSetFile(const QString& path, const SetStream& stream, const ReverbArea& reverb,
                      const SetProgress& progress = {});
FileError SaveFileAtomically(const QString& path, std::span<const std::uint8_t> bytes);

}  // namespace bw
