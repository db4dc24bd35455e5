#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "core/patch_library.h"

namespace bw {
class MainWindow;
}

namespace bw::testing {

// Everything a failed or cancelled command must leave as it was: the patches and clipboards, the
// selection, the bank lists, the title, the status line and the chosen file name.
struct WindowState {
    PatchLibrary::PatchArray patches{};
    Patch clipPatch{};
    PatchLibrary::BankArray clipBank{};
    int curPatch = 0;
    std::array<QStringList, kBanks> entries;
    std::array<int, kBanks> selected{};  // -1: none
    QString title;                       // as the window keeps it
    QString windowTitle;                 // as the frame shows it
    QString status;
    QString fileName;
};

WindowState Capture(const MainWindow& window);

// Empty when `now` equals `was`, else the first difference found, in words.
QString Difference(const WindowState& was, const WindowState& now);

}  // namespace bw::testing
