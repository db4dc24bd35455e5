#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/patch.h"
#include "core/patch_names.h"

// The printout as it should read, built from the names alone.

inline std::string Padded(std::string text) {
    text.resize(20, ' ');
    return text;
}

// The placeholder of patch p as the start-up step writes it, padded to 20 characters.
inline std::string Placeholder(int p) {
    return Padded(std::to_string(p / 8 + 1) + "-" + std::to_string(p % 8 + 1) + " empty");
}

inline std::string Line(int i, const std::string& left, const std::string& right) {
    return " " + std::to_string(i) + " " + left + " " + std::to_string(i + 32) + " " + right;
}

// Heading, empty line and the 32 lines for 64 names of 20 characters each.
inline std::vector<std::string> ExpectedPrintout(const std::string& fileName,
                                                 const std::vector<std::string>& names) {
    std::vector<std::string> lines = {"D50 Patch Set Names - " + fileName, ""};
    for (int i = 0; i < 32; ++i) lines.push_back(Line(i, names[i], names[i + 32]));
    return lines;
}

inline std::vector<std::string> PlaceholderNames() {
    std::vector<std::string> names;
    for (int p = 0; p < 64; ++p) names.push_back(Placeholder(p));
    return names;
}

// Cells 0..447 of 64 patches whose name codes spell `names[p]`; a code of 64 ends a shorter
// name. Names use only characters of the D-50 table.
inline bw::SetStream StreamNamed(const std::vector<std::string>& names) {
    bw::SetStream stream{};
    for (int p = 0; p < bw::kSetPatches; ++p) {
        const std::string& name = names[p];
        for (int c = 0; c < bw::kNameCodes; ++c) {
            std::uint8_t code = 64;
            if (c < static_cast<int>(name.size())) {
                code = static_cast<std::uint8_t>(bw::PatchChars.find(name[c]));
            }
            stream[p * bw::kPatchBytes + bw::kNameFirstCell + c] = code;
        }
    }
    return stream;
}
