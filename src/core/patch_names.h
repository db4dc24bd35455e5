#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bw {

// The D-50's character code for patch names: code v is the character at position v.
inline constexpr std::string_view PatchChars =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-";

// Decodes the 18 name codes in cells 384..401 of a block laid out like Patch::Data.
// Codes of 64 and above give no character, so the result has 0 to 18 characters.
// The block must hold at least 402 cells; nothing is written.
std::string DecodePatchName(std::span<const std::uint8_t> data);
// The decoded name as the bank list shows it, trailing spaces dropped.
std::string ShownName(std::span<const std::uint8_t> data);

}  // namespace bw

namespace bw {

// Why a text cannot be a patch name.
enum class NameTextError {
    None,
    Empty,
    TooLong,       // more than 18 characters
    OutsideTable,  // a character the table does not hold, as `character` gives it
};

struct EncodedName {
    NameTextError error = NameTextError::None;
    std::array<std::uint8_t, 18> codes{};  // padded with spaces (code 0); all 0 after an error
    // With OutsideTable: the bytes of the first such character (its whole UTF-8 sequence when it
    // is one, else the one byte) and its byte offset in the text.
    std::string character;
    std::size_t offset = 0;
};

// The 18 name codes of `text`, 1 to 18 characters of PatchChars, padded with spaces. A character
// is never replaced: the first one outside the table fails with OutsideTable, before the length
// is looked at; Empty and TooLong say the rest.
EncodedName EncodePatchName(std::string_view text);

// Writes `codes` into cells 384..401 of `data` (at least 402 cells) and touches nothing else.
void SetPatchNameCodes(std::span<std::uint8_t> data, const std::array<std::uint8_t, 18>& codes);

}  // namespace bw
