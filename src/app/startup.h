#pragma once

#include <memory>

namespace bw {

class MainWindow;
struct CommandServices;

// The real world for the window's commands: the dialogs' own modal loop, the volumes of the mount
// table and the program's message box.
const CommandServices& ProgramServices();

// Everything the program does before its event loop runs: names the application for the desktop,
// gives it its icon, sets the twips factor from the desktop font (held down to what the primary
// screen holds) and shows the main window, which the caller owns. Needs a QApplication; nothing
// here can fail.
std::unique_ptr<MainWindow> startProgram();

}  // namespace bw
