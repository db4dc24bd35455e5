#pragma once

#include <QStyledItemDelegate>

namespace bw {

// Paints the entries of a list as the style does, and around the current entry of the list that
// has the focus the classic dotted focus rectangle in the list's text colour, whatever the style
// draws or leaves out, so the focused list can be told from one that only holds a selection.
class FocusMarkDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace bw
