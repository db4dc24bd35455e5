/*
 * Capture copies what the window and its patch library hold into a WindowState, and Difference
 * puts the first mismatch between two such copies into words. A test captures before a command and
 * again after it, then expects an empty string. Both functions go through the state field by
 * field, so a field added to WindowState goes unchecked until both handle it.
 */
#include "support/ui/window_state.h"

#include <QListWidget>

#include "support/core/library_access.h"
#include "support/ui/window_driver.h"
#include "ui/main_window/main_window.h"

namespace bw::testing {

namespace {

bool SamePatch(const Patch& a, const Patch& b) {
    return a.Name == b.Name && a.Data == b.Data;
}

// The current value comes first: title, "A" and "B" give: title "B", was "A". The three-argument
// arg() fills its places in one pass, so a "%1" inside a title or file name stays as it is.
QString Changed(const QString& what, const QString& was, const QString& now) {
    return QStringLiteral("%1 \"%2\", was \"%3\"").arg(what, now, was);
}

}  // namespace

WindowState Capture(const MainWindow& window) {
    WindowState s;
    const PatchLibrary& lib = window.library();
    s.patches = lib.patches();
    s.clipPatch = bw::testing::ClipPatchOf(lib);
    s.clipBank = bw::testing::ClipBankOf(lib);
    s.curPatch = lib.curPatch();
    for (int b = 0; b < kBanks; ++b) {
        const QListWidget* list = BankListOf(window, b);
        for (int i = 0; i < list->count(); ++i) s.entries[b] << list->item(i)->text();
        s.selected[b] = window.selectedEntry(b);
    }
    s.title = window.title();
    s.windowTitle = window.windowTitle();
    s.status = window.statusText();
    s.fileName = window.fileCommands().chosenFile().fileName();
    return s;
}

QString Difference(const WindowState& was, const WindowState& now) {
    // Patches go first, so a renamed patch is reported as that patch even when its list entry
    // changed too. The numbers in the texts count from 0, for patches and banks alike.
    for (std::size_t p = 0; p < was.patches.size(); ++p) {
        if (!SamePatch(was.patches[p], now.patches[p]))
            return QStringLiteral("patch %1 changed").arg(p);
    }
    if (!SamePatch(was.clipPatch, now.clipPatch)) return QStringLiteral("ClipPatch changed");
    for (std::size_t k = 0; k < was.clipBank.size(); ++k) {
        if (!SamePatch(was.clipBank[k], now.clipBank[k])) return QStringLiteral("ClipBank changed");
    }
    if (was.curPatch != now.curPatch) return QStringLiteral("CurPatch changed");
    for (int b = 0; b < kBanks; ++b) {
        if (was.entries[b] != now.entries[b])
            return QStringLiteral("entries of List1(%1) changed").arg(b);
        if (was.selected[b] != now.selected[b])
            return QStringLiteral("selection of List1(%1) changed").arg(b);
    }
    if (was.title != now.title) return Changed(QStringLiteral("title"), was.title, now.title);
    if (was.windowTitle != now.windowTitle)
        return Changed(QStringLiteral("window title"), was.windowTitle, now.windowTitle);
    if (was.status != now.status) return Changed(QStringLiteral("status"), was.status, now.status);
    if (was.fileName != now.fileName)
        return Changed(QStringLiteral("chosen file name"), was.fileName, now.fileName);
    return {};
}

}  // namespace bw::testing
