/*
 * Moves text and bytes in and out of one patch's fixed-size arrays, leaving the extra last data
 * cell alone.
 */
#include "core/patch.h"

#include <algorithm>

namespace bw {

void Patch::setName(std::string_view text) {
    const auto n = std::min<std::size_t>(text.size(), Name.size());
    std::copy_n(text.begin(), n, Name.begin());
    // For "1-1 empty" n is 9, so characters 9..19 become spaces.
    std::fill(Name.begin() + static_cast<std::ptrdiff_t>(n), Name.end(), ' ');
}

PatchData Patch::data() const {
    PatchData out;
    std::copy_n(Data.begin(), kPatchBytes, out.begin());
    return out;
}

void Patch::setData(const PatchData& bytes) {
    std::copy(bytes.begin(), bytes.end(), Data.begin());
}

}  // namespace bw
