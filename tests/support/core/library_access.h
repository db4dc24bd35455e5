#pragma once

// Reaches into a patch library where the program's own steps cannot: a patch written directly
// to set up a state, and the clipboards read back. The library has no hook for it.
#include <algorithm>
#include <string>

#include "core/patch_library.h"
#include "support/core/recording_view.h"

namespace bw::testing {

// Returns patch `index`, 0..64, of `library` to write directly. Well defined: the library is
// not const, only the reference patch() gives is.
inline Patch& EditPatch(PatchLibrary& library, int index) {
    return const_cast<Patch&>(library.patch(index));
}

namespace detail {
// A view with the 64 entries a paste writes over.
inline RecordingView FullView() {
    RecordingView view;
    for (auto& list : view.lists) list.assign(kSlots, std::string());
    return view;
}
}  // namespace detail

// Returns the patch clipboard: cells 0..447 as Paste Patch gives them to a copy of `library`,
// the rest as made, since Copy Patch writes nothing else.
inline Patch ClipPatchOf(const PatchLibrary& library) {
    PatchLibrary copy = library;
    RecordingView view = detail::FullView();
    copy.pastePatch(view);
    Patch clip{};
    std::copy_n(copy.patch(copy.curPatch()).Data.begin(), kPatchBytes, clip.Data.begin());
    return clip;
}

// Returns the bank clipboard: cells 0..447 and the name of each of its eight patches as Paste
// Bank gives them to a copy of `library`, the rest (the ninth record included) as made.
inline PatchLibrary::BankArray ClipBankOf(const PatchLibrary& library) {
    PatchLibrary copy = library;
    RecordingView view = detail::FullView();
    copy.pasteBank(view);
    PatchLibrary::BankArray clip{};
    for (int k = 0; k < kSlots; ++k) {
        const Patch& pasted = copy.patch(copy.currentBank() * kSlots + k);
        Patch& to = clip[static_cast<std::size_t>(k)];
        std::copy_n(pasted.Data.begin(), kPatchBytes, to.Data.begin());
        to.Name = pasted.Name;
    }
    return clip;
}

}  // namespace bw::testing
