/*
 * Makes the first arrow key in a list without a selection select the current entry instead of
 * moving on.
 */
#include "ui/common/first_arrow.h"

#include <QKeyEvent>
#include <QListWidget>
#include <algorithm>

namespace bw {

bool SelectCurrentOnFirstArrow(QListWidget& list, QKeyEvent& event) {
    const bool arrow = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down;
    if (!arrow || !list.selectedItems().isEmpty() || list.count() == 0) return false;
    // currentRow is -1 when no entry is current, which max turns into row 0.
    list.setCurrentRow(std::max(list.currentRow(), 0), QItemSelectionModel::ClearAndSelect);
    event.accept();
    return true;
}

}  // namespace bw
