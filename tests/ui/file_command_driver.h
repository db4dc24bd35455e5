#pragma once

// Plays the user of the main window: menus opened on the menu bar and items clicked, bank list
// entries clicked, and the file chooser dialogs answered through their own widgets.

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "ui/dialogs/chosen_file.h"
#include "ui/dialogs/file_browser.h"
#include "ui/dialogs/file_chooser.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/main_window/main_window.h"

namespace driver {

inline void WriteBytes(const QString& path, std::span<const std::uint8_t> bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
        static_cast<qint64>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    return {all.begin(), all.end()};
}

// Opens the menu on the menu bar and clicks the item; the command runs inside the click.
inline void Choose(bw::MainWindow& form, const char* menuName, const char* itemName) {
    QMenuBar* bar = form.menuBar();
    auto* menu = form.findChild<QMenu*>(QLatin1String(menuName));
    QVERIFY2(menu, menuName);
    auto* item = form.findChild<QAction*>(QLatin1String(itemName));
    QVERIFY2(item, itemName);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}

inline void ClickEntry(bw::MainWindow& form, int bank, int slot) {
    auto* list = form.findChild<QListWidget*>(QStringLiteral("List1(%1)").arg(bank));
    QVERIFY(list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(slot)).center());
}

inline void ClickFile(bw::FileList* list, const QString& name) {
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable("not listed: " + name));
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
}

// A double click as a window system sends it: press, release, double click, release.
inline void OpenDir(bw::DirList* dirs, const QString& name) {
    const QList<QTreeWidgetItem*> found =
        dirs->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY2(!found.isEmpty(), qPrintable("no folder " + name));
    dirs->scrollToItem(found.first());
    const QPoint at = dirs->visualItemRect(found.first()).center();
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(dirs->viewport(), Qt::LeftButton, {}, at);
}

inline void ReplaceText(QLineEdit* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(box, text);
    QCOMPARE(box->text(), text);
}

// What the user does in the dialog a command shows.
struct Answer {
    QStringList folders;  // opened one after another with a double click in Dir1
    enum class Kind { PickFile, Save, Close } kind = Kind::Close;
    QString file;           // PickFile: clicked in File1; Save: clicked in File1 first, if set
    bool typeName = false;  // Save: type `name` into Text1 before pressing Command1
    QString name;
};

inline Answer Pick(const QString& file, QStringList folders = {}) {
    return {folders, Answer::Kind::PickFile, file, false, {}};
}
inline Answer SaveAs(const QString& name, QStringList folders = {}) {
    return {folders, Answer::Kind::Save, {}, true, name};
}
inline Answer SaveOver(const QString& existing) {
    return {{}, Answer::Kind::Save, existing, false, {}};
}
inline Answer SaveWithNameBoxAsItIs() {
    return {{}, Answer::Kind::Save, {}, false, {}};
}
inline Answer CloseFromFrame(QStringList folders = {}, const QString& typed = {}) {
    return {folders, Answer::Kind::Close, {}, !typed.isEmpty(), typed};
}

// What was seen of the dialog while it was shown.
struct Seen {
    bool shown = false;
    QString caption;
    bool modalOverForm = false;
    bool loadDialog = false;
};

// Chooses the menu item and answers the dialog its command shows.
inline Seen RunCommand(bw::MainWindow& form, const char* item, const Answer& answer) {
    Seen seen;
    bw::FileDialogHook = [&](QDialog* d) {
        QPointer<QDialog> guard(d);
        seen.shown = true;
        seen.caption = d->windowTitle();
        seen.modalOverForm =
            d->isModal() && d->parentWidget() == &form && QApplication::activeModalWidget() == d;
        seen.loadDialog = qobject_cast<bw::LoadFileDialog*>(d) != nullptr;
        auto* chooser = qobject_cast<bw::FileChooser*>(d);
        QVERIFY(chooser);
        for (const QString& folder : answer.folders) OpenDir(chooser->Dir1, folder);
        auto* save = qobject_cast<bw::SaveFileDialog*>(d);
        switch (answer.kind) {
            case Answer::Kind::PickFile:
                QVERIFY(!save);
                ClickFile(chooser->File1, answer.file);
                break;
            case Answer::Kind::Save:
                QVERIFY(save);
                if (!answer.file.isEmpty()) ClickFile(save->File1, answer.file);
                if (answer.typeName) ReplaceText(save->Text1, answer.name);
                QTest::mouseClick(save->Command1, Qt::LeftButton);
                break;
            case Answer::Kind::Close:
                if (save && answer.typeName) ReplaceText(save->Text1, answer.name);
                d->close();
                break;
        }
        // A failed check above leaves the dialog open; end the modal loop anyway.
        if (guard && guard->isVisible()) guard->close();
    };
    Choose(form, "mnuFile", item);
    bw::FileDialogHook = nullptr;
    return seen;
}

}  // namespace driver
