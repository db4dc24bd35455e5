#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/bank_view.h"
#include "core/patch.h"

namespace bw {

// The records the main window owns, and the steps and commands that work on them.
// None of these can fail: the selected patch only ever comes from a bank and slot in range.
class PatchLibrary {
  public:
    // Kept on purpose: 65 records, 0..63 the set and 64 never used (the start-up test checks it
    // stays untouched); and 9 for the bank clipboard, 8 never used. Nothing else relies on them.
    using PatchArray = std::array<Patch, kSetPatches + 1>;
    using BankArray = std::array<Patch, kSlots + 1>;

    // Patch `index`, 0..64.
    const Patch& patch(int index) const { return Patches[static_cast<std::size_t>(index)]; }
    const PatchArray& patches() const { return Patches; }
    // The selected patch, 0..63.
    int curPatch() const { return CurPatch; }
    int currentBank() const { return CurPatch / kSlots; }

    // Start-up step: zeroed data, placeholder names, the 64 entries appended.
    void reset(BankView& view);
    // Selection step after the user clicked in bank list `bank`: clears the other lists and,
    // when the list holds a selection, selects that patch and shows its entry in the status.
    void selectFromList(BankView& view, int bank);

    void copyPatch();
    void pastePatch(BankView& view);
    void copyBank();
    void pasteBank(BankView& view);

    // Gives the selected patch `data` (cell 448 untouched) and the name decoded from it.
    void storePatch(BankView& view, const PatchData& data);
    // The selected patch's 448 bytes.
    PatchData selectedPatchData() const;

    // The set stream of patches 0..63.
    SetStream setStream() const;
    // Replaces the data of all 64 patches (cell 448 untouched), then names each patch from its
    // data and writes its entry; `named(k)` follows each patch k named.
    void storeSet(BankView& view, const SetStream& stream,
                  const std::function<void(int)>& named = {});

  private:
    // Writes a decoded name into a patch's Name and, unpadded, into its entry.
    void nameFromData(BankView& view, int index);

    PatchArray Patches{};
    Patch ClipPatch{};
    BankArray ClipBank{};
    // Kept on purpose as a 16-bit integer, the width the model gives it; nothing relies on the
    // width, since only the selection step writes it and always with 0..63.
    std::int16_t CurPatch = 0;
};

}  // namespace bw
