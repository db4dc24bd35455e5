/*
 * Turns a patch's stored name codes into text, either in full or with the trailing spaces cut.
 */
#include "core/patch_names.h"

#include <cassert>

#include "core/patch.h"

namespace bw {

std::string DecodePatchName(std::span<const std::uint8_t> data) {
    assert(data.size() >= kNameFirstCell + kNameCodes);
    std::string text;
    text.reserve(kNameCodes);
    for (const std::uint8_t v : data.subspan(kNameFirstCell, kNameCodes)) {
        if (v < PatchChars.size()) text.push_back(PatchChars[v]);
    }
    return text;
}

std::string ShownName(std::span<const std::uint8_t> data) {
    std::string name = DecodePatchName(data);
    // In an all-space or empty name the search gives npos, and npos + 1 wraps to 0, so everything
    // is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

}  // namespace bw
