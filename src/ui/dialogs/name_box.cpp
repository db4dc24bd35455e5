/*
 * Gives a line edit its own accessible object, so that a screen reader gets its answers from here
 * and not from Qt's interface for line edits. The first box built installs a factory, which Qt
 * asks for an interface and which answers for this one class. The accessible object keeps no copy
 * of the text or selection: it reads them from the box, changes them through the box's setters,
 * and clamps the reader's offsets before it cuts text with them. The box works out where a
 * character is drawn, and reports a selection it already has once it gets the focus.
 */
#include "ui/dialogs/name_box.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMetaObject>
#include <algorithm>

namespace bw {

namespace {

class NameBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
  public:
    explicit NameBoxAccessible(NameBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}
    // The cast holds because the constructor takes nothing but a NameBox.
    NameBox* box() const { return static_cast<NameBox*>(widget()); }

    // Each interface is a separate base at its own address, so the pointer is cast to that base
    // before it becomes a void pointer; passing plain `this` would hand the reader the wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !box()->isReadOnly();
        s.readOnly = box()->isReadOnly();
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->text();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value)
            box()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    // The text interface.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, index 0; for any other index both offsets stay 0.
        if (selectionIndex != 0 || !box()->hasSelectedText()) return;
        *startOffset = box()->selectionStart();
        *endOffset = box()->selectionEnd();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        const int start = clamped(startOffset);
        // The box takes a start and a length, and a negative length selects backwards: offsets 5
        // and 2 become start 5, length -3, which selects 2 to 5 with the cursor at 2.
        box()->setSelection(start, clamped(endOffset) - start);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        const int start = clamped(startOffset);
        // A negative end means the end of the text, and an end before the start gives an empty
        // string: in "*.syx", 2 and -1 give "syx", while 3 and 1 give nothing.
        const int end = endOffset < 0 ? characterCount() : std::max(clamped(endOffset), start);
        return box()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(box()->text().size()); }
    QRect characterRect(int offset) const override {
        const QRect local = box()->characterRect(offset);
        // Readers work in screen coordinates. An empty rectangle is returned as it is, not moved,
        // so that it still means no character.
        return local.isEmpty() ? QRect() : local.translated(box()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = box()->mapFromGlobal(point);
        // The bounds are tested first because the box would name a nearby position even for a
        // point outside it.
        return box()->rect().contains(local) ? box()->cursorPositionAt(local) : -1;
    }
    // The line edit scrolls to keep its cursor in view, so moving the cursor does the scrolling;
    // it also drops the selection.
    void scrollToSubstring(int, int endIndex) override { box()->setCursorPosition(endIndex); }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        // One run without attributes of its own: the box's font and colours throughout.
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // The editable text interface.
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        const int start = clamped(startOffset);
        const int end = std::max(clamped(endOffset), start);
        const QString before = box()->text();
        // With "*.syx", replacing 0 to 1 by "bank" joins "", "bank" and ".syx" into "bank.syx".
        box()->setText(before.left(start) + text + before.mid(end));
        // setText leaves the cursor at the end of the whole text, so it is put after the new part
        // here, at 4 in that example.
        box()->setCursorPosition(start + static_cast<int>(text.size()));
    }

  private:
    // The text's length is itself a valid offset, the place after the last character: for "*.syx",
    // 9 becomes 5 and -1 becomes 0.
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

QAccessibleInterface* NameBoxFactory(const QString& className, QObject* object) {
    // Qt asks with the object's class name and then those of its base classes, so the cast also
    // holds for a subclass. Null leaves the object to other factories.
    if (className == QLatin1String(NameBox::staticMetaObject.className()))
        return new NameBoxAccessible(static_cast<NameBox*>(object));
    return nullptr;
}

}  // namespace

NameBox::NameBox(QWidget* parent) : QLineEdit(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(NameBoxFactory);
        return true;
    }();
    (void)accessible;
}

QRect NameBox::characterRect(int offset) const {
    const QString shown = displayText();
    if (offset < 0 || offset >= shown.size()) return {};
    // The cursor's place gives the text's left edge as it is scrolled.
    const QFontMetrics metrics(font());
    const QRect cursor = cursorRect();
    // The text's left edge is the cursor's x less the width before the cursor. With the cursor at
    // x 44 after 40 pixels of text, the edge is 4, and a character with 16 pixels before it starts
    // at 20.
    const int left = cursor.center().x() - metrics.horizontalAdvance(shown.left(cursorPosition())) +
                     metrics.horizontalAdvance(shown.left(offset));
    const int top = cursor.top() + (cursor.height() - metrics.height()) / 2;
    return {left, top, metrics.horizontalAdvance(shown.at(offset)), metrics.height()};
}

// The queued call has the box as its context, so Qt drops it if the box is destroyed first.
void NameBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The dialog selects the name before the box has the focus; a reader that follows only the
    // selection's events hears it again once Qt has reported the box focused, after this handler.
    QMetaObject::invokeMethod(
        this, [this] { reportSelection(); }, Qt::QueuedConnection);
}

void NameBox::reportSelection() {
    // Checked when the queued call runs, as the focus or the selection may have gone since it was
    // posted.
    if (!QAccessible::isActive() || !hasFocus() || !hasSelectedText()) return;
    const int start = selectionStart();
    QAccessibleTextSelectionEvent selection(this, start, start + selectionLength());
    // A selection made backwards has its cursor at the start, so the cursor's place is passed
    // separately.
    selection.setCursorPosition(cursorPosition());
    QAccessible::updateAccessibility(&selection);
}

}  // namespace bw
