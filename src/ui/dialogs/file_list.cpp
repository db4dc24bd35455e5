#include "ui/dialogs/file_list.h"

#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <algorithm>

#include "ui/common/first_arrow.h"
#include "ui/common/focus_mark_delegate.h"
#include "ui/dialogs/file_system.h"

namespace bw {

FileList::FileList(const QString& path, const QString& pattern, QWidget* parent)
    : QListWidget(parent), path_(path) {
    for (const QString& p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        filters_.append(p.trimmed());
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new FocusMarkDelegate(this));
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (!fileName().isEmpty()) emit fileChosen();
    });
    refresh();
}

void FileList::setPath(const QString& path) {
    path_ = QDir::cleanPath(path);
    refresh();
}

void FileList::refresh() {
    const QString kept = fileName();
    clear();
    if (ReadableDirectory(path_).isEmpty()) return;
    QDir dir(path_);
    dir.setNameFilters(filters_);
    // Without QDir::Hidden and QDir::System, dot files, sockets, devices and dangling links stay
    // out; name filters match in any letter case unless QDir::CaseSensitive is given.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QFileInfo& entry : entries) {
        // QDir lets through links to FIFOs and devices, whose reading may never end; only what
        // is a regular file once links are followed is offered.
        if (entry.isFile()) names.append(entry.fileName());
    }
    addItems(names);
    if (kept.isEmpty()) return;
    const QList<QListWidgetItem*> found = findItems(kept, Qt::MatchExactly);
    if (!found.isEmpty()) setCurrentItem(found.first());
}

bool FileList::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QListWidget::viewportEvent(event);
    // A name wider than the list shows whole as a tool tip; one that fits shows none.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QListWidgetItem* entry = itemAt(help->pos());
    const QRect place = entry ? visualItemRect(entry) : QRect();
    if (entry && (place.left() < 0 || place.right() >= viewport()->width())) {
        QToolTip::showText(help->globalPos(), entry->text(), viewport(), place);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

QString FileList::fileName() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void FileList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool chooses = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // Return, Enter or Space chooses the current file, as a click on it does. Keys that only
    // move the current file choose nothing: browsing must not load or copy a file on the way.
    if (chooses && !(event->modifiers() & ~Qt::KeypadModifier) && currentItem()) {
        setCurrentRow(std::max(currentRow(), 0), QItemSelectionModel::ClearAndSelect);
        event->accept();
        emit fileChosen();
        return;
    }
    if (SelectCurrentOnFirstArrow(*this, *event)) return;
    QListWidget::keyPressEvent(event);
}

// A screen reader hears the entry with the focus mark, not only the list.
void FileList::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    ReportCurrentEntryAfterFocus(*this);
}

}  // namespace bw
