#pragma once

#include <QAccessibleTextInterface>
#include <QRect>
#include <QString>

class QWidget;

namespace bw {

// `text` without the spaces that fill a fixed-width field to its end: what a screen reader hears
// of a patch name or a status.
QString WithoutFill(const QString& text);

// The text interface of a line that is read but neither edited nor selected in, such as the
// status line and the drive list's shown entry: a screen reader reads a control's text through
// it, by character, word or line, and finds where each character is drawn.
class ReadOnlyAccessibleText : public QAccessibleTextInterface {
  public:
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // The characters from `startOffset` up to `endOffset`; an end of -1 is the text's end.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  protected:
    // The text shown.
    virtual QString shownText() const = 0;
    // The widget that draws it in its own font.
    virtual const QWidget* textWidget() const = 0;
    // The band the line is drawn in, in the widget's coordinates; the text starts at its left
    // edge and is centred in its height.
    virtual QRect textArea() const = 0;
};

}  // namespace bw
