/*
 * Keeps the patch records and the bank lists in step: a change goes into the records first, then
 * into the matching entry through the BankView. CurPatch, set by the selection step, tells the
 * copy, paste and store commands where to work; the bank commands take the whole bank around it.
 * Pasted, stored and loaded patches get their names from their bytes through nameFromData().
 */
#include "core/patch_library.h"

#include <algorithm>
#include <string>

#include "core/patch_names.h"

namespace bw {

namespace {

// Indices into the records are never negative: patches 0..64, slots 0..8, CurPatch 0..63.
std::size_t At(int index) {
    return static_cast<std::size_t>(index);
}

// Where patch k's 448 bytes begin in the set stream.
std::ptrdiff_t StreamOffset(int k) {
    return static_cast<std::ptrdiff_t>(k) * kPatchBytes;
}

}  // namespace

void PatchLibrary::reset(BankView& view) {
    for (int p = 0; p < kSetPatches; ++p) {
        std::fill_n(Patches[At(p)].Data.begin(), kPatchBytes, std::uint8_t{0});
    }
    for (int b = 1; b <= kBanks; ++b) {
        for (int s = 1; s <= kSlots; ++s) {
            const std::string text = std::to_string(b) + "-" + std::to_string(s) + " empty";
            Patches[At(kSlots * (b - 1) + (s - 1))].setName(text);
            // appendEntry() takes no slot, so slots must be added in order. The text counts from
            // 1: "2-3 empty" belongs to patch 8 * 1 + 2 = 10.
            view.appendEntry(b - 1, text);
        }
    }
}

void PatchLibrary::selectFromList(BankView& view, int bank) {
    for (int i = 0; i < kBanks; ++i) {
        if (i != bank) view.setSelectedEntry(i, -1);
    }
    const int s = view.selectedEntry(bank);
    // Without a selection, CurPatch and the status stay as they were. Bank 2, slot 3 selects patch
    // 2 * 8 + 3 = 19.
    if (s >= 0) {
        CurPatch = static_cast<std::int16_t>(bank * kSlots + s);
        view.setStatus(view.entryText(bank, s));
    }
}

void PatchLibrary::copyPatch() {
    // The name is not copied; pastePatch() decodes it from these bytes.
    std::copy_n(Patches[At(CurPatch)].Data.begin(), kPatchBytes, ClipPatch.Data.begin());
}

void PatchLibrary::pastePatch(BankView& view) {
    std::copy_n(ClipPatch.Data.begin(), kPatchBytes, Patches[At(CurPatch)].Data.begin());
    nameFromData(view, CurPatch);
}

void PatchLibrary::copyBank() {
    const int bank = currentBank();
    for (int k = 0; k < kSlots; ++k) {
        const Patch& from = Patches[At(kSlots * bank + k)];
        std::copy_n(from.Data.begin(), kPatchBytes, ClipBank[At(k)].Data.begin());
        ClipBank[At(k)].Name = from.Name;
    }
}

void PatchLibrary::pasteBank(BankView& view) {
    const int bank = currentBank();
    for (int k = 0; k < kSlots; ++k) {
        Patch& to = Patches[At(kSlots * bank + k)];
        std::copy_n(ClipBank[At(k)].Data.begin(), kPatchBytes, to.Data.begin());
        // The name is carried over, not decoded, so a placeholder such as "1-1 empty" survives the
        // paste.
        to.Name = ClipBank[At(k)].Name;
        view.setEntry(bank, k, ClipBank[At(k)].name());
    }
}

void PatchLibrary::storePatch(BankView& view, const PatchData& data) {
    Patches[At(CurPatch)].setData(data);
    nameFromData(view, CurPatch);
}

PatchData PatchLibrary::selectedPatchData() const {
    return Patches[At(CurPatch)].data();
}

SetStream PatchLibrary::setStream() const {
    SetStream stream;
    for (int k = 0; k < kSetPatches; ++k) {
        std::copy_n(Patches[At(k)].Data.begin(), kPatchBytes, stream.begin() + StreamOffset(k));
    }
    return stream;
}

void PatchLibrary::storeSet(BankView& view, const SetStream& stream,
                            const std::function<void(int)>& named) {
    for (int k = 0; k < kSetPatches; ++k) {
        std::copy_n(stream.begin() + StreamOffset(k), kPatchBytes, Patches[At(k)].Data.begin());
    }
    // A second pass, so all 64 patches hold the new data before named() first runs.
    for (int k = 0; k < kSetPatches; ++k) {
        nameFromData(view, k);
        if (named) named(k);
    }
}

void PatchLibrary::nameFromData(BankView& view, int index) {
    const std::string text = DecodePatchName(Patches[At(index)].Data);
    Patches[At(index)].setName(text);
    // Reverses the selection's arithmetic: patch 19 is bank 19 / 8 = 2, slot 19 % 8 = 3.
    view.setEntry(index / kSlots, index % kSlots, text);
}

}  // namespace bw
