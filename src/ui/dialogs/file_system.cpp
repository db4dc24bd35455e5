#include "ui/dialogs/file_system.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace bw {

namespace {

const QChar kSeparator = QLatin1Char('/');

bool Holds(const QString& root, const QString& path) {
    if (path == root) return true;
    return root.endsWith(kSeparator) ? path.startsWith(root) : path.startsWith(root + kSeparator);
}

QList<Volume> MountedVolumes() {
    QList<Volume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid() || !IsBrowsableFileSystem(info.fileSystemType())) continue;
        const QString root = QDir::cleanPath(info.rootPath());
        // Single files bind-mounted into a container are no drives.
        const QFileInfo file(root);
        if (file.exists() && !file.isDir()) continue;
        volumes.append({root, info.name()});
    }
    return volumes;
}

}  // namespace

bool IsBrowsableFileSystem(QByteArrayView type) {
    static constexpr const char* kLeftOut[] = {
        "squashfs",   "proc",    "sysfs",       "devtmpfs", "devpts",   "cgroup", "cgroup2",
        "securityfs", "debugfs", "tracefs",     "bpf",      "pstore",   "mqueue", "hugetlbfs",
        "configfs",   "fusectl", "binfmt_misc", "autofs",   "efivarfs", "nsfs",   "rpc_pipefs",
    };
    return std::none_of(std::begin(kLeftOut), std::end(kLeftOut),
                        [type](const char* name) { return type == QByteArrayView(name); });
}

QList<Volume> ListVolumes() {
    QList<Volume> volumes = VolumeSource ? VolumeSource() : MountedVolumes();
    for (Volume& v : volumes) v.rootPath = QDir::cleanPath(v.rootPath);
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume& a, const Volume& b) { return a.rootPath < b.rootPath; });
    volumes.erase(
        std::unique(volumes.begin(), volumes.end(),
                    [](const Volume& a, const Volume& b) { return a.rootPath == b.rootPath; }),
        volumes.end());
    if (volumes.isEmpty()) volumes.append({QDir::rootPath(), QString()});
    return volumes;
}

int VolumeOf(const QList<Volume>& volumes, const QString& path) {
    int best = -1;
    for (int i = 0; i < volumes.size(); ++i) {
        if (!Holds(volumes[i].rootPath, path)) continue;
        if (best < 0 || volumes[i].rootPath.size() > volumes[best].rootPath.size()) best = i;
    }
    return best;
}

QString ReadableDirectory(const QString& path) {
    if (path.isEmpty()) return QString();
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return QString();
    return QDir::cleanPath(info.absoluteFilePath());
}

QString JoinPath(const QString& dir, const QString& name) {
    return dir.endsWith(kSeparator) ? dir + name : dir + kSeparator + name;
}

}  // namespace bw
