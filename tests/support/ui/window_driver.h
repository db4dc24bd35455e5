#pragma once

// Plays the user of the main window: bank list entries clicked, menus opened on the menu bar and
// items clicked or triggered, and the file dialog of a command answered (see dialog_driver.h).

#include <Qt>

#include "support/ui/dialog_driver.h"
#include "support/ui/test_services.h"

class QAction;
class QListWidget;
class QWidget;

namespace bw {
class MainWindow;
}

namespace bw::testing {

// List1(bank), and the menu item or menu of objectName `name`; nullptr when there is none.
QListWidget* BankListOf(const MainWindow& window, int bank);
QAction* ActionOf(const MainWindow& window, const char* name);
// The control of objectName `name` (Shape1, Label2, ...); nullptr when there is none.
QWidget* WidgetOf(const MainWindow& window, const char* name);

// A mouse click on entry `slot` of List1(bank), with `modifiers` held.
void ClickEntry(const MainWindow& window, int bank, int slot, Qt::KeyboardModifiers modifiers = {});
// The second click of a double click on that entry as a window system sends it (press, double
// click, release), all stamped `time`.
void SecondClickOnEntry(const MainWindow& window, int bank, int slot, unsigned long time);

// Opens the menu `menuName` on the menu bar and clicks its item `itemName`; the command runs
// inside the click. False when the menu or item is missing or the menu did not open and close.
bool ChooseFromMenu(MainWindow& window, const char* menuName, const char* itemName);

// Chooses the File menu's item `item` from the menu bar; the dialog its command shows, if any,
// gets `answer`.
Seen ChooseCommand(MainWindow& window, const char* item, const Answer& answer = {});
// The same, with the menu item `action` triggered directly instead of clicked.
Seen TriggerCommand(MainWindow& window, const char* action, const Answer& answer = {});

// Empty when the window is at rest: default pointer, progress bar hidden, no modal window left.
QString RestProblem(const MainWindow& window);

}  // namespace bw::testing
