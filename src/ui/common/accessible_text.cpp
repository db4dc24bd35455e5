/*
 * Answers a screen reader's queries about one drawn line from the string, widget and band that a
 * subclass supplies. Nothing is kept between calls, so an offset is checked against the text as it
 * is now. Hit testing goes through characterRect, so the two agree.
 */
#include "ui/common/accessible_text.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

namespace bw {

QString WithoutFill(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.left(end);
}

void ReadOnlyAccessibleText::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString ReadOnlyAccessibleText::text(int startOffset, int endOffset) const {
    const QString shown = shownText();
    const auto count = static_cast<int>(shown.size());
    const int start = std::clamp(startOffset, 0, count);
    // With `start` as the lower bound the length cannot go negative: of 5 characters, (3, 1) gives
    // an empty string.
    const int end = endOffset < 0 ? count : std::clamp(endOffset, start, count);
    return shown.mid(start, end - start);
}

int ReadOnlyAccessibleText::characterCount() const {
    return static_cast<int>(shownText().size());
}

QRect ReadOnlyAccessibleText::characterRect(int offset) const {
    const QString shown = shownText();
    if (offset < 0 || offset >= shown.size()) return {};
    const QWidget* widget = textWidget();
    const QFontMetrics metrics(widget->font());
    const QRect area = textArea();
    // The prefix is measured as one string, so kerning between its characters counts.
    const int left = area.left() + metrics.horizontalAdvance(shown.left(offset));
    const int top = area.top() + (area.height() - metrics.height()) / 2;
    const QRect local(left, top, metrics.horizontalAdvance(shown.at(offset)), metrics.height());
    // Accessibility works in screen coordinates, as does the point that offsetAtPoint compares.
    return local.translated(widget->mapToGlobal(QPoint(0, 0)));
}

int ReadOnlyAccessibleText::offsetAtPoint(const QPoint& point) const {
    for (int offset = 0, count = characterCount(); offset < count; ++offset) {
        if (characterRect(offset).contains(point)) return offset;
    }
    return -1;
}

QString ReadOnlyAccessibleText::attributes(int, int* startOffset, int* endOffset) const {
    // One run without attributes of its own: the widget's font and colours throughout.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

}  // namespace bw
