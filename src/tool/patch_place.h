#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/patch.h"

namespace bw {

// A patch's place in a set as the user counts it, "b-s" with bank and slot from 1.
std::string PatchPlace(int index);
// The index 0..63 of a place written "b-s" (each 1..8); nullopt for anything else.
std::optional<int> ParsePatchPlace(std::string_view text);

// A patch or a bank of the k-th set of a file: "b-s", "b", "k:b-s" or "k:b".
struct PatchAddress {
    int set = 1;  // from 1; 1 also when no "k:" was given
    bool setGiven = false;
    int bank = 0;             // 0..7
    std::optional<int> slot;  // 0..7; none for a bank

    bool isBank() const { return !slot.has_value(); }
    // The patch's index 0..63 in its set; only for a patch.
    int index() const { return bank * kSlots + *slot; }
    bool operator==(const PatchAddress&) const = default;
};

// Parses "b-s", "b", "k:b-s" or "k:b" (b and s 1..8; k a number from 1 without leading zeros,
// at most 999999999); nullopt for anything else.
std::optional<PatchAddress> ParsePatchAddress(std::string_view text);
// The place as lines write it: "b-s" or "b", with "k:" before it for a set from the second on.
std::string AddressText(const PatchAddress& address);
// Patch `index` (0..63) of the `set`-th set (from 1) as lines write it: "b-s", or "k:b-s".
std::string PatchPlaceInSet(std::size_t set, int index);

// An item of compose or diff: FILE, FILE:b-s, FILE:b, FILE:k:b-s or FILE:k:b. The address is
// read from the end, so FILE may hold colons; `address` is empty when no address fits there with
// a FILE of at least one character before it, and the whole text is then FILE.
struct PatchItem {
    std::string file;
    std::optional<PatchAddress> address;
    bool operator==(const PatchItem&) const = default;
};
PatchItem ParsePatchItem(std::string_view text);

// SLOT=ITEM of compose: SLOT "b-s" or "b" (no set), ITEM as ParsePatchItem reads it, split at
// the first '=' (a slot holds none, a file name may). nullopt when SLOT is no such place or
// ITEM is empty.
struct SlotAssignment {
    PatchAddress slot;
    PatchItem item;
    bool operator==(const SlotAssignment&) const = default;
};
std::optional<SlotAssignment> ParseSlotAssignment(std::string_view text);

}  // namespace bw
