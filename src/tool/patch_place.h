#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bw {

// A patch's place in a set as the user counts it, "b-s" with bank and slot from 1.
std::string PatchPlace(int index);
// The index 0..63 of a place written "b-s" (each 1..8); nullopt for anything else.
std::optional<int> ParsePatchPlace(std::string_view text);

}  // namespace bw
