/*
 * Converts between places as the user types them, counted from 1, and the indexes from 0 used in
 * the code. ParsePlace reads a patch or a bank alone, and the parsers of addresses, items and slot
 * assignments first cut off their own part of the text and leave the rest to it. A text that does
 * not fit gives nullopt, except in ParsePatchItem, which then takes it whole as a file name.
 */
#include "tool/patch_place.h"

#include <charconv>

#include "core/patch.h"

namespace bw {

std::string PatchPlace(int index) {
    std::string text;
    // Index 10 is bank 10 / 8 = 1 and slot 10 % 8 = 2, shown as "2-3". The index is not checked
    // here, so it must be 0..63.
    text += static_cast<char>('1' + index / kSlots);
    text += '-';
    text += static_cast<char>('1' + index % kSlots);
    return text;
}

std::optional<int> ParsePatchPlace(std::string_view text) {
    if (text.size() != 3 || text[1] != '-') return std::nullopt;
    const int bank = text[0] - '1';
    const int slot = text[2] - '1';
    // Characters below '1' give negative numbers, hence the lower bounds as well.
    if (bank < 0 || bank >= kBanks || slot < 0 || slot >= kSlots) return std::nullopt;
    return bank * kSlots + slot;
}

namespace {

std::optional<int> Digit1To8(char c) {
    if (c < '1' || c > '8') return std::nullopt;
    return c - '1';
}

// "b-s" or "b" alone.
std::optional<PatchAddress> ParsePlace(std::string_view text) {
    PatchAddress address;
    if (text.size() == 1) {
        const std::optional<int> bank = Digit1To8(text[0]);
        if (!bank) return std::nullopt;
        address.bank = *bank;
        return address;
    }
    const std::optional<int> index = ParsePatchPlace(text);
    if (!index) return std::nullopt;
    address.bank = *index / kSlots;
    address.slot = *index % kSlots;
    return address;
}

// A set number: digits, from 1, no leading zero, at most nine digits.
std::optional<int> ParseSetNumber(std::string_view text) {
    if (text.empty() || text.size() > 9 || text[0] == '0') return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "2x" would pass as 2 without the
    // comparison of `end`.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<PatchAddress> ParsePatchAddress(std::string_view text) {
    // The first colon splits, so a second one falls into the place, which then fails to parse.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return ParsePlace(text);
    const std::optional<int> set = ParseSetNumber(text.substr(0, colon));
    std::optional<PatchAddress> address = ParsePlace(text.substr(colon + 1));
    if (!set || !address) return std::nullopt;
    address->set = *set;
    address->setGiven = true;
    return address;
}

std::string AddressText(const PatchAddress& address) {
    std::string text = address.set > 1 ? std::to_string(address.set) + ":" : std::string();
    if (address.isBank()) {
        text += static_cast<char>('1' + address.bank);
    } else {
        text += PatchPlace(address.index());
    }
    return text;
}

std::string PatchPlaceInSet(std::size_t set, int index) {
    return set > 1 ? std::to_string(set) + ":" + PatchPlace(index) : PatchPlace(index);
}

PatchItem ParsePatchItem(std::string_view text) {
    PatchItem item{std::string(text), std::nullopt};
    const std::size_t last = text.rfind(':');
    // A colon at the very start leaves no file name; ruling it out also keeps `last - 1` below
    // from wrapping round.
    if (last == std::string_view::npos || last == 0) return item;
    std::optional<PatchAddress> place = ParsePlace(text.substr(last + 1));
    if (!place) return item;
    std::size_t fileEnd = last;
    const std::size_t before = text.rfind(':', last - 1);
    // "a:2:1-3" gives file "a", set 2, bank 0, slot 2. In "a:b:1-3" the middle part is no number,
    // so it stays in the file name "a:b" and the set remains 1.
    if (before != std::string_view::npos && before > 0) {
        if (const std::optional<int> set =
                ParseSetNumber(text.substr(before + 1, last - before - 1))) {
            place->set = *set;
            place->setGiven = true;
            fileEnd = before;
        }
    }
    item.file = std::string(text.substr(0, fileEnd));
    item.address = place;
    return item;
}

std::optional<SlotAssignment> ParseSlotAssignment(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals + 1 == text.size()) return std::nullopt;
    const std::optional<PatchAddress> slot = ParsePlace(text.substr(0, equals));
    if (!slot) return std::nullopt;
    return SlotAssignment{*slot, ParsePatchItem(text.substr(equals + 1))};
}

}  // namespace bw
