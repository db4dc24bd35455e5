/*
 * Supplies the three lists of a file chooser, for volumes, folders and files, and the path helpers
 * they rest on. Volumes are read once, when the drive list is created; the folder and file lists
 * read the disk again on each refresh. The lists do not know each other: they announce a pick with
 * driveChanged, pathChanged or fileClicked, and their owner passes the path on. DirList::setPath
 * emits its signal for a new path even when called from code, while setDriveOf and
 * FileList::setPath emit none of the three.
 */
#include "ui/dialogs/file_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

namespace bw {

namespace {

// Only a root such as "/" ends in a slash after cleaning; adding another would give "//home".
QString Join(const QString& dir, const QString& name) {
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

// The slash keeps the match to whole folder names: "/media/usb" holds "/media/usb/a" but not
// "/media/usb2/a". Both paths must be cleaned, and letter case counts.
bool Holds(const QString& root, const QString& path) {
    if (path == root) return true;
    return root.endsWith('/') ? path.startsWith(root) : path.startsWith(root + '/');
}

QList<Volume> MountedVolumes() {
    QList<Volume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid()) continue;
        const QString root = QDir::cleanPath(info.rootPath());
        // Single files bind-mounted into a container are no drives.
        const QFileInfo file(root);
        if (file.exists() && !file.isDir()) continue;
        volumes.append({root, info.name()});
    }
    return volumes;
}

}  // namespace

// The result is sorted by root, has no root twice and is never empty, so the drive list has at
// least one entry. VolumeSource, when set, replaces the mounted volumes.
QList<Volume> ListVolumes() {
    QList<Volume> volumes = VolumeSource ? VolumeSource() : MountedVolumes();
    // Cleaning comes before sorting so that "/data/" and "/data" become equal; sorting then puts
    // equal roots side by side, as std::unique needs.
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

// The longest matching root wins, because mounts nest: with "/" and "/home", the path
// "/home/music" lies in both and gives the index of "/home". Returns -1 when no volume holds the
// path.
int VolumeOf(const QList<Volume>& volumes, const QString& path) {
    int best = -1;
    for (int i = 0; i < volumes.size(); ++i) {
        if (!Holds(volumes[i].rootPath, path)) continue;
        if (best < 0 || volumes[i].rootPath.size() > volumes[best].rootPath.size()) best = i;
    }
    return best;
}

// Returns the cleaned absolute path, or an empty string as the sign of failure. A folder needs the
// execute permission as well as the read one: without it its names could be listed but its entries
// not reached. Links are not resolved in the result.
QString ReadableDirectory(const QString& path) {
    if (path.isEmpty()) return QString();
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return QString();
    return QDir::cleanPath(info.absoluteFilePath());
}

// --- DriveList ---

DriveList::DriveList(QWidget* parent) : QComboBox(parent), volumes_(ListVolumes()) {
    for (const Volume& v : volumes_)
        addItem(v.label.isEmpty() ? v.rootPath : v.rootPath + " [" + v.label + "]");
    // activated reports only the user's picks, unlike currentIndexChanged, so setDriveOf does not
    // come back as driveChanged.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index == shown_) return;
        shown_ = index;
        emit driveChanged();
    });
}

QString DriveList::drive() const {
    // The current index is -1 when no entry is shown, and the result is then empty.
    const int i = currentIndex();
    return i >= 0 && i < volumes_.size() ? volumes_[i].rootPath : QString();
}

void DriveList::setDriveOf(const QString& path) {
    shown_ = VolumeOf(volumes_, path);
    setCurrentIndex(shown_);
}

// --- DirList ---

DirList::DirList(const QString& path, QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(8);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    path_ = ReadableDirectory(path);
    if (path_.isEmpty()) path_ = QDir::rootPath();
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { open(item); });
    refresh();
}

// On failure the old path and tree stay as they were. On success path_ changes before the refresh,
// which reads it, and the signal follows once the tree is complete.
bool DirList::setPath(const QString& path) {
    const QString dir = ReadableDirectory(path);
    if (dir.isEmpty()) return false;
    const bool changed = dir != path_;
    path_ = dir;
    refresh();
    if (changed) emit pathChanged();
    return true;
}

void DirList::refresh() {
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    auto add = [](QTreeWidgetItem* item, const QIcon& icon, const QString& path) {
        item->setIcon(0, icon);
        item->setData(0, Qt::UserRole, path);
        return item;
    };
    // "/home/music" splits into "home" and "music" under a top item "/"; for the root itself no
    // parts remain and "/" is the only open folder.
    QStringList parts = path_.split('/', Qt::SkipEmptyParts);
    QString full =
        path_.startsWith('/') || parts.isEmpty() ? QStringLiteral("/") : parts.takeFirst() + '/';
    QTreeWidgetItem* current = add(new QTreeWidgetItem(this, {full}), open, full);
    for (const QString& part : parts) {
        full = Join(full, part);
        current = add(new QTreeWidgetItem(current, {part}), open, full);
    }
    const QFileInfoList subdirs =
        QDir(path_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subdirs)
        add(new QTreeWidgetItem(current, {sub.fileName()}), closed, Join(path_, sub.fileName()));
    expandAll();
    setCurrentItem(current);
    scrollToItem(current);
}

void DirList::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {
    // Everything stays expanded: no branch arrows that promise folding.
}

void DirList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        open(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// setPath rebuilds the tree and deletes this item, so the item must not be used after the call.
void DirList::open(QTreeWidgetItem* item) {
    if (item) setPath(item->data(0, Qt::UserRole).toString());
}

// --- FileList ---

FileList::FileList(const QString& path, QWidget* parent)
    : QListWidget(parent), path_(path), filters_{QStringLiteral("*")} {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A click can also clear the selection, for instance with Ctrl held; no file is then chosen
    // and nothing is emitted.
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (!fileName().isEmpty()) emit fileClicked();
    });
    refresh();
}

// "*.syx; *.d50" becomes the two filters "*.syx" and "*.d50"; empty pieces between semicolons are
// skipped.
void FileList::setPattern(const QString& pattern) {
    filters_.clear();
    for (const QString& p : pattern.split(';', Qt::SkipEmptyParts)) filters_.append(p.trimmed());
    refresh();
}

// Unlike DirList::setPath this takes the path without checking it; an unreadable folder simply
// shows as an empty list.
void FileList::setPath(const QString& path) {
    path_ = QDir::cleanPath(path);
    refresh();
}

void FileList::refresh() {
    // The name is saved before clear() removes the items, so the selection survives a refresh if
    // the file is still listed. Restoring it emits no fileClicked, as no item was clicked.
    const QString kept = fileName();
    clear();
    if (ReadableDirectory(path_).isEmpty()) return;
    QDir dir(path_);
    dir.setNameFilters(filters_);
    // Without QDir::Hidden and QDir::System, dot files, sockets and devices stay out; name
    // filters match in any letter case unless QDir::CaseSensitive is given.
    addItems(dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    if (kept.isEmpty()) return;
    const QList<QListWidgetItem*> found = findItems(kept, Qt::MatchExactly);
    if (!found.isEmpty()) setCurrentItem(found.first());
}

QString FileList::fileName() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// Keys count as a click only when they move the selection to another file: an arrow key from one
// file to the next emits fileClicked, a key that leaves the selection alone does not.
void FileList::keyPressEvent(QKeyEvent* event) {
    const QString before = fileName();
    QListWidget::keyPressEvent(event);
    const QString after = fileName();
    if (!after.isEmpty() && after != before) emit fileClicked();
}

}  // namespace bw
