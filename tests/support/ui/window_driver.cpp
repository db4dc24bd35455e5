/*
 * Acts on the main window as a user would, finding its widgets by object name and then sending
 * mouse events or triggering actions. The two command functions share one sequence: arm the answer
 * for a dialog, run the command, stop answering, and return the Seen that was handed over at the
 * start. RestProblem is a separate check for what a command may have left behind.
 */
#include "support/ui/window_driver.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "ui/main_window/main_window.h"

namespace bw::testing {

QListWidget* BankListOf(const MainWindow& window, int bank) {
    return window.findChild<QListWidget*>(QStringLiteral("List1(%1)").arg(bank));
}

QAction* ActionOf(const MainWindow& window, const char* name) {
    return window.findChild<QAction*>(QLatin1String(name));
}

QWidget* WidgetOf(const MainWindow& window, const char* name) {
    return window.findChild<QWidget*>(QLatin1String(name));
}

void ClickEntry(const MainWindow& window, int bank, int slot, Qt::KeyboardModifiers modifiers) {
    QListWidget* list = BankListOf(window, bank);
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to
    // the list. The bank and the slot must exist.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(list->item(slot)).center());
}

void SecondClickOnEntry(const MainWindow& window, int bank, int slot, unsigned long time) {
    QListWidget* list = BankListOf(window, bank);
    const QPoint at = list->visualItemRect(list->item(slot)).center();
    // Only the second click is sent, so for a whole double click the caller makes the first one
    // beforehand.
    for (QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        SendMouse(list->viewport(), type, at, time);
}

bool ChooseFromMenu(MainWindow& window, const char* menuName, const char* itemName) {
    QMenuBar* bar = window.menuBar();
    auto* menu = window.findChild<QMenu*>(QLatin1String(menuName));
    QAction* item = ActionOf(window, itemName);
    if (!menu || !item) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // Runs the event loop until the menu is up, since the item can only be clicked once it shows.
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return QTest::qWaitFor([menu] { return !menu->isVisible(); });
}

Seen ChooseCommand(MainWindow& window, const char* item, const Answer& answer) {
    Seen seen;
    // Armed before the command starts, because a modal dialog would keep the click below from
    // returning until it is answered.
    AnswerNextDialog(answer, seen, &window);
    if (!ChooseFromMenu(window, "mnuFile", item))
        seen.problem = QStringLiteral("could not choose ") + QLatin1String(item);
    StopAnswering();
    return seen;
}

Seen TriggerCommand(MainWindow& window, const char* action, const Answer& answer) {
    Seen seen;
    AnswerNextDialog(answer, seen, &window);
    if (QAction* item = ActionOf(window, action)) {
        item->trigger();
    } else {
        seen.problem = QStringLiteral("no menu item ") + QLatin1String(action);
    }
    StopAnswering();
    return seen;
}

QString RestProblem(const MainWindow& window) {
    if (window.cursor().shape() != Qt::ArrowCursor)
        return QStringLiteral("the pointer is not the default");
    if (QApplication::overrideCursor()) return QStringLiteral("an override pointer is left");
    for (const char* shape : {"Shape1", "Shape2"}) {
        const QWidget* w = WidgetOf(window, shape);
        // isHidden() reports the widget's own state, so this works even if its parent is not
        // shown. A missing widget is reported as shown.
        if (!w || !w->isHidden()) return QLatin1String(shape) + QStringLiteral(" is shown");
    }
    if (QApplication::activeModalWidget()) return QStringLiteral("a modal window is still open");
    const ChosenFile& chosen = window.fileCommands().chosenFile();
    // Either dialog may be null, which passes. The casts give the braced list a single element
    // type.
    for (const QDialog* d :
         {static_cast<QDialog*>(chosen.loadDialog()), static_cast<QDialog*>(chosen.saveDialog())}) {
        if (d && d->isVisible()) return QStringLiteral("a file dialog is still shown");
    }
    return {};
}

}  // namespace bw::testing
