/*
 * Converts between a patch's index in a set and its written place.
 */
#include "tool/patch_place.h"

#include "core/patch.h"

namespace bw {

// With 8 slots, index 10 gives 10 / 8 = 1 and 10 % 8 = 2, hence "2-3". The index is not checked.
std::string PatchPlace(int index) {
    std::string text;
    text += static_cast<char>('1' + index / kSlots);
    text += '-';
    text += static_cast<char>('1' + index % kSlots);
    return text;
}

std::optional<int> ParsePatchPlace(std::string_view text) {
    if (text.size() != 3 || text[1] != '-') return std::nullopt;
    const int bank = text[0] - '1';
    const int slot = text[2] - '1';
    // Characters below '1' come out negative, so both bounds are needed.
    if (bank < 0 || bank >= kBanks || slot < 0 || slot >= kSlots) return std::nullopt;
    return bank * kSlots + slot;
}

}  // namespace bw
