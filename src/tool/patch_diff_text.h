#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/patch_diff.h"

namespace bw {

// "Upper Partial 1" .. "Lower Common", "Patch".
std::string_view BlockName(PatchBlock block);

// The WHAT field of a diff line: "name", "sound: N bytes in BLOCK, BLOCK" ("1 byte" for one),
// or "name and sound: ..."; empty for two patches that are the same.
std::string DiffWhat(const PatchDiff& diff);

// One line a changed byte outside the name, in cell order: "  Upper Partial 1 +13: 55 -> 72".
std::vector<std::string> DiffByteLines(const PatchDiff& diff);

}  // namespace bw
