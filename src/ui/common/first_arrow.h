#pragma once

class QAbstractItemView;
class QKeyEvent;

namespace bw {

// Qt makes an entry current without selecting it when a list takes the focus, so the first
// arrow key would move past it: with nothing selected, Up or Down selects the current entry (the
// first when none is) and the key is used up. True when it selected.
// Assistive technology hears that selection as it hears a later arrow's (ReportCurrentEntry).
bool SelectCurrentOnFirstArrow(QAbstractItemView& list, QKeyEvent& event);

// Tells assistive technology that the current entry of the focused `list` has the focus, as Qt
// does when the current entry moves: a screen reader then reads its name and place ("2 of 8").
// Nothing when the list has no focus or no current entry.
void ReportCurrentEntry(QAbstractItemView& list);
// For a list's focusInEvent: Qt reports the list itself as focused after that handler, which
// hides the entry; the entry is reported once that is done.
void ReportCurrentEntryAfterFocus(QAbstractItemView& list);

}  // namespace bw
