#include "ui/common/focus_mark_delegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPen>

namespace bw {

void FocusMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The view marks the current entry of a focused list with State_HasFocus; the style's own
    // mark, drawn or not, gives way to this one.
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    if (!(option.state & QStyle::State_HasFocus)) return;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Every other device pixel, one device pixel wide.
    QPen pen(option.palette.color(QPalette::Text), 0);
    pen.setDashPattern({1.0, 1.0});
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // An entry wider than the list is marked up to the list's edge, so the mark stays closed.
    QRect mark = option.rect;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        mark = mark.intersected(view->viewport()->rect());
    painter->drawRect(mark.adjusted(0, 0, -1, -1));
    painter->restore();
}

}  // namespace bw
