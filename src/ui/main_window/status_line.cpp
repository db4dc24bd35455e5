#include "ui/main_window/status_line.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>

#include "ui/common/accessible_text.h"

namespace bw {

namespace {

class StatusLineAccessible : public QAccessibleWidget, public ReadOnlyAccessibleText {
  public:
    explicit StatusLineAccessible(StatusLine* line)
        : QAccessibleWidget(line, QAccessible::StatusBar) {}
    StatusLine* line() const { return static_cast<StatusLine*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && line()->accessibleName().isEmpty())
            return WithoutFill(line()->text());
        return QAccessibleWidget::text(t);
    }
    // Both bases have a text(); the interface's is the range of characters.
    using ReadOnlyAccessibleText::text;

  protected:
    // A patch name fills its field with spaces; they are shown but not read.
    QString shownText() const override { return WithoutFill(line()->text()); }
    const QWidget* textWidget() const override { return line(); }
    QRect textArea() const override {
        return line()->contentsRect().adjusted(std::max(line()->indent(), 0), 0, 0, 0);
    }
};

QAccessibleInterface* StatusLineFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(StatusLine::staticMetaObject.className()))
        return new StatusLineAccessible(static_cast<StatusLine*>(object));
    return nullptr;
}

}  // namespace

StatusLine::StatusLine(const QString& text, QWidget* parent) : QLabel(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(StatusLineFactory);
        return true;
    }();
    (void)accessible;
    setTextFormat(Qt::PlainText);
    setText(text);
}

void StatusLine::setStatus(const QString& text) {
    const QString before = this->text();
    if (text == before) return;
    // QLabel tells of the new name; a reader that follows the status bar's text needs the text
    // itself.
    setText(text);
    QAccessibleTextUpdateEvent event(this, 0, WithoutFill(before), WithoutFill(text));
    QAccessible::updateAccessibility(&event);
}

}  // namespace bw
