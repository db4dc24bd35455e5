#pragma once

#include <QString>

namespace bw {

// Whether each character of a file name typed into the save dialog shows as itself, so that the
// file made has the name the user sees. Returns false for a name that holds a control character,
// a line end, a line or paragraph separator, an unpaired surrogate, or a character that shows as
// nothing by Unicode's Default_Ignorable_Code_Point; except the zero width joiner and non-joiner
// (which Persian and Indic words and emoji need), and a variation selector or tag character that
// is part of an emoji sequence Unicode recommends (a red heart, a keycap, a subdivision flag).
bool ShowsAsTyped(const QString& name);

}  // namespace bw
