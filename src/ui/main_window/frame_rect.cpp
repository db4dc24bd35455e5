/*
 * Paints a bordered rectangle that lets mouse events through and takes no focus.
 */
#include "ui/main_window/frame_rect.h"

#include <QPainter>

namespace bw {

FrameRect::FrameRect(std::optional<QColor> fill, QWidget* parent) : QWidget(parent), fill_(fill) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void FrameRect::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    painter.setBrush(fill_ ? QBrush(*fill_) : QBrush(Qt::NoBrush));
    // A one-pixel outline reaches past the given size, so a 10 by 4 widget passes 9 by 3.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace bw
