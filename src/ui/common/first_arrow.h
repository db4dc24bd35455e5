#pragma once

class QKeyEvent;
class QListWidget;

namespace bw {

// Qt makes an entry current without selecting it when a list takes the focus, so the first
// arrow key would move past it: with nothing selected, Up or Down selects the current entry (the
// first when none is) and the key is used up. True when it selected.
bool SelectCurrentOnFirstArrow(QListWidget& list, QKeyEvent& event);

}  // namespace bw
