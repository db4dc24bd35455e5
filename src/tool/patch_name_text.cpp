/*
 * Words the result of encoding a NAME for a usage message, with no text for a name that encoded,
 * and spells out an offending character so that it stays readable.
 */
#include "tool/patch_name_text.h"

#include <array>
#include <cstdio>

namespace bw {

namespace {

std::string ShownCharacter(const std::string& character) {
    if (character.size() == 1 && character[0] > ' ' && character[0] < 0x7F &&
        character[0] != '\'' && character[0] != '\\') {
        return "'" + character + "'";
    }
    std::string text;
    for (const char c : character) {
        // Holds the backslash, the x, two digits and the closing zero. Without the cast a signed
        // char of 0xE9 would print as FFFFFFE9 and be cut short.
        std::array<char, 5> hex{};
        std::snprintf(hex.data(), hex.size(), "\\x%02X", static_cast<unsigned char>(c));
        text += hex.data();
    }
    return text;
}

}  // namespace

std::string NameProblem(const EncodedName& name) {
    switch (name.error) {
        case NameTextError::None:
            return {};
        case NameTextError::Empty:
            return "NAME is empty";
        case NameTextError::TooLong:
            return "NAME has more than 18 characters";
        case NameTextError::OutsideTable:
            return "NAME holds " + ShownCharacter(name.character) +
                   ", which is not in the D-50's character table (space, A-Z, a-z, 0-9, -)";
    }
    return {};
}

}  // namespace bw
