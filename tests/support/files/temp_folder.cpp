/*
 * Keeps one QTemporaryDir and the process's current directory in step: the constructor stores the
 * canonical path the other methods build on, and enter() and leave() move the process in and out
 * of it.
 */
#include "support/files/temp_folder.h"

#include <QDir>
#include <QFileInfo>

namespace bw::testing {

namespace {

std::unique_ptr<QTemporaryDir> MakeDir(const QString& templatePath) {
    return templatePath.isEmpty() ? std::make_unique<QTemporaryDir>()
                                  : std::make_unique<QTemporaryDir>(templatePath);
}

}  // namespace

TempFolder::TempFolder(const QString& templatePath) : dir_(MakeDir(templatePath)) {
    if (dir_->isValid()) path_ = QFileInfo(dir_->path()).canonicalFilePath();
}

TempFolder::~TempFolder() {
    // The body runs before dir_ is destroyed, so the process has moved out by the time the folder
    // is deleted.
    leave();
}

QString TempFolder::filePath(const QString& relative) const {
    return path_ + QLatin1Char('/') + relative;
}

bool TempFolder::makeFolders(const QStringList& relative) const {
    QDir root(path_);
    for (const QString& folder : relative) {
        if (!root.mkpath(folder)) return false;
    }
    return isValid();
}

bool TempFolder::enter(const QString& relative) {
    if (!isValid()) return false;
    // A second enter() keeps the directory saved by the first, so leave() skips the subfolder in
    // between.
    if (before_.isEmpty()) before_ = QDir::currentPath();
    return QDir::setCurrent(relative.isEmpty() ? path_ : filePath(relative));
}

void TempFolder::leave() {
    if (before_.isEmpty()) return;
    QDir::setCurrent(before_);
    before_.clear();
}

}  // namespace bw::testing
