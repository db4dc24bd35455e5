#include "ui/main_window/bank_list.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "ui/common/first_arrow.h"
#include "ui/common/focus_mark_delegate.h"

namespace bw {

namespace {

// Rows of 15 pixels, the line height the list is sized for, so that eight entries fill it without a
// scroll bar; only a font taller than that makes them taller. The width is counted in characters
// of the fixed-pitch font: laying the text out just to measure it would slow down the start. The
// current entry of the focused list has the focus mark.
class RowDelegate : public FocusMarkDelegate {
  public:
    using FocusMarkDelegate::FocusMarkDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics& metrics = option.fontMetrics;
        const auto chars = static_cast<int>(index.data(Qt::DisplayRole).toString().size());
        return {(chars + 1) * metrics.averageCharWidth(),
                std::max(metrics.height(), BankList::kRowHeight)};
    }
};

}  // namespace

BankList::BankList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(false);
    setUniformItemSizes(true);
    setItemDelegate(new RowDelegate(this));
}

void BankList::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    pressed_ = true;
}

// The click is reported on release, so that a press dragged over several entries counts once,
// with the entry it ended on.
void BankList::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (!pressed_) return;
    pressed_ = false;
    emit userChoice();
}

void BankList::keyPressEvent(QKeyEvent* event) {
    if (SelectCurrentOnFirstArrow(*this, *event)) {
        emit userChoice();
        return;
    }
    const QList<QListWidgetItem*> before = selectedItems();
    QListWidget::keyPressEvent(event);
    if (selectedItems() != before) emit userChoice();
}

// A screen reader hears the entry with the focus mark, not only the list.
void BankList::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    ReportCurrentEntryAfterFocus(*this);
}

}  // namespace bw
