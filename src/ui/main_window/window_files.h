#pragma once

#include <QString>
#include <filesystem>

#include "core/patch.h"
#include "files/access/file_access.h"

namespace bw {

// The file layer's loads and saves on the paths the window shows. The file layer takes paths as
// bytes; a QString path becomes them as Qt encodes file names (QFile::encodeName), so a name the
// dialogs list names the same file here.
std::filesystem::path NativePath(const QString& path);

// LoadPatchFile, LoadSetFile, SavePatchFile and SaveSetFile of file_access.h on the file that
// `path` names; each returns and fails as that one does.
PatchFileRead LoadPatchFromWindowPath(const QString& path);
SetFileRead LoadSetFromWindowPath(const QString& path, const SetProgress& progress = {});
FileError SavePatchToWindowPath(const QString& path, const PatchData& data);
FileError SaveSetToWindowPath(const QString& path, const SetStream& stream,
                              const SetProgress& progress = {});
SetFileRead LoadSetFromWindowPath(const QString& path, ReverbArea& reverb,
                                  const SetProgress& progress = {});
FileError SaveSetToWindowPath(const QString& path, const SetStream& stream,
                              const ReverbArea& reverb, const SetProgress& progress = {});

}  // namespace bw
