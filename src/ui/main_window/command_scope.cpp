/*
 * Puts the window into a command's state on construction and takes it out again on destruction.
 * The constructor records in three flags what the destructor has to undo, so a change to one needs
 * the matching change in the other. The single-patch commands return from inside the switch; the
 * set commands leave it by break to share the steps after it.
 */
#include "ui/main_window/command_scope.h"

#include "ui/common/user_texts.h"
#include "ui/main_window/main_window.h"

namespace bw {

CommandScope::CommandScope(MainWindow& window, Command command) : window_(window) {
    switch (command) {
        case Command::LoadPatch:
            readyAtEnd_ = true;
            return;
        case Command::SavePatch:
            busy_ = true;
            window_.setBusy(true);
            return;
        case Command::LoadSet:
            // The bar comes before the status line here, and after it in a save; the file
            // command tests check both.
            window_.repaintNow();
            window_.showProgress();
            window_.setStatusText(texts::kLoadingSetStatus);
            break;
        case Command::SaveSet:
            window_.setStatusText(texts::kSavingSetStatus);
            window_.showProgress();
            break;
    }
    busy_ = bar_ = readyAtEnd_ = true;
    window_.setBusy(true);
    window_.paintProgressNow();
}

CommandScope::~CommandScope() {
    if (busy_) window_.setBusy(false);
    // Null means no title was set, so a command that failed before setting one leaves the window's
    // title alone.
    if (!titleAtEnd_.isNull()) window_.setTitle(titleAtEnd_);
    if (bar_) window_.hideProgress();
    if (readyAtEnd_) window_.setStatusText(texts::kReadyStatus);
}

void CommandScope::fail(const QString& message) {
    window_.showMessage(message);
}

void CommandScope::setTitleAtEnd(const QString& title) {
    titleAtEnd_ = title;
}

SetProgress CommandScope::progress() const {
    // Captures the window, not this scope, so the callback depends only on the window's lifetime.
    return [&window = window_](int k) { window.setProgress(k); };
}

}  // namespace bw
