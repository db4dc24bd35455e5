#include "ui/dialogs/dir_list.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

#include "ui/common/focus_mark_delegate.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/file_system.h"

namespace bw {

DirList::DirList(const QString& path, QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    // Assistive technology lists the hidden header too; without a label it would read "1".
    setHeaderLabel(texts::kFolderListName);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(8);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new FocusMarkDelegate(this));
    // An unreadable start falls back to the root, so path_ is not left empty. refresh() is called
    // directly, so construction emits no pathChanged.
    path_ = ReadableDirectory(path);
    if (path_.isEmpty()) path_ = QDir::rootPath();
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { open(item); });
    refresh();
}

bool DirList::setPath(const QString& path) {
    const QString dir = ReadableDirectory(path);
    if (dir.isEmpty()) return false;
    // The same folder is still read again from disk, only without the signal. The signal comes
    // last, so a receiver already finds the new path and the rebuilt tree.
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
    const QChar separator = QLatin1Char('/');
    QStringList parts = path_.split(separator, Qt::SkipEmptyParts);
    QString full = path_.startsWith(separator) || parts.isEmpty() ? QString(separator)
                                                                  : parts.takeFirst() + separator;
    QTreeWidgetItem* current = add(new QTreeWidgetItem(this, {full}), open, full);
    for (const QString& part : parts) {
        full = JoinPath(full, part);
        current = add(new QTreeWidgetItem(current, {part}), open, full);
    }
    for (const QString& sub : SubfolderNames(path_))
        add(new QTreeWidgetItem(current, {sub}), closed, JoinPath(path_, sub));
    // Only a folder with listed subfolders is expanded: assistive technology reports the others
    // neither expanded nor expandable, as they are.
    for (QTreeWidgetItem* item = current; item; item = item->parent())
        item->setExpanded(item->childCount() > 0);
    setCurrentItem(current);
    scrollToItem(current);
    // "Where am I" answers with the folder listed, which the tree shows only in parts.
    if (accessibleDescription() != path_) setAccessibleDescription(path_);
}

void DirList::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {
    // Everything stays expanded: no branch arrows that promise folding.
}

// Enter is consumed here, so it does not travel on to the parent dialog, where it could press a
// default button.
void DirList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        open(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The path is copied out of the item first, because the refresh inside setPath deletes the items.
void DirList::open(QTreeWidgetItem* item) {
    if (item) setPath(item->data(0, Qt::UserRole).toString());
}

}  // namespace bw
