#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bw {

inline constexpr int kPatchBytes = 448;  // bytes of one patch in a file
// Kept on purpose: 449 cells, of which cell 448 is never read or written by any command; the
// window's load tests check that a load leaves its value alone.
inline constexpr int kDataCells = 449;
inline constexpr int kNameWidth = 20;  // width of Patch::Name
inline constexpr int kBanks = 8;
inline constexpr int kSlots = 8;
inline constexpr int kSetPatches = kBanks * kSlots;
inline constexpr int kSetBytes = kSetPatches * kPatchBytes;  // 28,672
inline constexpr int kNameFirstCell = 384;                   // 18 name codes, cells 384..401
inline constexpr int kNameCodes = 18;

// The 448 bytes of one patch, as the files carry them.
using PatchData = std::array<std::uint8_t, kPatchBytes>;
// The set stream: cells 0..447 of patches 0..63 back to back.
using SetStream = std::array<std::uint8_t, kSetBytes>;

// The 448 bytes of patch `index` (0..63) in a set stream.
inline std::span<const std::uint8_t, kPatchBytes> PatchBytesOf(const SetStream& stream, int index) {
    return std::span<const std::uint8_t, kPatchBytes>(
        stream.data() + static_cast<std::size_t>(index) * kPatchBytes, kPatchBytes);
}

struct Patch {
    // Fixed text; a Name never written holds twenty zero characters.
    std::array<char, kNameWidth> Name{};
    std::array<std::uint8_t, kDataCells> Data{};

    // Stores text left-justified: padded with spaces, or cut after 20 characters.
    void setName(std::string_view text);
    // All 20 characters, trailing spaces (or zero characters) included.
    std::string name() const { return std::string(Name.data(), Name.size()); }

    PatchData data() const;
    // Replaces cells 0..447; cell 448 keeps its value.
    void setData(const PatchData& bytes);
};

}  // namespace bw
