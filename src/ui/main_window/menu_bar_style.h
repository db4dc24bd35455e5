#pragma once

#include <QProxyStyle>

namespace bw {

// The desktop's style for the menu bar, but in keyboard mode (after Alt alone) the current menu
// title is drawn highlighted as when its menu is open; some styles, Fusion among them, draw it
// plain until a menu opens, so the menu bar would look as if Alt had done nothing. Hovering with
// the mouse looks as before.
class MenuBarStyle : public QProxyStyle {
    Q_OBJECT
  public:
    // A style of the application style's kind, owned by `owner`.
    explicit MenuBarStyle(QObject* owner);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

}  // namespace bw
