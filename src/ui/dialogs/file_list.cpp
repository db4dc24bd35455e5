#include "ui/dialogs/file_list.h"

#include <QDir>
#include <QKeyEvent>

#include "ui/dialogs/file_system.h"

namespace bw {

FileList::FileList(const QString& path, QWidget* parent)
    : QListWidget(parent), path_(path), filters_{QStringLiteral("*")} {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (!fileName().isEmpty()) emit fileClicked();
    });
    refresh();
}

void FileList::setPattern(const QString& pattern) {
    filters_.clear();
    for (const QString& p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        filters_.append(p.trimmed());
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

void FileList::keyPressEvent(QKeyEvent* event) {
    const QString before = fileName();
    QListWidget::keyPressEvent(event);
    const QString after = fileName();
    if (!after.isEmpty() && after != before) emit fileClicked();
}

}  // namespace bw
