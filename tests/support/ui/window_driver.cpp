#include "support/ui/window_driver.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "ui/dialogs/chosen_file.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/main_window/main_window.h"

namespace bw::testing {

QListWidget* BankListOf(const MainWindow& form, int bank) {
    return form.findChild<QListWidget*>(QStringLiteral("List1(%1)").arg(bank));
}

QAction* ActionOf(const MainWindow& form, const char* name) {
    return form.findChild<QAction*>(QLatin1String(name));
}

QWidget* WidgetOf(const MainWindow& form, const char* name) {
    return form.findChild<QWidget*>(QLatin1String(name));
}

void ClickEntry(const MainWindow& form, int bank, int slot, Qt::KeyboardModifiers modifiers) {
    QListWidget* list = BankListOf(form, bank);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(list->item(slot)).center());
}

void SecondClickOnEntry(const MainWindow& form, int bank, int slot, unsigned long time) {
    QListWidget* list = BankListOf(form, bank);
    const QPoint at = list->visualItemRect(list->item(slot)).center();
    for (QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        SendMouse(list->viewport(), type, at, time);
}

bool ChooseFromMenu(MainWindow& form, const char* menuName, const char* itemName) {
    QMenuBar* bar = form.menuBar();
    auto* menu = form.findChild<QMenu*>(QLatin1String(menuName));
    QAction* item = ActionOf(form, itemName);
    if (!menu || !item) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return QTest::qWaitFor([menu] { return !menu->isVisible(); });
}

Seen ChooseCommand(MainWindow& form, const char* item, const Answer& answer) {
    Seen seen;
    AnswerNextDialog(answer, seen, &form);
    if (!ChooseFromMenu(form, "mnuFile", item))
        seen.problem = QStringLiteral("could not choose ") + QLatin1String(item);
    StopAnswering();
    return seen;
}

Seen TriggerCommand(MainWindow& form, const char* action, const Answer& answer) {
    Seen seen;
    AnswerNextDialog(answer, seen, &form);
    if (QAction* item = ActionOf(form, action)) {
        item->trigger();
    } else {
        seen.problem = QStringLiteral("no menu item ") + QLatin1String(action);
    }
    StopAnswering();
    return seen;
}

QString RestProblem(const MainWindow& form) {
    if (form.cursor().shape() != Qt::ArrowCursor)
        return QStringLiteral("the pointer is not the default");
    if (QApplication::overrideCursor()) return QStringLiteral("an override pointer is left");
    for (const char* shape : {"Shape1", "Shape2"}) {
        const QWidget* w = WidgetOf(form, shape);
        if (!w || !w->isHidden()) return QLatin1String(shape) + QStringLiteral(" is shown");
    }
    if (QApplication::activeModalWidget()) return QStringLiteral("a modal window is still open");
    for (const QDialog* d : {static_cast<QDialog*>(ChosenFile::CurrentLoadDialog()),
                             static_cast<QDialog*>(ChosenFile::CurrentSaveDialog())}) {
        if (d && d->isVisible()) return QStringLiteral("a file dialog is still shown");
    }
    return {};
}

}  // namespace bw::testing
