/*
 * Converts a QString path to a std::filesystem::path through its encoded bytes.
 */
#include "ui/main_window/window_files.h"

#include <QFile>

namespace bw {

std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace bw
