#include "ui/common/first_arrow.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QListWidget>
#include <QMetaObject>
#include <algorithm>

namespace bw {

bool SelectCurrentOnFirstArrow(QListWidget& list, QKeyEvent& event) {
    const bool arrow = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down;
    if (!arrow || !list.selectedItems().isEmpty() || list.count() == 0) return false;
    list.setCurrentRow(std::max(list.currentRow(), 0), QItemSelectionModel::ClearAndSelect);
    // The entry was current already, so Qt tells nothing but its new selected state, which a
    // reader does not speak.
    ReportCurrentEntry(list);
    event.accept();
    return true;
}

void ReportCurrentEntry(QAbstractItemView& list) {
    const int row = list.currentIndex().row();
    if (!QAccessible::isActive() || !list.hasFocus() || row < 0) return;
    QAccessibleEvent focus(&list, QAccessible::Focus);
    focus.setChild(row);
    QAccessible::updateAccessibility(&focus);
}

void ReportCurrentEntryAfterFocus(QAbstractItemView& list) {
    QMetaObject::invokeMethod(
        &list, [&list] { ReportCurrentEntry(list); }, Qt::QueuedConnection);
}

}  // namespace bw
