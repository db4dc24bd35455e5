#include "ui/main_window/window_files.h"

#include <QFile>

namespace bw {

std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

PatchFileRead LoadPatchFromWindowPath(const QString& path) {
    return LoadPatchFile(NativePath(path));
}

SetFileRead LoadSetFromWindowPath(const QString& path, const SetProgress& progress) {
    return LoadSetFile(NativePath(path), progress);
}

SetFileRead LoadSetFromWindowPath(const QString& path, ReverbArea& reverb,
                                  const SetProgress& progress) {
    return LoadSetFile(NativePath(path), reverb, progress);
}

FileError SavePatchToWindowPath(const QString& path, const PatchData& data) {
    return SavePatchFile(NativePath(path), data);
}

FileError SaveSetToWindowPath(const QString& path, const SetStream& stream,
                              const SetProgress& progress) {
    return SaveSetFile(NativePath(path), stream, progress);
}

FileError SaveSetToWindowPath(const QString& path, const SetStream& stream,
                              const ReverbArea& reverb, const SetProgress& progress) {
    return SaveSetFile(NativePath(path), stream, reverb, progress);
}

}  // namespace bw
