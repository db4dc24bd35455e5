#pragma once

#include <QString>

#include "files/codecs/set_file.h"

namespace bw {

class MainWindow;

// Owns what the main window shows while one File command runs, from the first change to the
// window at rest again, in the order the user sees it: the busy pointer, the progress bar with
// its status line, and the "Ready" status after it. The constructor shows the command's state;
// the destructor puts the window back on every way out, whether the command succeeded, failed
// or returned early. Nothing here can fail.
class CommandScope {
  public:
    enum class Command { LoadPatch, SavePatch, LoadSet, SaveSet };

    // LoadPatch shows nothing while it runs and "Ready" at the end. SavePatch shows the busy
    // pointer. LoadSet draws the window first, then shows the bar, "Loading set", the pointer;
    // SaveSet shows "Saving set", the bar, the pointer. Both set commands then paint the bar
    // at once, and at the end put the pointer back, hide the bar and show "Ready".
    CommandScope(MainWindow& window, Command command);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    // Shows `message` in the window's message box while the command's state still shows.
    void fail(const QString& message);
    // Shows `title` at the end, once the pointer is back and before the bar goes.
    void setTitleAtEnd(const QString& title);
    // The fill for `patchesDone` of the 64 patches, for a set command's progress.
    SetProgress progress() const;

  private:
    MainWindow& window_;
    bool busy_ = false;
    bool bar_ = false;
    bool readyAtEnd_ = false;
    QString titleAtEnd_;
};

}  // namespace bw
