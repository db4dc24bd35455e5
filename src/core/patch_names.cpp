/*
 * Translates patch names between text and the 18 codes in a patch's cells, with a code being a
 * position in PatchChars. Decoding skips codes beyond the table, while encoding refuses text it
 * cannot hold exactly. EncodePatchName touches no patch; SetPatchNameCodes writes the codes, so
 * check the error in between: a failed result's zeros would write a blank name.
 */
#include "core/patch_names.h"

#include <algorithm>
#include <cassert>

#include "core/patch.h"

namespace bw {

std::string DecodePatchName(std::span<const std::uint8_t> data) {
    assert(data.size() >= kNameFirstCell + kNameCodes);
    std::string text;
    text.reserve(kNameCodes);
    for (const std::uint8_t v : data.subspan(kNameFirstCell, kNameCodes)) {
        // A skipped code leaves no gap, so the characters after it move left.
        if (v < PatchChars.size()) text.push_back(PatchChars[v]);
    }
    return text;
}

std::string ShownName(std::span<const std::uint8_t> data) {
    std::string name = DecodePatchName(data);
    // For a name of spaces alone the search gives npos, and npos + 1 wraps to 0, so everything is
    // erased.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

}  // namespace bw

namespace bw {

namespace {

// The length of the UTF-8 sequence that starts at `text[at]`, or 1 when none does.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    // A sequence cut off by the end of the text counts as a single byte.
    if (at + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

}  // namespace

EncodedName EncodePatchName(std::string_view text) {
    EncodedName result;
    if (text.empty()) {
        result.error = NameTextError::Empty;
        return result;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (PatchChars.find(text[i]) == std::string_view::npos) {
            result.error = NameTextError::OutsideTable;
            result.character = std::string(text.substr(i, Utf8Length(text, i)));
            result.offset = i;
            return result;
        }
    }
    // Every character is now known to be in the table and one byte long, so the byte count is the
    // character count.
    if (text.size() > kNameCodes) {
        result.error = NameTextError::TooLong;
        return result;
    }
    // Codes past the text stay 0, the space: "A" gives 1 and then seventeen zeros.
    for (std::size_t i = 0; i < text.size(); ++i) {
        result.codes[i] = static_cast<std::uint8_t>(PatchChars.find(text[i]));
    }
    return result;
}

void SetPatchNameCodes(std::span<std::uint8_t> data, const std::array<std::uint8_t, 18>& codes) {
    assert(data.size() >= kNameFirstCell + kNameCodes);
    std::copy(codes.begin(), codes.end(), data.begin() + kNameFirstCell);
}

}  // namespace bw
