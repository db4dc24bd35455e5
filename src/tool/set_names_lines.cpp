#include "tool/set_names_lines.h"

#include <algorithm>
#include <span>

#include "core/patch_names.h"

namespace bw {

// Interim composition; replaced by the window's own printout composition once that is in core.
std::vector<std::string> SetNamesPrintout(const SetStream& stream, std::string_view fileName) {
    std::vector<Patch> patches(kSetPatches);
    const std::span<const std::uint8_t> all(stream);
    for (int p = 0; p < kSetPatches; ++p) {
        PatchData data;
        std::copy_n(all.begin() + p * kPatchBytes, kPatchBytes, data.begin());
        patches[p].setData(data);
        patches[p].setName(DecodePatchName(patches[p].Data));
    }
    std::vector<std::string> lines;
    lines.push_back("D50 Patch Set Names - " + std::string(fileName));
    lines.emplace_back();
    const auto number = [](int n) { return " " + std::to_string(n) + " "; };
    for (int i = 0; i < kSetPatches / 2; ++i) {
        lines.push_back(number(i) + patches[i].name() + number(i + 32) + patches[i + 32].name());
    }
    return lines;
}

}  // namespace bw
