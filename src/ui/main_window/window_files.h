#pragma once

#include <QString>
#include <filesystem>

namespace bw {

// The path the file layer's loads and saves (file_access.h) take for a path the window shows.
// The file layer takes paths as bytes; a QString path becomes them as Qt encodes file names
// (QFile::encodeName), so a name the dialogs list names the same file there.
std::filesystem::path NativePath(const QString& path);

}  // namespace bw
