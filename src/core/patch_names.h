#pragma once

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
