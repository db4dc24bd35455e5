/*
 * Turns a PatchDiff into text: DiffWhat sums it up in one field, DiffByteLines lists the changed
 * bytes, and both take their block names from BlockName.
 */
#include "tool/patch_diff_text.h"

#include <array>

namespace bw {

std::string_view BlockName(PatchBlock block) {
    // Indexed by the enum's value, so the order here must follow PatchBlock; the views point at
    // literals and stay valid after the call.
    static constexpr std::array<std::string_view, kPatchBlocks> kNames{
        "Upper Partial 1", "Upper Partial 2", "Upper Common", "Lower Partial 1",
        "Lower Partial 2", "Lower Common",    "Patch"};
    return kNames[static_cast<std::size_t>(block)];
}

std::string DiffWhat(const PatchDiff& diff) {
    std::string what;
    if (diff.nameDiffers) what = "name";
    if (diff.sound.empty()) return what;
    // A changed name and two changed bytes in Upper Common give "name and sound: 2 bytes in Upper
    // Common".
    what += what.empty() ? "sound: " : " and sound: ";
    what += std::to_string(diff.sound.size());
    what += diff.sound.size() == 1 ? " byte in " : " bytes in ";
    bool first = true;
    for (const PatchBlock block : diff.soundBlocks()) {
        if (!first) what += ", ";
        what += BlockName(block);
        first = false;
    }
    return what;
}

std::vector<std::string> DiffByteLines(const PatchDiff& diff) {
    std::vector<std::string> lines;
    lines.reserve(diff.sound.size());
    for (const ByteChange& change : diff.sound) {
        std::string line = "  ";
        line += BlockName(change.block);
        line += " +" + std::to_string(change.offset) + ": " + std::to_string(change.before) +
                " -> " + std::to_string(change.after);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace bw
