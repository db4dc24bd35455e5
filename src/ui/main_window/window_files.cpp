#include "ui/main_window/window_files.h"

#include <QFile>

namespace bw {

std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

PatchFileRead LoadPatchFile(const QString& path) {
    return LoadPatchFile(NativePath(path));
}

SetFileRead LoadSetFile(const QString& path, const SetProgress& progress) {
    return LoadSetFile(NativePath(path), progress);
}

SetFileRead LoadSetFile(const QString& path, ReverbArea& reverb, const SetProgress& progress) {
    return LoadSetFile(NativePath(path), reverb, progress);
}

FileError SavePatchFile(const QString& path, const PatchData& data) {
    return SavePatchFile(NativePath(path), data);
}

FileError SaveSetFile(const QString& path, const SetStream& stream, const SetProgress& progress) {
    return SaveSetFile(NativePath(path), stream, progress);
}

FileError SaveSetFile(const QString& path, const SetStream& stream, const ReverbArea& reverb,
                      const SetProgress& progress) {
    return SaveSetFile(NativePath(path), stream, reverb, progress);
}

FileError SaveFileAtomically(const QString& path, std::span<const std::uint8_t> bytes) {
    return SaveFileAtomically(NativePath(path), bytes);
}

}  // namespace bw
