#include "ui/dialogs/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "ui/dialogs/mount_table.h"

namespace bw {

namespace {

const QChar kSeparator = QLatin1Char('/');

// What a helper thread reading a directory shares with the thread waiting on it. The helper
// holds a share of its own, so it may finish long after the waiter gave up, even while the
// program ends.
struct DirectoryRead {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool readable = false;
};

// The helper's work, on the C library alone: nothing of Qt's that may be gone by the time a
// stalled file system lets it go on.
bool CanList(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::access(path.c_str(), R_OK | X_OK) != 0) return false;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    errno = 0;
    const bool read = ::readdir(dir) != nullptr || errno == 0;
    ::closedir(dir);
    return read;
}

// Null when no thread can be had.
std::shared_ptr<DirectoryRead> StartRead(std::string path) {
    auto read = std::make_shared<DirectoryRead>();
    try {
        std::thread([read, path = std::move(path)] {
            const bool readable = CanList(path);
            const std::lock_guard lock(read->mutex);
            read->readable = readable;
            read->done = true;
            read->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return read;
}

bool Answered(DirectoryRead& read) {
    const std::lock_guard lock(read.mutex);
    return read.done;
}

}  // namespace

QList<Volume> MountTableVolumes::volumes() const {
    return MountedVolumes();
}

QList<Volume> ListVolumes(const VolumeSource& source) {
    QList<Volume> volumes = source.volumes();
    for (Volume& v : volumes) v.rootPath = QDir::cleanPath(v.rootPath);
    // Of the same path, an offered one comes first and is the one kept.
    std::sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) {
        return a.rootPath != b.rootPath ? a.rootPath < b.rootPath : a.offered > b.offered;
    });
    volumes.erase(
        std::unique(volumes.begin(), volumes.end(),
                    [](const Volume& a, const Volume& b) { return a.rootPath == b.rootPath; }),
        volumes.end());
    if (volumes.isEmpty()) volumes.append({QDir::rootPath(), QString()});
    return volumes;
}

bool PathHolds(const QString& root, const QString& path) {
    if (path == root) return true;
    return root.endsWith(kSeparator) ? path.startsWith(root) : path.startsWith(root + kSeparator);
}

int VolumeOf(const QList<Volume>& volumes, const QString& path) {
    int best = -1;
    for (int i = 0; i < volumes.size(); ++i) {
        if (!PathHolds(volumes[i].rootPath, path)) continue;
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

QString ReadableDirectoryWithin(const QString& path, std::chrono::milliseconds wait) {
    if (path.isEmpty()) return QString();
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Reads that have not answered yet, by path: a dead drive picked again adds no thread.
    static QHash<QString, std::shared_ptr<DirectoryRead>> unanswered;
    for (auto it = unanswered.begin(); it != unanswered.end();)
        it = Answered(*it.value()) ? unanswered.erase(it) : std::next(it);
    // One that has answered since is not asked: the drive may have come back meanwhile.
    std::shared_ptr<DirectoryRead> read = unanswered.take(absolute);
    if (!read) read = StartRead(QFile::encodeName(absolute).toStdString());
    if (!read) return QString();
    std::unique_lock lock(read->mutex);
    if (!read->answered.wait_for(lock, wait, [&read] { return read->done; })) {
        lock.unlock();
        unanswered.insert(absolute, std::move(read));
        return QString();
    }
    return read->readable ? absolute : QString();
}

bool ListedBefore(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

bool EntryIsOfKind(int folder, const char* name, unsigned char type, unsigned char kind) {
    if (type != DT_LNK && type != DT_UNKNOWN) return type == kind;
    struct stat st {};
    return ::fstatat(folder, name, &st, 0) == 0 && IFTODT(st.st_mode) == kind;
}

QStringList SubfolderNames(const QString& path) {
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        // Without QDir::Hidden: "." and ".." and dot folders stay out.
        if (entry->d_name[0] == '.') continue;
        // A link to a device or FIFO is no folder.
        if (EntryIsOfKind(::dirfd(dir), entry->d_name, entry->d_type, DT_DIR))
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), ListedBefore);
    return names;
}

QString JoinPath(const QString& dir, const QString& name) {
    return dir.endsWith(kSeparator) ? dir + name : dir + kSeparator + name;
}

}  // namespace bw
