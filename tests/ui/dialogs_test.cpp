// The file chooser dialogs driven as a user drives them, in a temporary folder tree that the
// test makes the program's current directory.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QToolTip>
#include <QtTest>
#include <functional>
#include <type_traits>

#include "support/files/file_bytes.h"
#include "support/ui/dialog_driver.h"
#include "support/ui/gui_test_fixture.h"
#include "ui/common/screen_units.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/dir_list.h"
#include "ui/dialogs/drive_list.h"
#include "ui/dialogs/file_chooser.h"
#include "ui/dialogs/file_list.h"
#include "ui/dialogs/file_system.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/main_window/chosen_file.h"

using namespace bw;
using namespace bw::testing;

namespace {

// Every length the dialogs are given is a whole number of pixels at 15 twips a pixel.
constexpr int Px(int twips) {
    // Integer division drops any remainder, so a length has to be a multiple of 15 to come out
    // exact: 4455 gives 297 and 330 gives 22. The 15 is fixed here and does not follow
    // SetTwipsPerPixel, so a test that sets another factor has to write its pixels out.
    return twips / 15;
}

// Searches the whole tree, not just the top level, for an item whose text is exactly `name`. Where
// folders at two depths share the name, the first match wins. The result is null when nothing
// matches, so a caller that dereferences it at once must know the folder is listed.
QTreeWidgetItem* DirItem(DirList* dirs, const QString& name) {
    const QList<QTreeWidgetItem*> found =
        dirs->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// A lambda that takes a FileChooser* converts to this type as well, which is how the tests hand
// one driver to both dialogs. A lambda does not let the compiler deduce `Dialog`, so callers of
// Show name the dialog type themselves.
template <class Dialog>
using Driver = std::function<void(Dialog*)>;

// The chosen file the dialogs are shown through, as the window's commands show them; made anew
// for each test.
std::unique_ptr<ChosenFile> chosenFile;

// Shows a dialog through the commands' entry point; `drive` plays the user. A dialog that the
// driver leaves open (a failed check) is closed so the modal loop ends.
template <class Dialog>
bool Show(const QString& caption, Driver<Dialog> drive, QWidget* owner = nullptr) {
    Seen seen;
    // The driver has to be in place before the dialog is shown, because the choose call below
    // returns only when its modal loop has ended.
    AnswerNextDialog(AnswerBy([drive](QDialog* d) {
                         // A failed QVERIFY in a driver returns from that lambda alone. The
                         // failure is recorded, but Show and the test that called it run on.
                         auto* dialog = qobject_cast<Dialog*>(d);
                         QVERIFY(dialog);
                         drive(dialog);
                     }),
                     seen, owner);
    // The dialog type picks the command: LoadFileDialog goes to chooseToLoad and any other type to
    // chooseToSave. Both results are turned into a bool, true when a file was chosen and false
    // when the dialog was closed without a choice.
    const bool chosen = std::is_same_v<Dialog, LoadFileDialog>
                            ? chosenFile->chooseToLoad(owner, caption).has_value()
                            : chosenFile->chooseToSave(owner, caption).has_value();
    StopAnswering();
    return chosen;
}

// Opens `path` in Dir1 as a user does, from the root one folder at a time.
bool OpenPath(QDialog* dialog, const QString& path) {
    // Starts at the root because the tree lists the subfolders of the open folder only, so each
    // step brings in the item that the next one needs. SkipEmptyParts drops the empty piece before
    // the leading slash: "/tmp/x" is opened as "/", then "tmp", then "x". The first folder that
    // cannot be opened ends the walk with false.
    if (!OpenFolder(dialog, "/")) return false;
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        if (!OpenFolder(dialog, part)) return false;
    }
    return true;
}

// Returns true when the user's part ended in a choice, false when the dialog was closed. Tests
// that expect a close therefore check !ShowLoad.
bool ShowLoad(Driver<LoadFileDialog> drive) {
    return Show<LoadFileDialog>(texts::kLoadSetItem, drive);
}
bool ShowSave(Driver<SaveFileDialog> drive) {
    return Show<SaveFileDialog>(texts::kSaveSetItem, drive);
}

}  // namespace

// The tests share the chosenFile above. Within one test it keeps a dialog hidden after a choice,
// so a second Show meets the same dialog again, and several tests depend on that. Across tests
// nothing carries over, since init makes a new one and cleanup drops it.
class DialogsTest : public GuiTestFixture {
    Q_OBJECT

  private:
    // Full path of work/banks, set anew by init for each test because the folder tree is
    // temporary.
    QString banks_;

  private slots:
    void init() {
        // The folder sub.syx bears a name that fits the file pattern, so a list that went by names
        // alone would take it for a patch file. The folder .hidden_dir must stay out of Dir1.
        QVERIFY(enterWorkFolder({"work/banks/deeper", "work/sub.syx", "work/.hidden_dir"}, "work"));
        // Four of the files directly in the work folder are to be listed: a.syx, B.SYX, c.d50 and
        // d.P50. With notes.txt, e.syxx and syx there are seven that are not hidden. Tests count
        // on both the four and the seven, so a file added here changes their expected numbers.
        for (const char* name : {"a.syx", "B.SYX", "c.d50", "d.P50", "notes.txt", ".hidden.syx",
                                 "e.syxx", "syx", "banks/x.syx", "banks/deeper/y.d50"})
            QVERIFY(WriteBytes(workFile(QLatin1String(name)), QByteArray()));
        banks_ = workFile("banks");
        chosenFile = std::make_unique<ChosenFile>(AnsweringDialogs(), TestVolumes());
    }

    void cleanup() {
        // Dropped before the folder its dialogs show is left. As a global it would otherwise last
        // until after main, when QApplication is already gone.
        chosenFile.reset();
        leaveWorkFolder();
    }

    // Qt Test runs the function of the same name without `_data` once for each row added here. The
    // `load` column lets one test body cover both dialogs.
    void fileListShowsMatchingFilesOnly_data() {
        QTest::addColumn<bool>("load");
        QTest::newRow("load") << true;
        QTest::newRow("save") << false;
    }
    void fileListShowsMatchingFilesOnly() {
        QFETCH(bool, load);
        // The names are copied out while the dialog is open and compared after it has gone, so
        // that a mismatch fails in the test function itself. The driver does not end the dialog;
        // it leaves that to Show, whose result is of no interest here.
        QStringList listed;
        auto look = [&](FileChooser* d) { listed = FileNamesShown(d); };
        if (load)
            ShowLoad(look);
        else
            ShowSave(look);
        // Capital extensions listed; hidden files, folders named like a pattern, near misses
        // and other extensions not.
        QCOMPARE(listed, QStringList({"a.syx", "B.SYX", "c.d50", "d.P50"}));
    }

    // A link is offered when it leads to a regular file; one to a FIFO or a device (whose reading
    // never ends) or to nothing is not, and neither is a FIFO itself. Dir1 offers a link to a
    // folder as a folder, and none of the others.
    void fileListOffersOnlyRegularFilesBehindLinks_data() {
        QTest::addColumn<bool>("load");
        QTest::newRow("load") << true;
        QTest::newRow("save") << false;
    }
    void fileListOffersOnlyRegularFilesBehindLinks() {
        QFETCH(bool, load);
        // The FIFO has a listed extension, so its name alone would let it in. The byte array made
        // by encodeName lives until the end of the full expression, which keeps the pointer valid
        // for the call.
        QVERIFY(::mkfifo(QFile::encodeName(workFile("pipe.syx")).constData(), 0600) == 0);
        struct Link {
            const char* name;
            QString target;
        };
        // Each link's own name fits the patterns, so what decides whether File1 offers it is the
        // kind of thing it leads to. Of the six, only to-file.syx ends at a regular file, and only
        // to-folder.syx at a folder.
        const Link links[] = {
            {"to-file.syx", workFile("a.syx")}, {"to-fifo.syx", workFile("pipe.syx")},
            {"to-zero.syx", "/dev/zero"},       {"to-null.d50", "/dev/null"},
            {"dangling.syx", workFile("gone")}, {"to-folder.syx", banks_},
        };
        for (const Link& link : links)
            QVERIFY2(QFile::link(link.target, workFile(QLatin1String(link.name))), link.name);
        QStringList listed;
        QStringList folders;
        auto look = [&](FileChooser* d) {
            listed = FileNamesShown(d);
            const QTreeWidgetItem* here = DirListOf(d)->currentItem();
            // The test for `here` in the loop condition leaves `folders` empty when Dir1 has no
            // current item. The check for to-folder.syx then fails with a message instead of the
            // test crashing.
            for (int i = 0; here && i < here->childCount(); ++i) folders << here->child(i)->text(0);
        };
        if (load)
            ShowLoad(look);
        else
            ShowSave(look);
        // The list is in name order without regard to letter case, which puts B.SYX between a.syx
        // and c.d50 and the link after d.P50.
        QCOMPARE(listed, QStringList({"a.syx", "B.SYX", "c.d50", "d.P50", "to-file.syx"}));
        QVERIFY2(folders.contains("to-folder.syx"), qPrintable(folders.join(", ")));
        for (const char* notAFolder : {"to-file.syx", "to-fifo.syx", "to-zero.syx", "to-null.d50",
                                       "dangling.syx", "pipe.syx"})
            QVERIFY2(!folders.contains(QLatin1String(notAFolder)), notAFolder);
    }

    // A name cut off at File1's edge shows whole as a tool tip; one that fits shows none.
    void longFileNameShowsAsToolTip_data() {
        QTest::addColumn<bool>("load");
        QTest::newRow("load") << true;
        QTest::newRow("save") << false;
    }
    void longFileNameShowsAsToolTip() {
        QFETCH(bool, load);
        const QString longName = "a patch file with a name much wider than the list.syx";
        QVERIFY(WriteBytes(workFile(longName), QByteArray()));
        auto hover = [&](FileChooser* d) {
            FileList* files = FileListOf(d);
            // Sends the help event straight to the viewport, where an item view handles it,
            // instead of resting the mouse and waiting. The event carries the same point twice, in
            // viewport and in screen coordinates. The row is looked up on each call, and a name
            // that is not listed fails the check in place of giving an invalid index.
            auto tipOver = [files](const QString& name) {
                const int row = files->rowOf(name);
                QVERIFY(row >= 0);
                const QPoint at = files->visualRect(files->model()->index(row, 0)).center();
                QHelpEvent help(QEvent::ToolTip, at, files->viewport()->mapToGlobal(at));
                QApplication::sendEvent(files->viewport(), &help);
            };
            // The long name comes first so that a tip is really showing when the short one is
            // tried. In the other order, the check that no tip is visible would pass even if tips
            // did not work at all. Both checks wait, as a tip may appear or go a moment after the
            // event.
            tipOver(longName);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), longName);
            tipOver("a.syx");
            QTRY_VERIFY(!QToolTip::isVisible());
            d->close();
        };
        if (load)
            ShowLoad(hover);
        else
            ShowSave(hover);
    }

    // The focus mark of File1's current file is a closed rectangle, also around a name wider
    // than the list: its right side lies at the list's edge, not beyond it.
    void focusMarkOfAWideNameStaysInFile1() {
        // The leading "0" sorts this name before a.syx. It is thus the first file, the one that
        // becomes current when the list is entered by Tab.
        const QString wide = "0 a patch file with a name much wider than the list.syx";
        QVERIFY(WriteBytes(workFile(wide), QByteArray()));
        QVERIFY(!ShowLoad([&](LoadFileDialog* d) {
            QVERIFY(QTest::qWaitForWindowActive(d));
            // A new load dialog has its focus in Drive1, and File1 is next in the tab order.
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
            FileList* files = FileListOf(d);
            QCOMPARE(files->nameAt(files->currentIndex().row()), wide);
            const QImage shot = files->viewport()->grab().toImage();
            const QRect entry = files->visualRect(files->currentIndex());
            // Makes sure that the name really runs past the right edge. With a name that fitted,
            // the test would say nothing about a mark that is cut off.
            QVERIFY(entry.right() >= files->viewport()->width());
            const QColor text = files->palette().color(QPalette::Text);
            const int edge = shot.width() - 1;
            int dots = 0;
            // Walks down the picture's last column over the height of the entry. visualRect is in
            // device-independent pixels but the picture is in device pixels, so y is scaled: with
            // a viewport 180 high and a picture 360 high, y = 5 reads picture row 10. At a ratio
            // of 1 it stays as it is.
            for (int y = entry.top(); y <= entry.bottom(); ++y)
                dots +=
                    shot.pixelColor(edge, y * shot.height() / files->viewport()->height()) == text;
            // The mark's side is dotted, so about every second pixel has the text colour. The
            // bound allows one dot less than half: an entry 16 pixels high needs at least 7, and
            // one of 17 also 7, since the division rounds down.
            QVERIFY2(dots >= entry.height() / 2 - 1,
                     qPrintable(
                         QStringLiteral("%1 dots along %2 pixels").arg(dots).arg(entry.height())));
            d->close();
        }));
    }

    // The dialog shows where the focus is from the start (Fusion frames the focused control only
    // after a keyboard focus change), and again when it comes back after a choice.
    void focusShowsFromTheStart() {
        // initFrom takes this state from the window of the widget it is given, where Qt notes that
        // the focus is to be shown as after a key press. No key has been sent before the check, so
        // the state has to come from the dialog itself.
        auto focusShown = [](FileChooser* d) {
            QStyleOption option;
            option.initFrom(d->focusWidget());
            QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
        };
        // The first round makes both dialogs. Each ends in a choice, which hides the dialog
        // without destroying it, so the second round shows the same two again.
        for (int shown = 0; shown < 2; ++shown) {
            QVERIFY(ShowLoad([&](LoadFileDialog* d) {
                focusShown(d);
                QVERIFY(ClickFile(d, "a.syx"));
            }));
            QVERIFY(ShowSave([&](SaveFileDialog* d) {
                focusShown(d);
                QVERIFY(PressSave(d));
            }));
        }
    }

    void loadClickChoosesFileAndHides() {
        // A QPointer turns null when its object is destroyed. Checked after the dialog has ended,
        // it tells a dialog that was hidden from one that was deleted, without touching freed
        // memory.
        QPointer<LoadFileDialog> seen;
        const bool chosen = ShowLoad([&](LoadFileDialog* d) {
            seen = d;
            QCOMPARE(d->objectName(), QString("frmLoadFile"));
            QCOMPARE(d->windowTitle(), QString("Load Patch Set"));
            QCOMPARE(d->focusWidget(), DriveListOf(d));
            QCOMPARE(QApplication::activeModalWidget(), d);
            QVERIFY(ClickFile(d, "B.SYX"));
        });
        QVERIFY(chosen);
        QCOMPARE(chosenFile->fileName(), workFile("B.SYX"));
        QVERIFY(seen);
        QCOMPARE(chosenFile->loadDialog(), seen.data());
        QVERIFY(!seen->isVisible());
    }

    // Keys that move File1's current file (arrows, Home, End, Page Up and Down, typed letters)
    // move it and its selection and choose nothing: the load dialog stays open and loads
    // nothing, the save dialog keeps the name typed in Text1. In a list entered by Tab, whose
    // first file Qt makes current without selecting it, the first arrow only selects that file.
    // Return then chooses the file reached.
    void keysInFile1MoveOnly_data() {
        QTest::addColumn<bool>("load");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("reached");
        struct Row {
            const char* name;
            QList<int> keys;
            const char* reached;
        };
        // With the three files the test adds, File1 holds a.syx, B.SYX, c.d50, d.P50, set1.syx,
        // set2.syx and set3.syx. Three Downs end on the third file, not the fourth, because the
        // first press only selects a.syx. All seven fit on a page, so Page Down goes straight to
        // the last. In the typed name, "set" alone fits three files and the "3" has to be added to
        // the search to reach set3.syx.
        const Row rows[] = {
            {"first Down", {Qt::Key_Down}, "a.syx"},
            {"first Up", {Qt::Key_Up}, "a.syx"},
            {"Down three times", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "c.d50"},
            {"Down and Up", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "a.syx"},
            {"End", {Qt::Key_End}, "set3.syx"},
            {"Home after End", {Qt::Key_End, Qt::Key_Home}, "a.syx"},
            {"Page Down", {Qt::Key_PageDown}, "set3.syx"},
            {"Page Up after End", {Qt::Key_End, Qt::Key_PageUp}, "a.syx"},
            {"a typed letter", {Qt::Key_D}, "d.P50"},
            {"a typed capital's letter", {Qt::Key_B}, "B.SYX"},
            {"a typed name, past its first letters",
             {Qt::Key_S, Qt::Key_E, Qt::Key_T, Qt::Key_3},
             "set3.syx"},
        };
        // Each of the eleven key rows is run for both dialogs, which makes 22 test rows.
        for (bool load : {true, false}) {
            for (const Row& row : rows)
                QTest::addRow("%s, %s", load ? "load" : "save", row.name)
                    << load << row.keys << QString(row.reached);
        }
    }
    void keysInFile1MoveOnly() {
        QFETCH(bool, load);
        QFETCH(QList<int>, keys);
        QFETCH(QString, reached);
        for (const char* name : {"set1.syx", "set2.syx", "set3.syx"})
            QVERIFY(WriteBytes(workFile(QLatin1String(name)), QByteArray()));
        auto browse = [&](FileChooser* d) {
            QVERIFY(QTest::qWaitForWindowActive(d));
            // The typed name is there to be watched: the check after every key would notice if
            // moving through File1 overwrote it. It is not the name of a file in the folder.
            if (!load) QVERIFY(TypeName(d, "mine.syx"));
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab);  // from Drive1 or Text1
            FileList* files = FileListOf(d);
            QCOMPARE(d->focusWidget(), files);
            // The first file is current but fileName() is still empty, which shows that fileName()
            // goes by the selection. This is the state that makes the first arrow key special.
            QCOMPARE(files->currentIndex().row(), 0);
            QCOMPARE(files->fileName(), QString());
            for (int key : keys) {
                QTest::keyClick(files, Qt::Key(key));
                // Checked after every key and not just at the end, so that a key on the way that
                // chose a file or closed the dialog is caught where it happens.
                QVERIFY(d->isVisible());
                QCOMPARE(chosenFile->fileName(), QString());
                if (!load) QCOMPARE(NameBoxOf(d)->text(), QString("mine.syx"));
            }
            // The current entry and the selection are read separately, since a key could move one
            // and leave the other behind.
            QCOMPARE(files->nameAt(files->currentIndex().row()), reached);
            QCOMPARE(files->fileName(), reached);
            QTest::keyClick(files, Qt::Key_Return);
        };
        if (load) {
            QVERIFY(ShowLoad([&](LoadFileDialog* d) { browse(d); }));
            QCOMPARE(chosenFile->fileName(), workFile(reached));
        } else {
            // In the save dialog Return on a file copies its name to Text1 and leaves the dialog
            // open. The driver therefore closes it itself, and Show returns false.
            QVERIFY(!ShowSave([&](SaveFileDialog* d) {
                browse(d);
                QCOMPARE(NameBoxOf(d)->text(), reached);
                QVERIFY(d->isVisible());
                d->close();
            }));
        }
    }

    // The file chosen before comes back selected in the load dialog; moving from it by keys
    // chooses nothing either.
    void keysFromTheFileChosenBeforeMoveOnly() {
        QVERIFY(ShowLoad([](LoadFileDialog* d) { QVERIFY(ClickFile(d, "B.SYX")); }));
        QVERIFY(!ShowLoad([](LoadFileDialog* d) {
            FileList* files = FileListOf(d);
            QCOMPARE(files->fileName(), QString("B.SYX"));
            files->setFocus();
            // B.SYX is already selected here, so one Down goes on to c.d50 at once. That differs
            // from a list entered by Tab, where the first arrow stays on the first file.
            QTest::keyClick(files, Qt::Key_Down);
            QCOMPARE(files->fileName(), QString("c.d50"));
            QVERIFY(d->isVisible());
            d->close();
        }));
        QCOMPARE(chosenFile->fileName(), workFile("B.SYX"));
    }

    // Return, Enter or Space on File1's current file chooses it as a click does: after a choice the
    // load dialog comes back with that file selected, and in a fresh list the current file is
    // the first.
    void returnOnTheCurrentFile_data() {
        // In the save rows `chosenBefore` means a file clicked earlier in the same showing. In the
        // load rows it means a file chosen in an earlier showing, after which the dialog was
        // hidden and shown again.
        QTest::addColumn<bool>("load");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("chosenBefore");  // else a fresh list, entered by Tab
        QTest::addColumn<QString>("expected");
        QTest::newRow("load, Return on the file chosen before")
            << true << int(Qt::Key_Return) << true << "c.d50";
        QTest::newRow("load, Enter on the file chosen before")
            << true << int(Qt::Key_Enter) << true << "c.d50";
        QTest::newRow("load, Return in a fresh list")
            << true << int(Qt::Key_Return) << false << "a.syx";
        QTest::newRow("load, Space on the file chosen before")
            << true << int(Qt::Key_Space) << true << "c.d50";
        QTest::newRow("load, Space in a fresh list")
            << true << int(Qt::Key_Space) << false << "a.syx";
        QTest::newRow("save, Return on the file clicked before")
            << false << int(Qt::Key_Return) << true << "c.d50";
        QTest::newRow("save, Enter in a fresh list")
            << false << int(Qt::Key_Enter) << false << "a.syx";
        QTest::newRow("save, Space on the file clicked before")
            << false << int(Qt::Key_Space) << true << "c.d50";
    }
    void returnOnTheCurrentFile() {
        QFETCH(bool, load);
        QFETCH(int, key);
        QFETCH(bool, chosenBefore);
        QFETCH(QString, expected);
        // Tab reaches File1 from the control that has the focus in a new dialog: Drive1 when
        // loading, Text1 when saving. With a file chosen before, the focus is not taken to be
        // there, so it is set directly, with Tab given as the reason.
        auto pressOnFile1 = [&](FileChooser* d) {
            QVERIFY(QTest::qWaitForWindowActive(d));
            if (chosenBefore) {
                FileListOf(d)->setFocus(Qt::TabFocusReason);
            } else {
                QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
            }
            QCOMPARE(d->focusWidget(), FileListOf(d));
            QTest::keyClick(FileListOf(d), Qt::Key(key));
        };
        if (load) {
            if (chosenBefore)
                QVERIFY(ShowLoad([](LoadFileDialog* d) { QVERIFY(ClickFile(d, "c.d50")); }));
            QVERIFY(ShowLoad([&](LoadFileDialog* d) {
                if (chosenBefore) QCOMPARE(FileListOf(d)->fileName(), QString("c.d50"));
                pressOnFile1(d);
            }));
            QCOMPARE(chosenFile->fileName(), workFile(expected));
        } else {
            QVERIFY(!ShowSave([&](SaveFileDialog* d) {
                // The click has already put c.d50 into Text1. Typing another name over it means
                // that c.d50 can be there at the end only if the key copied it again.
                if (chosenBefore) {
                    QVERIFY(ClickFile(d, "c.d50"));
                    QVERIFY(TypeName(d, "other.syx"));
                }
                pressOnFile1(d);
                QCOMPARE(NameBoxOf(d)->text(), expected);
                QVERIFY(d->isVisible());
                d->close();
            }));
        }
    }

    // The focused Save button takes Return and Enter as it takes Space; Return in the name box
    // still presses nothing (see saveEnterDoesNotPressSave).
    void returnOnTheFocusedSaveButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void returnOnTheFocusedSaveButton() {
        QFETCH(int, key);
        QVERIFY(ShowSave([&](SaveFileDialog* d) {
            QVERIFY(TypeName(d, "typed.syx"));
            // The tab order is Text1, File1, Drive1, Dir1, Command1, so four Tabs lead from the
            // name box to the Save button. The widget with the focus is asked for anew each time,
            // as every Tab moves it. A change to the tab order has to be followed here.
            for (int tab = 0; tab < 4; ++tab) QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
            QCOMPARE(d->focusWidget(), SaveButtonOf(d));
            QTest::keyClick(SaveButtonOf(d), Qt::Key(key));
        }));
        QCOMPARE(chosenFile->fileName(), workFile("typed.syx"));
    }

    void dirListOpensFoldersByDoubleClickAndEnter() {
        const bool chosen = ShowLoad([this](LoadFileDialog* d) {
            // The path's folders from the root down, the current one's subfolders under it.
            QTreeWidgetItem* here = DirListOf(d)->currentItem();
            QVERIFY(here);
            QCOMPARE(here->text(0), QString("work"));
            // An item shows just the folder's own name and keeps the full path under Qt::UserRole.
            // Folders of the same name in different places can thus be told apart.
            QCOMPARE(here->data(0, Qt::UserRole).toString(), workPath());
            QCOMPARE(DirListOf(d)->topLevelItem(0)->text(0), QString("/"));
            QStringList children;
            for (int i = 0; i < here->childCount(); ++i) children << here->child(i)->text(0);
            QCOMPARE(children, QStringList({"banks", "sub.syx"}));

            QVERIFY(OpenFolder(d, "banks"));
            QCOMPARE(DirListOf(d)->path(), banks_);
            QCOMPARE(FileNamesShown(d), QStringList({"x.syx"}));
            QCOMPARE(DirListOf(d)->accessibleDescription(), banks_);
            QVERIFY(OpenFolder(d, "deeper"));
            QCOMPARE(FileNamesShown(d), QStringList({"y.d50"}));
            // Described by the folder it lists; a folder without listed subfolders is not
            // expanded, as assistive technology then reports it.
            QCOMPARE(DirListOf(d)->accessibleDescription(), banks_ + "/deeper");
            QVERIFY(!DirListOf(d)->currentItem()->isExpanded());
            QVERIFY(DirListOf(d)->currentItem()->parent()->isExpanded());
            QVERIFY(OpenFolder(d, "work"));
            QVERIFY(DirListOf(d)->currentItem()->isExpanded());
            // Back in work, banks is one of the subfolders again and no longer part of the path to
            // the open folder, so it must not stay expanded from the earlier visit.
            QVERIFY(!DirItem(DirListOf(d), "banks")->isExpanded());
            QCOMPARE(DirListOf(d)->path(), workPath());
            QCOMPARE(FileNamesShown(d).size(), 4);

            // Opens the folder by the keyboard alone: banks is made the current item and Return is
            // pressed on it. In File1 the same key would choose a file, but here the dialog has to
            // stay open.
            DirListOf(d)->setFocus();
            DirListOf(d)->setCurrentItem(DirItem(DirListOf(d), "banks"));
            QTest::keyClick(DirListOf(d), Qt::Key_Return);
            QCOMPARE(DirListOf(d)->path(), banks_);
            QVERIFY(d->isVisible());
            QVERIFY(ClickFile(d, "x.syx"));
        });
        QVERIFY(chosen);
        QCOMPARE(chosenFile->fileName(), banks_ + "/x.syx");
        // Browsing and choosing in banks leave the process's current directory alone. A new dialog
        // starts in that directory, so moving it would change where later dialogs open.
        QCOMPARE(QDir::currentPath(), workPath());
    }

    // `typed` is used only where `retype` is true. `expected` is what follows the work folder's
    // path, slash included. The name box is taken as it stands: "new" gets no extension, the
    // untouched "*.syx" is used literally as a name, and an empty box gives the folder with a
    // slash at the end.
    void saveTakesNameBoxUnchanged_data() {
        QTest::addColumn<bool>("retype");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed name") << true << "new.syx"
                                    << "/new.syx";
        QTest::newRow("no extension added") << true << "new"
                                            << "/new";
        QTest::newRow("default pattern") << false << ""
                                         << "/*.syx";
        QTest::newRow("empty") << true << ""
                               << "/";
    }
    void saveTakesNameBoxUnchanged() {
        QFETCH(bool, retype);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const bool chosen = ShowSave([&](SaveFileDialog* d) {
            QCOMPARE(d->objectName(), QString("frmSaveFile"));
            QCOMPARE(d->focusWidget(), NameBoxOf(d));
            QCOMPARE(NameBoxOf(d)->text(), QString("*.syx"));
            QCOMPARE(SaveButtonOf(d)->text(), QString("Save"));
            if (retype) QVERIFY(TypeName(d, typed));
            QVERIFY(PressSave(d));
        });
        QVERIFY(chosen);
        QCOMPARE(chosenFile->fileName(), workPath() + expected);
        // The dialog names a file; it creates none.
        QCOMPARE(QDir(workPath()).entryList(QDir::Files).size(), 7);
    }

    void saveEnterDoesNotPressSave() {
        const bool chosen = ShowSave([](SaveFileDialog* d) {
            QVERIFY(TypeName(d, "x.syx"));
            QTest::keyClick(NameBoxOf(d), Qt::Key_Return);
            QTest::keyClick(NameBoxOf(d), Qt::Key_Enter);
            QVERIFY(d->isVisible());
            // In a QDialog the default button is pressed by Return even when the focus is in a
            // line edit. Save must therefore not be the default button, or the two keys above
            // would end the dialog.
            QVERIFY(!SaveButtonOf(d)->isDefault());
            d->close();
        });
        QVERIFY(!chosen);
        QCOMPARE(chosenFile->fileName(), QString());
    }

    void saveFileClickOnlyCopiesName() {
        const bool chosen = ShowSave([](SaveFileDialog* d) {
            QVERIFY(OpenFolder(d, "banks"));
            QVERIFY(ClickFile(d, "x.syx"));
            QCOMPARE(NameBoxOf(d)->text(), QString("x.syx"));
            QVERIFY(d->isVisible());
            // Clicking a file in the save dialog fills in the name box and no more. chosenFile has
            // no name until Save is pressed.
            QCOMPARE(chosenFile->fileName(), QString());
            FileListOf(d)->setFocus();
            QTest::keyClick(FileListOf(d), Qt::Key_Home);  // already selected: nothing changes
            QCOMPARE(NameBoxOf(d)->text(), QString("x.syx"));
            QVERIFY(PressSave(d));
        });
        QVERIFY(chosen);
        QCOMPARE(chosenFile->fileName(), banks_ + "/x.syx");
    }

    void closeFromFrameKeepsFileNameAndDestroys_data() {
        QTest::addColumn<bool>("load");
        QTest::addColumn<bool>("escape");
        QTest::newRow("load, close button") << true << false;
        QTest::newRow("load, Esc") << true << true;
        QTest::newRow("save, close button") << false << false;
        QTest::newRow("save, Esc") << false << true;
    }
    void closeFromFrameKeepsFileNameAndDestroys() {
        QFETCH(bool, load);
        QFETCH(bool, escape);
        // An earlier choice in the same dialog, which the close leaves alone.
        QVERIFY(load ? ShowLoad([](LoadFileDialog* d) { QVERIFY(ClickFile(d, "a.syx")); })
                     : ShowSave([](SaveFileDialog* d) {
                           QVERIFY(TypeName(d, "choice.syx"));
                           QVERIFY(PressSave(d));
                       }));
        // Kept to compare with after the close. Checking that it is not empty matters, because an
        // empty name would also look unchanged if the first choice had failed.
        const QString earlier = chosenFile->fileName();
        QVERIFY(!earlier.isEmpty());
        auto end = [&](FileChooser* d) {
            QVERIFY(OpenFolder(d, "banks"));
            // A selection made by the program is no choice.
            FileListOf(d)->setCurrentIndex(FileListOf(d)->model()->index(0, 0));
            // Both ways must end the dialog as a refusal. Esc is sent to whichever control has the
            // focus, so it also shows that the control lets the key through to the dialog.
            if (escape)
                QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
            else
                d->close();
        };
        const bool chosen = load ? ShowLoad(end) : ShowSave(end);
        QVERIFY(!chosen);
        QCOMPARE(chosenFile->fileName(), earlier);
        // A choice hides the dialog and keeps it, but a close gets rid of it, so its pointer is
        // null afterwards. The other dialog was not opened in this test and has been null
        // throughout.
        QVERIFY(!chosenFile->loadDialog());
        QVERIFY(!chosenFile->saveDialog());
    }

    // Leaves both dialogs hidden after a choice, changes the folder behind them, then shows each
    // again. Folder, typed name, selected file and the save dialog's place must be as before,
    // while the list of files must be up to date.
    void hiddenDialogComesBackAsItWas() {
        QPoint savePlace;
        QPointer<SaveFileDialog> first;
        QVERIFY(ShowSave([&](SaveFileDialog* d) {
            first = d;
            QVERIFY(OpenFolder(d, "banks"));
            QVERIFY(TypeName(d, "mine.syx"));
            savePlace = d->pos();
            QVERIFY(PressSave(d));
        }));
        QVERIFY(ShowLoad([](LoadFileDialog* d) {
            QVERIFY(OpenFolder(d, "banks"));
            QVERIFY(ClickFile(d, "x.syx"));
        }));
        QVERIFY(WriteBytes(banks_ + "/later.syx", QByteArray()));  // written while both are hidden

        // Calls Show directly because ShowSave has a fixed caption. The other caption shows that
        // the title is set at each showing, even for a dialog that already exists.
        QVERIFY(Show<SaveFileDialog>("Save Patch", [&](SaveFileDialog* d) {
            QCOMPARE(d, first.data());
            QCOMPARE(d->windowTitle(), QString("Save Patch"));
            QCOMPARE(DirListOf(d)->path(), banks_);
            QCOMPARE(NameBoxOf(d)->text(), QString("mine.syx"));
            QCOMPARE(d->pos(), savePlace);
            QCOMPARE(FileNamesShown(d), QStringList({"later.syx", "x.syx"}));
            QVERIFY(PressSave(d));
        }));
        QCOMPARE(chosenFile->fileName(), banks_ + "/mine.syx");

        QVERIFY(Show<LoadFileDialog>("Load Patch", [&](LoadFileDialog* d) {
            // The load dialog stands at its fixed place, 45 and 330 twips, which is pixel (3, 22).
            QCOMPARE(d->geometry().topLeft(), QPoint(Px(45), Px(330)));
            QCOMPARE(DirListOf(d)->path(), banks_);
            // later.syx now sorts before x.syx, so the chosen file has moved from row 0 to row 1.
            // The selection has to be restored by name, since a remembered row would now point to
            // the wrong file.
            QCOMPARE(FileListOf(d)->fileName(), QString("x.syx"));
            QVERIFY(ClickFile(d, "later.syx"));
        }));
        QCOMPARE(chosenFile->fileName(), banks_ + "/later.syx");
    }

    // The counterpart of hiddenDialogComesBackAsItWas: here the dialog is closed, not hidden by a
    // choice. The next one is new, so the folder and the typed name of the first are gone, and it
    // starts in the current directory with the default pattern.
    void closedDialogStartsAfresh() {
        QVERIFY(!ShowSave([](SaveFileDialog* d) {
            QVERIFY(OpenFolder(d, "banks"));
            QVERIFY(TypeName(d, "mine.syx"));
            d->close();
        }));
        QVERIFY(!chosenFile->saveDialog());
        QVERIFY(ShowSave([this](SaveFileDialog* d) {
            QCOMPARE(DirListOf(d)->path(), workPath());
            QCOMPARE(FileListOf(d)->path(), workPath());
            QCOMPARE(NameBoxOf(d)->text(), QString("*.syx"));
            QVERIFY(PressSave(d));
        }));
        QCOMPARE(chosenFile->fileName(), workFile("*.syx"));
    }

    // Each dialog keeps its own folder and name, so the save dialog starts in the work folder
    // though the load dialog was left in banks. They share the one chosen file name, which the
    // last choice sets. Closing the load dialog at the end leaves the name given by the save
    // dialog.
    void dialogsAreIndependent() {
        QVERIFY(ShowLoad([](LoadFileDialog* d) {
            QVERIFY(OpenFolder(d, "banks"));
            QVERIFY(ClickFile(d, "x.syx"));
        }));
        QVERIFY(ShowSave([this](SaveFileDialog* d) {
            QCOMPARE(DirListOf(d)->path(), workPath());
            QCOMPARE(NameBoxOf(d)->text(), QString("*.syx"));
            QVERIFY(OpenFolder(d, "sub.syx"));
            QVERIFY(TypeName(d, "out.syx"));
            QVERIFY(PressSave(d));
        }));
        QCOMPARE(chosenFile->fileName(), workFile("sub.syx/out.syx"));
        QVERIFY(!ShowLoad([this](LoadFileDialog* d) {
            QCOMPARE(DirListOf(d)->path(), banks_);
            d->close();
        }));
        QCOMPARE(chosenFile->fileName(), workFile("sub.syx/out.syx"));
        QCOMPARE(QDir::currentPath(), workPath());
    }

    // A slash is put between folder and name unless the folder already ends in one: "/a/b" gains
    // one, "/" and "C:/" do not. An empty name still leaves the separator, so "/a" becomes "/a/".
    // The function works on the text alone, so the drive row holds on any system.
    void joinFileName_data() {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder") << "/a/b"
                                << "x.syx"
                                << "/a/b/x.syx";
        QTest::newRow("root") << "/"
                              << "x.syx"
                              << "/x.syx";
        QTest::newRow("drive root") << "C:/"
                                    << "x.syx"
                                    << "C:/x.syx";
        QTest::newRow("empty name") << "/a"
                                    << ""
                                    << "/a/";
    }
    void joinFileName() {
        QFETCH(QString, dir);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(JoinPath(dir, name), expected);
    }

    void rootChoiceHasOneSeparator() {
        QVERIFY(ShowSave([](SaveFileDialog* d) {
            QVERIFY(OpenFolder(d, "/"));
            QCOMPARE(DirListOf(d)->path(), QString("/"));
            QCOMPARE(FileListOf(d)->path(), QString("/"));
            QVERIFY(TypeName(d, "top.syx"));
            QVERIFY(PressSave(d));
        }));
        QCOMPARE(chosenFile->fileName(), QString("/top.syx"));
    }

    void unreadableDriveRestoresDriveList() {
        const QString vol = basePath() + "/vol";
        QVERIFY(QDir().mkpath(vol + "/inner"));
        QVERIFY(WriteBytes(vol + "/v.syx", QByteArray()));
        const QString gone = basePath() + "/gone";   // a drive without a medium
        const QString file = basePath() + "/hosts";  // a single file bind-mounted as a drive
        QVERIFY(WriteBytes(file, QByteArray("127.0.0.1 localhost\n")));
        // The volumes are given out of order on purpose of the checks below, which see them sorted
        // by path: "/", gone, hosts, vol. Down from "/" thus lands on the missing drive, End on
        // vol, and Up from there on the file. The lambda refers to the local strings, which have
        // to outlive the dialog.
        UseVolumes([&] { return QList<Volume>{{vol, "Data"}, {"/", ""}, {gone, ""}, {file, ""}}; });
        QVERIFY(!ShowLoad([&](LoadFileDialog* d) {
            DriveList* drives = DriveListOf(d);
            QCOMPARE(drives->count(), 4);
            QCOMPARE(drives->currentText(), QString("/"));
            drives->setFocus();
            QTest::keyClick(drives, Qt::Key_Down);  // onto the missing drive
            QCOMPARE(drives->currentText(), QString("/"));
            QCOMPARE(DirListOf(d)->path(), workPath());
            QVERIFY(d->isVisible());

            QTest::keyClick(drives, Qt::Key_End);
            QCOMPARE(drives->currentText(), vol + " [Data]");
            QCOMPARE(DirListOf(d)->path(), vol);  // its root: the current directory is elsewhere
            QCOMPARE(FileNamesShown(d), QStringList({"v.syx"}));
            QTest::keyClick(drives, Qt::Key_Up);  // onto the file
            QCOMPARE(drives->currentText(), vol + " [Data]");
            QCOMPARE(DirListOf(d)->path(), vol);
            QVERIFY(OpenFolder(d, "inner"));
            QCOMPARE(drives->currentText(), vol + " [Data]");

            QTest::keyClick(drives, Qt::Key_Home);
            // On this volume list the work folder lies on "/". Picking that drive therefore opens
            // the current directory, not the root folder itself, which is why the next step has to
            // open "/" explicitly.
            QCOMPARE(DirListOf(d)->path(), workPath());  // the drive holding the current directory
            QCOMPARE(FileNamesShown(d).size(), 4);
            QVERIFY(OpenFolder(d, "/"));
            for (const QString& part : vol.split('/', Qt::SkipEmptyParts))
                QVERIFY(OpenFolder(d, part));
            QCOMPARE(DirListOf(d)->path(), vol);
            QCOMPARE(drives->currentText(), vol + " [Data]");  // folders led onto that drive
            d->close();
        }));
    }

    // A drive the list does not offer joins it while the folder listed lies on it, and leaves
    // when the folder listed is elsewhere; the offered ones stay in their order.
    void driveOfTheFolderListedIsOffered() {
        const QString data = basePath() + "/data";
        QVERIFY(QDir().mkpath(data + "/inner"));
        // The third field tells whether a volume is offered at all times. Work and Data have false
        // and appear only while the listed folder lies on them; Stick has true and stays in the
        // list. Stick's folder is not created, and being listed does not require it.
        UseVolumes([&] {
            return QList<Volume>{{"/", ""},
                                 {workPath(), "Work", false},
                                 {data, "Data", false},
                                 {basePath() + "/stick", "Stick", true}};
        });
        const QString stick = basePath() + "/stick [Stick]";
        QVERIFY(!ShowLoad([&](LoadFileDialog* d) {
            DriveList* drives = DriveListOf(d);
            auto shown = [drives] {
                QStringList items;
                for (int i = 0; i < drives->count(); ++i) items << drives->itemText(i);
                return items;
            };
            // The dialog opens in the work folder, so Work is in the list from the start. Opening
            // "/" then takes it out again, as that folder lies on the root volume.
            QCOMPARE(shown(), QStringList({"/", stick, workPath() + " [Work]"}));
            QCOMPARE(drives->currentText(), workPath() + " [Work]");
            QVERIFY(OpenFolder(d, "/"));
            QCOMPARE(shown(), QStringList({"/", stick}));
            QCOMPARE(drives->currentText(), QString("/"));
            for (const QString& part : (data + "/inner").split('/', Qt::SkipEmptyParts))
                QVERIFY(OpenFolder(d, part));
            QCOMPARE(shown(), QStringList({"/", data + " [Data]", stick}));
            QCOMPARE(drives->currentText(), data + " [Data]");
            // Picking the root from there goes to the root, not to the current directory.
            drives->setFocus();
            // The current directory lies on the Work volume here, not on "/", so there is no
            // current directory for the root drive to return to. In
            // unreadableDriveRestoresDriveList the work folder is on "/", and the same key leads
            // to it.
            QTest::keyClick(drives, Qt::Key_Home);
            QCOMPARE(DirListOf(d)->path(), QString("/"));
            QCOMPARE(shown(), QStringList({"/", stick}));
            d->close();
        }));
    }

    // A folder too large to list at once: the dialog opens with part of it listed and the rest
    // still being read. Returns the folder; `names` gets what File1 shows once it is all listed,
    // as QDir lists and sorts it.
    QString makeCrowdedFolder(QStringList* names) {
        // A failure on the way returns an empty string and leaves `names` untouched, so callers
        // check the result before using either. The subfolder small, with one file, gives the
        // tests somewhere to go while the crowded folder is still being read.
        const QString crowded = basePath() + "/crowded";
        if (!QDir().mkpath(crowded + "/small")) return QString();
        if (!WriteBytes(crowded + "/small/only.syx", QByteArray())) return QString();
        // Letter case, digits and letters beyond ASCII mixed, and names File1 leaves out.
        const QStringList stems = {"Set", "set", "BANK", "b\u00e9", "\u00c9t\u00e9", "z", "_x"};
        const QStringList ends = {".syx", ".SYX", ".d50", ".P50", ".txt", ".syxx"};
        // i * 7919 % 20011 gives a different number for each i below 20011, as the two have no
        // common factor. No two names are therefore alike, even without regard to case, and they
        // are not made in sorted order. For i = 8 the stem is "set", the number 63352 % 20011 =
        // 3319 and the ending ".SYX", giving set3319.SYX. The largest product, about 158 million,
        // fits an int.
        for (int i = 0; i < 20000; ++i) {
            const QString name = stems[i % stems.size()] + QString::number(i * 7919 % 20011) +
                                 ends[(i / 7) % ends.size()];
            if (!WriteBytes(crowded + "/" + name, QByteArray())) return QString();
        }
        // Both links point to a name that is not in the folder, so neither may be listed;
        // .hidden.syx is a hidden name besides.
        for (const char* odd : {".hidden.syx", "dangling.syx"}) {
            if (::symlink("missing", QFile::encodeName(crowded + "/" + odd).constData()) != 0)
                return QString();
        }
        // The target is relative and is looked up in the crowded folder itself. Set0.syx is the
        // file made for i = 0, so this link leads to a regular file and must be listed.
        if (::symlink("Set0.syx", QFile::encodeName(crowded + "/link.syx").constData()) != 0)
            return QString();
        QDir dir(crowded);
        // QDir matches name filters without regard to case unless told otherwise, so these three
        // also let in .SYX and .P50. Files leaves out the dangling links and the subfolder.
        dir.setNameFilters({"*.syx", "*.d50", "*.p50"});
        *names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        return crowded;
    }

    // Listed in slices, the folder ends up as QDir would have listed it all at once.
    void crowdedFolderListsWhatQDirLists() {
        QStringList expected;
        const QString crowded = makeCrowdedFolder(&expected);
        QVERIFY(!crowded.isEmpty());
        QVERIFY(expected.contains("link.syx"));
        QVERIFY(!expected.contains("dangling.syx"));
        QVERIFY(!ShowLoad([&](LoadFileDialog* d) {
            FileList* files = FileListOf(d);
            QVERIFY(OpenPath(d, crowded));
            QVERIFY(files->isListing());
            // Some files have to be there already and some still missing. If the folder were
            // listed in one go, the rest of the test would prove nothing about slices.
            QVERIFY(files->count() > 0 && files->count() < expected.size());
            QSignalSpy listed(files, &FileList::listed);
            // Waiting runs the event loop, in which the remaining slices are read. The spy is set
            // up before that, so it cannot miss the signal that marks the end.
            QTRY_COMPARE(listed.size(), 1);
            QVERIFY(!files->isListing());
            QCOMPARE(FileNamesShown(d), expected);
            d->close();
        }));
    }

    // While it is listed, the files listed so far are moved through by keys and chosen; the
    // selection stays on its file as more join the list.
    void crowdedFolderAnswersWhileListed() {
        QStringList expected;
        const QString crowded = makeCrowdedFolder(&expected);
        QVERIFY(!crowded.isEmpty());
        QString picked;
        QVERIFY(!ShowLoad([&](LoadFileDialog* d) {
            FileList* files = FileListOf(d);
            QVERIFY(OpenPath(d, crowded));
            QVERIFY(files->isListing());
            files->setFocus();
            // End goes to the last file listed so far, which need not be the last in the folder.
            // Files read later can sort before it and push it down, so its row is looked up again
            // at the end and not remembered.
            QTest::keyClick(files, Qt::Key_End);
            picked = files->fileName();
            QVERIFY(!picked.isEmpty());
            QVERIFY(d->isVisible());
            QTRY_VERIFY(!files->isListing());
            QCOMPARE(files->fileName(), picked);
            QCOMPARE(files->currentIndex().row(), files->rowOf(picked));
            d->close();
        }));
        QString first;
        QVERIFY(ShowLoad([&](LoadFileDialog* d) {
            FileList* files = FileListOf(d);
            QVERIFY(OpenPath(d, crowded));
            QVERIFY(files->isListing());
            // Read and clicked with no wait in between, because a file that joins later may sort
            // before this one and take row 0.
            first = files->nameAt(0);
            QVERIFY(ClickFile(d, first));
            // Hidden after the choice, the dialog reads no further.
            QVERIFY(!files->isListing());
        }));
        QCOMPARE(chosenFile->fileName(), crowded + "/" + first);
    }

    // Another folder, another drive or closing the dialog ends the listing under way: nothing
    // of the crowded folder joins the list afterwards.
    void crowdedFolderListingEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("another folder") << "folder";
        QTest::newRow("another drive") << "drive";
        QTest::newRow("closing the dialog") << "close";
    }
    void crowdedFolderListingEnds() {
        QFETCH(QString, how);
        QStringList expected;
        const QString crowded = makeCrowdedFolder(&expected);
        QVERIFY(!crowded.isEmpty());
        // The small folder doubles as a second drive. It is the last in the list, so End in Drive1
        // picks it.
        UseVolumes([&] { return QList<Volume>{{"/", ""}, {crowded + "/small", "Small"}}; });
        QVERIFY(!ShowLoad([&](LoadFileDialog* d) {
            FileList* files = FileListOf(d);
            QVERIFY(OpenPath(d, crowded));
            QVERIFY(files->isListing());
            QSignalSpy listed(files, &FileList::listed);
            if (how == "folder") {
                QVERIFY(OpenFolder(d, "small"));
            } else if (how == "drive") {
                DriveList* drives = DriveListOf(d);
                drives->setFocus();
                QTest::keyClick(drives, Qt::Key_End);
                QCOMPARE(drives->drive(), crowded + "/small");
            } else {
                d->close();
            }
            QVERIFY(!files->isListing());
            // After a close the list may hold any part of the crowded folder, so what it shows now
            // is taken as the measure. In the other two cases it must already show the one file of
            // small.
            const QStringList shown = FileNamesShown(d);
            if (how != "close") QCOMPARE(shown, QStringList({"only.syx"}));
            // Twenty turns of the event loop give a slice still waiting the chance to run. If the
            // listing had not really ended, more names would turn up here.
            for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
            QCOMPARE(FileNamesShown(d), shown);
            // Going to small gives one signal, for the listing of small itself; a second would
            // come from the crowded folder. After a close no listing is completed, so there is
            // none.
            QCOMPARE(listed.size(), how == "close" ? 0 : 1);
            d->close();
        }));
    }

    // Every entry is as wide as the widest name, wherever it is in the list: the scroll bar
    // reaches its end, and only names cut off show a tool tip.
    void wideNameAnywhereWidensTheList() {
        // The "zz" sorts this name last. The list's width must take it into account although it is
        // not the first entry.
        const QString wide = "zz a patch file with a name much wider than the list.syx";
        QVERIFY(WriteBytes(workFile(wide), QByteArray()));
        QVERIFY(!ShowLoad([&](LoadFileDialog* d) {
            FileList* files = FileListOf(d);
            QCOMPARE(files->nameAt(files->count() - 1), wide);
            QVERIFY(files->horizontalScrollBar()->maximum() > 0);
            files->horizontalScrollBar()->setValue(files->horizontalScrollBar()->maximum());
            const QRect end = files->visualRect(files->model()->index(files->count() - 1, 0));
            // visualRect is relative to the viewport and follows the scrolling. At the far end the
            // entry's right side may lie past the visible edge by less than an average character,
            // so the end of the name can be brought into view.
            QVERIFY(end.right() <
                    files->viewport()->width() + files->fontMetrics().averageCharWidth());
            d->close();
        }));
    }

    void mountedVolumesIncludeRoot() {
        // Reads the real mount table of the machine the test runs on, so it checks no more than
        // that both paths are found on some volume. VolumeOf gives an index into the list, and a
        // negative one means no volume.
        const QList<Volume> volumes = ListVolumes(MountTableVolumes());
        QVERIFY(VolumeOf(volumes, workPath()) >= 0);
        QVERIFY(VolumeOf(volumes, "/") >= 0);
    }

    void layoutAndTabOrder() {
        // Neither dialog is shown: position, sizes and tab order are settled by the constructors.
        LoadFileDialog load(TestVolumes());
        SaveFileDialog save(TestVolumes());
        QCOMPARE(load.geometry(), QRect(Px(45), Px(330), Px(4455), Px(3060)));
        QCOMPARE(load.minimumSize(), load.maximumSize());
        QCOMPARE(save.size(), QSize(Px(4680), Px(3690)));
        // Equal minimum and maximum sizes fix the load dialog's size. The save dialog can be
        // resized, which the last step of this test makes use of.
        QVERIFY(save.minimumSize() != save.maximumSize());
        for (QDialog* d : {static_cast<QDialog*>(&load), static_cast<QDialog*>(&save)}) {
            const Qt::WindowFlags flags = d->windowFlags();
            QVERIFY(flags & Qt::WindowCloseButtonHint);
            QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        }

        // Lengths are in twips; the comparison below turns them into pixels.
        struct Place {
            QWidget* widget;
            int left, top, width, height;
        };
        const Place places[] = {
            {DriveListOf(&load), 120, 120, 2055, 315},
            {FileListOf(&load), 2280, 120, 2055, 2820},
            {DirListOf(&load), 120, 600, 2055, 2340},
            {NameBoxOf(&save), 2280, 120, 2295, 285},
            {FileListOf(&save), 2280, 480, 2295, 2625},
            {DriveListOf(&save), 120, 120, 2055, 315},
            {DirListOf(&save), 120, 480, 2055, 2565},
            {SaveButtonOf(&save), 1680, 3240, 1335, 375},
        };
        for (const Place& p : places) {
            QCOMPARE(p.widget->geometry(), QRect(Px(p.left), Px(p.top), Px(p.width), Px(p.height)));
        }

        // Collects `n` object names along the focus chain, beginning with `first`. Widgets that
        // take no focus or have no name, such as inner parts of the controls, are passed over. The
        // chain is a ring, so the inner loop ends as long as one widget in it qualifies, and the
        // named controls given as `first` do.
        auto chain = [](QWidget* first, int n) {
            QStringList names;
            QWidget* w = first;
            for (int i = 0; i < n; ++i, w = w->nextInFocusChain()) {
                while (w->focusPolicy() == Qt::NoFocus || !w->objectName().size())
                    w = w->nextInFocusChain();
                names << w->objectName();
            }
            return names;
        };
        QCOMPARE(chain(DriveListOf(&load), 3), QStringList({"Drive1", "File1", "Dir1"}));
        QCOMPARE(chain(NameBoxOf(&save), 5),
                 QStringList({"Text1", "File1", "Drive1", "Dir1", "Command1"}));

        // The dialog starts at 312 x 246 pixels. Made larger, it leaves its controls where they
        // were, as the button's unchanged place shows.
        save.resize(600, 500);
        QCOMPARE(SaveButtonOf(&save)->geometry(), QRect(Px(1680), Px(3240), Px(1335), Px(375)));
    }

    // Start-up may set another twips factor; the dialogs are laid out with it.
    void layoutFollowsTheTwipsFactor() {
        // The factor is put back to 15 before the first check, not at the end. A failed check
        // leaves the function at once, and cleanup here does not reset the factor, so later tests
        // would run with 7.5. The dialogs keep the layout they were built with.
        SetTwipsPerPixel(7.5);
        LoadFileDialog load(TestVolumes());
        SaveFileDialog save(TestVolumes());
        SetTwipsPerPixel(15);
        // At 7.5 twips a pixel every length is double that at 15: 45 / 7.5 = 6, 330 / 7.5 = 44,
        // 4455 / 7.5 = 594 and 3060 / 7.5 = 408.
        QCOMPARE(load.geometry(), QRect(6, 44, 594, 408));
        QCOMPARE(load.minimumSize(), QSize(594, 408));
        QCOMPARE(FileListOf(&load)->geometry(), QRect(304, 16, 274, 376));
        QCOMPARE(save.size(), QSize(624, 492));
        QCOMPARE(SaveButtonOf(&save)->geometry(), QRect(224, 432, 178, 50));
    }

    // The program's own runner: the dialog's modal loop, ended by the user.
    void modalPathWorksWithTheProgramsRunner() {
        ModalDialogRunner runner;
        chosenFile = std::make_unique<ChosenFile>(runner, TestVolumes());
        QWidget owner;
        owner.show();
        // Queued before the dialog is shown, because chooseToLoad blocks. The timer fires once an
        // event loop runs, which is the dialog's own, and by then the dialog is the active modal
        // widget.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<LoadFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QVERIFY(ClickFile(d, "a.syx"));
        });
        QVERIFY(chosenFile->chooseToLoad(&owner, "Load Patch"));
        QCOMPARE(chosenFile->fileName(), workFile("a.syx"));
        QCOMPARE(chosenFile->loadDialog()->parentWidget(), &owner);
        // chosenFile is global and outlives this function. It is dropped here while the runner and
        // the owner it was given still exist.
        chosenFile.reset();
    }

    void dialogGoesWithItsOwner() {
        {
            // The inner block ends the owner's life, and a QWidget deletes its children with it,
            // the hidden dialog included. chosenFile must notice this and not hold on to a dead
            // dialog. That the next one starts in the work folder and not in banks shows that it
            // is a new dialog.
            QWidget owner;
            QVERIFY(Show<LoadFileDialog>(
                "Load Patch",
                [](LoadFileDialog* d) {
                    QVERIFY(OpenFolder(d, "banks"));
                    QVERIFY(ClickFile(d, "x.syx"));
                },
                &owner));
        }
        QVERIFY(!chosenFile->loadDialog());
        QVERIFY(ShowLoad([this](LoadFileDialog* d) {
            QCOMPARE(DirListOf(d)->path(), workPath());
            QVERIFY(ClickFile(d, "c.d50"));
        }));
        QCOMPARE(chosenFile->fileName(), workFile("c.d50"));
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
