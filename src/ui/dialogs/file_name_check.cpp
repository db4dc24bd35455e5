/*
 * Decides whether a name reads on screen exactly as it is stored. ICU cuts the name into grapheme
 * clusters, ClusterShows decodes the UTF-16 units of each into code points, and one bad code point
 * refuses the whole name. Clusters matter because a variation selector or tag may stay only as
 * part of an emoji.
 */
#include "ui/dialogs/file_name_check.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QChar>
#include <memory>

namespace bw {

namespace {

bool IsControlOrLineEnd(UChar32 c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool IsTag(UChar32 c) {
    return c >= 0xE0020 && c <= 0xE007F;
}

// A character of `cluster` that shows as nothing and that the cluster does not need.
bool HidesIn(UChar32 c, bool emoji) {
    if (!u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
    if (c == 0x200C || c == 0x200D) return false;
    return !(emoji && (u_hasBinaryProperty(c, UCHAR_VARIATION_SELECTOR) || IsTag(c)));
}

// Whether the code points [start, end) of `text`, one grapheme cluster, all show.
bool ClusterShows(const icu::UnicodeString& text, int32_t start, int32_t end) {
    const UChar* units = text.getBuffer() + start;
    const int32_t length = end - start;
    // Asked of the whole cluster: U+2764 U+FE0F is a listed emoji sequence, so its selector
    // passes; "a" with U+FE0F is none, so the same selector fails.
    const bool emoji = u_stringHasBinaryProperty(units, length, UCHAR_RGI_EMOJI) != 0;
    for (int32_t i = 0; i < length; ++i) {
        UChar32 c = units[i];
        if (QChar::isHighSurrogate(units[i]) && i + 1 < length &&
            QChar::isLowSurrogate(units[i + 1])) {
            c = static_cast<UChar32>(QChar::surrogateToUcs4(units[i], units[i + 1]));
            ++i;
        } else if (QChar::isSurrogate(units[i])) {
            return false;  // unpaired: no character at all
        }
        if (IsControlOrLineEnd(c) || HidesIn(c, emoji)) return false;
    }
    return true;
}

}  // namespace

bool ShowsAsTyped(const QString& name) {
    // A read-only alias of the name's own buffer, not a copy: `name` has to stay unchanged while
    // `text` is used.
    const icu::UnicodeString text(false, reinterpret_cast<const UChar*>(name.utf16()),
                                  static_cast<int32_t>(name.size()));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !clusters) return false;
    clusters->setText(text);
    // An empty name has no clusters, so the loop is skipped and the answer is true.
    for (int32_t start = clusters->first(), end = clusters->next(); end != icu::BreakIterator::DONE;
         start = end, end = clusters->next()) {
        if (!ClusterShows(text, start, end)) return false;
    }
    return true;
}

}  // namespace bw
