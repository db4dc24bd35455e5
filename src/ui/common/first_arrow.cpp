/*
 * Selects a list's current entry on the first arrow key and reports it to assistive technology, at
 * once or through the event queue; the report checks focus and row when it runs, so a queued one
 * lapses if the focus has gone.
 */
#include "ui/common/first_arrow.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMetaObject>
#include <algorithm>

namespace bw {

bool SelectCurrentOnFirstArrow(QAbstractItemView& list, QKeyEvent& event) {
    const bool arrow = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down;
    QAbstractItemModel* model = list.model();
    if (!arrow || !model || model->rowCount() == 0 || list.selectionModel()->hasSelection()) {
        return false;
    }
    // Without a current entry row() is -1, which becomes row 0.
    const int row = std::max(list.currentIndex().row(), 0);
    list.selectionModel()->setCurrentIndex(model->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect);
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
    // With the list as context object, Qt drops the queued call if the list is destroyed first, so
    // the captured reference is not used afterwards.
    QMetaObject::invokeMethod(
        &list, [&list] { ReportCurrentEntry(list); }, Qt::QueuedConnection);
}

}  // namespace bw
