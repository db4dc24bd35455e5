#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/bank_view.h"
#include "core/patch.h"

namespace bw {

// The records the main window owns, and the steps and commands that work on them.
// None of these can fail: every index is kept in range.
class PatchLibrary {
  public:
    std::array<Patch, kSetPatches + 1> Patches{};  // 0..63 are the set; 64 is never used
    Patch ClipPatch{};
    std::array<Patch, kSlots + 1> ClipBank{};  // 0..7 hold the copied bank; 8 is never used
    std::array<std::uint8_t, 501> RawPatch{};  // single-patch file buffer, cells 0..447
    std::int16_t CurPatch = 0;

    int currentBank() const { return CurPatch / kSlots; }

    // Start-up step: zeroed data, placeholder names, the 64 entries appended.
    void FormLoad(BankView& view);
    // Selection step for a click in bank list `Index`.
    void ListClick(BankView& view, int Index);

    void CopyPatch();
    void PastePatch(BankView& view);
    void CopyBank();
    void PasteBank(BankView& view);

    // Gives the selected patch the data in RawPatch cells 0..447, with the name decoded from it.
    void StoreRawPatch(BankView& view);
    // Copies the selected patch's cells 0..447 into RawPatch and returns them.
    PatchData FillRawPatch();

    // The set stream of patches 0..63.
    SetStream setStream() const;
    // Replaces the data of all 64 patches (cell 448 untouched), then names each patch from its
    // data and writes its entry; `named(k)` follows each patch k named.
    void StoreSet(BankView& view, const SetStream& stream,
                  const std::function<void(int)>& named = {});

  private:
    // Writes a decoded name into a patch's Name and, unpadded, into its entry.
    void nameFromData(BankView& view, int index);
};

}  // namespace bw
