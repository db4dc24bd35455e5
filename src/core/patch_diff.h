#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/patch.h"

namespace bw {

// The seven 64-byte blocks of a patch's 448 bytes, in the order of the D-50's MIDI
// implementation; the Patch block's bytes 0..17 are the name codes (cells 384..401).
enum class PatchBlock : std::uint8_t {
    UpperPartial1,
    UpperPartial2,
    UpperCommon,
    LowerPartial1,
    LowerPartial2,
    LowerCommon,
    Patch,
};
inline constexpr int kPatchBlocks = 7;
inline constexpr int kPatchBlockBytes = 64;

// One byte outside the name codes that two patches hold differently.
struct ByteChange {
    PatchBlock block;
    int offset;  // in the block, 0..63
    std::uint8_t before;
    std::uint8_t after;

    bool operator==(const ByteChange&) const = default;
};

struct PatchDiff {
    bool nameDiffers = false;
    std::vector<ByteChange> sound;  // in rising cell order

    bool same() const { return !nameDiffers && sound.empty(); }
    // The blocks that hold a changed byte, in block order, each once.
    std::vector<PatchBlock> soundBlocks() const;
};

// Compares two patches' 448 bytes: the 18 name codes as one, every other byte on its own.
PatchDiff DiffPatches(std::span<const std::uint8_t, kPatchBytes> before,
                      std::span<const std::uint8_t, kPatchBytes> after);

// True when the two patches hold the same sound: equal outside the 18 name codes.
bool SameSound(std::span<const std::uint8_t, kPatchBytes> a,
               std::span<const std::uint8_t, kPatchBytes> b);

// The first patch (0..63) of `set` with the sound of `patch`; nullopt when none has it.
std::optional<int> FirstWithSound(const SetStream& set,
                                  std::span<const std::uint8_t, kPatchBytes> patch);

}  // namespace bw
