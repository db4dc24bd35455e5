// The main window driven through its real widgets: clicks on list entries, keys, menu items.
#include "ui/main_window/main_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/patch_names.h"
#include "support/core/library_access.h"
#include "support/ui/window_driver.h"
#include "ui/common/screen_units.h"
#include "ui/common/user_texts.h"
#include "ui/main_window/message_box.h"

using bw::MainWindow;
using namespace bw::testing;
namespace texts = bw::texts;

namespace {

// Gives the object name of a bank's list, so bank 5 is looked up as "List1(5)". The index counts
// from 0, while the captions and entry texts count from 1.
QString listName(int b) {
    return QStringLiteral("List1(%1)").arg(b);
}

// Name codes of "Soft Pad 1-A" followed by six spaces.
constexpr std::array<std::uint8_t, 18> kSoftPad{19, 41, 32, 46, 0, 16, 27, 30, 0,
                                                53, 63, 1,  0,  0, 0,  0,  0,  0};

// Reads the selected slot of all eight lists, with -1 where a list has no selection. Comparing the
// whole array lets a test notice a leftover selection in a list it never touched.
std::array<int, 8> selections(const MainWindow& window) {
    std::array<int, 8> out{};
    for (int b = 0; b < 8; ++b) out[b] = window.selectedEntry(b);
    return out;
}

// Builds the expected result for selections(): slot at index bank and -1 elsewhere. With slot -1
// the array is -1 throughout whatever the bank, which is how the tests say that nothing is
// selected, as in onlySelected(0, -1).
std::array<int, 8> onlySelected(int bank, int slot) {
    std::array<int, 8> out{-1, -1, -1, -1, -1, -1, -1, -1};
    out[bank] = slot;
    return out;
}

}  // namespace

// Qt Test calls the private slots as test functions and finds the special ones by name: init and
// cleanup run around every test function and every data row, and a slot ending in _data supplies
// the rows for the slot without that ending. Renaming one of a pair breaks the link. Helpers stay
// outside the slots section so that they are not run as tests.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // Owned here and replaced by init for each test row, so selections, copied patches and library
    // edits don't carry over from one row to the next.
    std::unique_ptr<MainWindow> window;

    // Finds the list widget of bank b, counted from 0. The pointer belongs to the current window
    // and is dead once cleanup has reset it.
    QListWidget* list(int b) const {
        QListWidget* w = BankListOf(*window, b);
        Q_ASSERT(w);
        return w;
    }
    // Looks up a menu action by its object name, not by its caption.
    QAction* action(const char* name) const {
        QAction* a = ActionOf(*window, name);
        Q_ASSERT(a);
        return a;
    }
    // Clicks the entry at a bank and slot, both from 0. Ctrl in modifiers turns the click into a
    // toggle, which takes the selection off an entry that has it.
    void clickEntry(int bank, int slot, Qt::KeyboardModifiers modifiers = {}) {
        ClickEntry(*window, bank, slot, modifiers);
    }
    // Opens the menu on the menu bar and clicks the item, as a user does.
    void choose(const char* menuName, const char* itemName) {
        // A failed QVERIFY returns from this helper only. The failure is still recorded for the
        // running test, but the caller's next line is executed.
        QVERIFY(ChooseFromMenu(*window, menuName, itemName));
    }
    // The name held in the library, which can differ from what the list shows: at the start patch
    // 63 is "8-8 empty" padded to 20 characters here, and the same text without padding in its
    // list.
    std::string name(int p) const { return window->library().patch(p).name(); }

  private slots:
    void init() {
        // Each row gets its own window with new test services. It is shown and exposed before the
        // test body starts, because clicks, visibility checks and native window titles need a
        // window that is really on screen.
        window = std::make_unique<MainWindow>(TestServices());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Runs after a failed test too, so a window left in an odd state is destroyed before the next
    // row builds its own.
    void cleanup() { window.reset(); }

    void startState() {
        QCOMPARE(window->objectName(), QStringLiteral("Form1"));
        QCOMPARE(window->windowTitle(), texts::kStartTitle);
        // The native window's title is checked as well as the widget's property, because Qt
        // processes the property before it hands it to the platform window.
        QCOMPARE(window->windowHandle()->title(), texts::kStartTitle);
        QCOMPARE(window->centralWidget()->size(), QSize(552, 351));
        for (int b = 0; b < 8; ++b) {
            QCOMPARE(list(b)->count(), 8);
            for (int s = 0; s < 8; ++s) {
                QCOMPARE(list(b)->item(s)->text(),
                         QStringLiteral("%1-%2 empty").arg(b + 1).arg(s + 1));
            }
            QVERIFY(list(b)->selectedItems().isEmpty());
            QCOMPARE(window->selectedEntry(b), -1);
        }
        // Nine characters of text plus eleven spaces make the 20 characters of a stored name.
        QCOMPARE(name(63), std::string("8-8 empty") + std::string(11, ' '));
        QCOMPARE(window->library().curPatch(), 0);
        auto* status = window->findChild<QLabel*>(QStringLiteral("Label2"));
        QCOMPARE(status->text(), texts::kReadyStatus);
        QVERIFY(!WidgetOf(*window, "Shape1")->isVisible());
        QVERIFY(!WidgetOf(*window, "Shape2")->isVisible());
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        // The viewport is the part of the list under the mouse, and it could carry a cursor of its
        // own that hides the window's, so it is checked separately.
        QCOMPARE(list(0)->viewport()->cursor().shape(), Qt::ArrowCursor);

        // Keyboard focus is reported only for an active window, so the window is activated first.
        // The focus change may arrive by a later event, hence the waiting comparison.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), list(0));
    }

    void layout_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");  // twips / 15
        for (int b = 0; b < 8; ++b) {
            // Two rows of four banks, 136 pixels apart. Bank 5 is the second column of the lower
            // row: 8 + 136 * 1 = 144 from the left and 192 from the top, with its label 16 pixels
            // higher at 176.
            const int left = 8 + 136 * (b % 4);
            QTest::addRow("List1(%d)", b) << listName(b) << QRect(left, b < 4 ? 32 : 192, 129, 124);
            QTest::addRow("Label1(%d)", b)
                << QStringLiteral("Label1(%1)").arg(b) << QRect(left, b < 4 ? 16 : 176, 89, 17);
        }
        QTest::newRow("Label2") << QStringLiteral("Label2") << QRect(8, 328, 537, 17);
        QTest::newRow("Shape1") << QStringLiteral("Shape1") << QRect(280, 328, 265, 17);
        QTest::newRow("Shape2") << QStringLiteral("Shape2") << QRect(280, 328, 17, 17);
    }
    void layout() {
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        QWidget* w = WidgetOf(*window, qPrintable(control));
        // The geometry is relative to the parent, so the expected rectangles hold only if the
        // control sits directly on the central widget.
        QCOMPARE(w->parentWidget(), window->centralWidget());
        QCOMPARE(w->geometry(), geometry);
    }

    // At another factor, as start-up sets it for a larger desktop font, every control scales
    // with it, and so does the progress fill.
    void layoutFollowsTheTwipsFactor() {
        // The factor is shared by the whole program, not kept per window, so it must be set before
        // the window is built. Half the usual 15 twips per pixel doubles every pixel size.
        bw::SetTwipsPerPixel(7.5);
        std::optional<MainWindow> big;
        big.emplace(TestServices());
        big->showProgress();
        big->setProgressWidth(bw::ProgressUnits(64));
        const int fill = big->findChild<QWidget*>(QStringLiteral("Shape2"))->width();
        // The usual factor is restored before the first check. A failing QCOMPARE leaves the
        // function at once and would otherwise hand 7.5 on to the tests that follow. The fill is
        // measured earlier, while 7.5 still applies.
        bw::SetTwipsPerPixel(15);
        QCOMPARE(big->centralWidget()->sizeHint(), QSize(1104, 702));
        // Twice the rectangle that layout_data gives for List1(5): 144, 192, 129, 124 becomes 288,
        // 384, 258, 248.
        QCOMPARE(big->findChild<QWidget*>(listName(5))->geometry(), QRect(288, 384, 258, 248));
        QCOMPARE(big->findChild<QWidget*>(QStringLiteral("Label2"))->geometry(),
                 QRect(16, 656, 1074, 34));
        QCOMPARE(big->findChild<QWidget*>(QStringLiteral("Shape1"))->geometry(),
                 QRect(560, 656, 530, 34));
        // 4149 / 7.5 is 553.2, rounded to 553. This is not twice the 277 pixels of the normal
        // factor, because the twips are converted and rounded once at the new factor.
        QCOMPARE(fill, 553);  // 4149 twips
    }

    void look() {
        for (int b = 0; b < 8; ++b) {
            QListWidget* l = list(b);
            QCOMPARE(l->accessibleName(), QStringLiteral("Bank %1").arg(b + 1));
            QCOMPARE(l->selectionMode(), QAbstractItemView::SingleSelection);
            // Row s of a list has to stay slot s of its bank. Sorting would reorder the rows by
            // name and make a click choose another patch.
            QVERIFY(!l->isSortingEnabled());
            QCOMPARE(l->palette().color(QPalette::Base), QColor(64, 64, 0));
            QCOMPARE(l->palette().color(QPalette::Text), QColor(255, 255, 192));
            // QFontInfo describes the font the system really picked, whereas the list's QFont
            // holds only what was asked for.
            QVERIFY(QFontInfo(l->font()).fixedPitch());
            QCOMPARE(l->font().pointSizeF(), 9.0);
            QVERIFY(!l->font().bold());
            // Eight entries fit without scrolling.
            QVERIFY(!l->verticalScrollBar()->isVisible());
            auto* caption = window->findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(b));
            QCOMPARE(caption->text(), QStringLiteral("Bank %1").arg(b + 1));
            QCOMPARE(caption->focusPolicy(), Qt::NoFocus);
        }
        auto* status = window->findChild<QLabel*>(QStringLiteral("Label2"));
        // No fixed name: assistive technology reads the text itself (see accessibility_test).
        QCOMPARE(status->accessibleName(), QString());
        QCOMPARE(status->accessibleDescription(), QStringLiteral("Status line"));
        QVERIFY(status->font().bold());
        QCOMPARE(status->font().pointSizeF(), 9.75);
        QCOMPARE(status->focusPolicy(), Qt::NoFocus);
        // The progress bar is drawn over the status line, the fill over the frame.
        const QObjectList order = window->centralWidget()->children();
        // Siblings that come later in the parent's child list are painted over earlier ones, so
        // the order of the indexes stands for the order of drawing: status line, frame, fill.
        QVERIFY(order.indexOf(status) < order.indexOf(WidgetOf(*window, "Shape1")));
        QVERIFY(order.indexOf(WidgetOf(*window, "Shape1")) <
                order.indexOf(WidgetOf(*window, "Shape2")));
    }

    // A loaded name has up to 18 characters; none of them may be cut off at the list's edge.
    void longestNameFitsItsList() {
        std::array<std::uint8_t, 18> widest{};
        widest.fill(23);  // 'W', the widest letter where a face is not strictly fixed-pitch
        bw::PatchData data{};
        std::copy(widest.begin(), widest.end(), data.begin() + bw::kNameFirstCell);
        // Goes through the library's own storing step, which also refreshes the list: the next
        // check reads the decoded name from the entry. Patch 0 is current because nothing has been
        // clicked yet.
        window->library().storePatch(*window, data);  // into patch 0, the selected one
        QListWidget* l = list(0);
        QCOMPARE(l->item(0)->text(), QString(18, QLatin1Char('W')));
        const QRect text = l->visualItemRect(l->item(0));
        const int needed = QFontMetrics(l->font()).horizontalAdvance(l->item(0)->text());
        // Both limits matter: the viewport needs four pixels beyond the text, and the entry's own
        // rectangle must hold the full text width. The widths are measured with the list's font,
        // so the result depends on the face installed.
        QVERIFY2(needed + 4 <= l->viewport()->width() && text.width() >= needed,
                 qPrintable(QStringLiteral("name needs %1 px, list shows %2")
                                .arg(needed)
                                .arg(l->viewport()->width())));
    }

    void tabOrder() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), list(0));
        for (int b = 1; b < 8; ++b) {
            // The key goes to whichever widget has the focus now, so each step starts from the
            // list reached by the step before. A wrong order shows at the first list that is out
            // of place.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), list(b));
        }
        // Tabbing through the lists makes entries current but must select none of them.
        QCOMPARE(selections(*window), onlySelected(0, -1));
    }

    void clickSelectsPatch_data() {
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("curPatch");
        QTest::addColumn<QString>("status");
        // The patch number is 8 * bank + slot, here 8 * 2 + 4 = 20. The text counts both from 1,
        // so the same entry reads "3-5 empty". The other two rows are the ends of the range, 0 and
        // 63.
        QTest::newRow("fifth entry of List1(2)") << 2 << 4 << 20 << "3-5 empty";
        QTest::newRow("first entry of List1(0)") << 0 << 0 << 0 << "1-1 empty";
        QTest::newRow("last entry of List1(7)") << 7 << 7 << 63 << "8-8 empty";
    }
    void clickSelectsPatch() {
        QFETCH(int, bank);
        QFETCH(int, slot);
        QFETCH(int, curPatch);
        QFETCH(QString, status);
        clickEntry(bank, slot);
        QCOMPARE(window->library().curPatch(), curPatch);
        QCOMPARE(window->statusText(), status);
        QCOMPARE(selections(*window), onlySelected(bank, slot));
    }

    void clickInAnotherListClearsTheFirst() {
        clickEntry(1, 6);
        QCOMPARE(selections(*window), onlySelected(1, 6));
        clickEntry(5, 2);
        QCOMPARE(selections(*window), onlySelected(5, 2));
        // 8 * 5 + 2 = 42: the second click moves the current patch as well as the selection.
        QCOMPARE(window->library().curPatch(), 42);
        QCOMPARE(window->statusText(), QStringLiteral("6-3 empty"));
    }

    // setSelectedEntry changes the one list it names and nothing else. The selection in list 1,
    // the current patch 8 * 1 + 3 = 11 and the status text all stay as the click left them, so two
    // lists can be selected at once.
    void selectingFromTheProgramRunsNoStep() {
        clickEntry(1, 3);
        window->setSelectedEntry(6, 2);
        QCOMPARE(window->selectedEntry(6), 2);
        QCOMPARE(window->selectedEntry(1), 3);
        QCOMPARE(window->library().curPatch(), 11);
        QCOMPARE(window->statusText(), QStringLiteral("2-4 empty"));
        window->setSelectedEntry(6, -1);
        QCOMPARE(window->selectedEntry(6), -1);
        QCOMPARE(window->library().curPatch(), 11);
    }

    // Ctrl+click on the selected entry leaves its list without a selection.
    void clickLeavingNoSelection() {
        clickEntry(1, 3);
        // Gives a second list a selection without running the click step, so that there is
        // something for the next click to clear.
        window->setSelectedEntry(6, 2);
        clickEntry(1, 3, Qt::ControlModifier);
        // List 6 is cleared too, so the click step empties the other lists even when its own list
        // ends up without a selection. The current patch and the status text then keep their last
        // values.
        QCOMPARE(selections(*window), onlySelected(1, -1));
        QCOMPARE(window->library().curPatch(), 11);
        QCOMPARE(window->statusText(), QStringLiteral("2-4 empty"));
    }

    // Every click runs the step, also one on the entry already selected; so the status line
    // follows an entry that changed meanwhile.
    void clickOnSelectedEntryRunsStepAgain() {
        clickEntry(3, 1);
        window->setEntry(3, 1, "Changed");
        // Changing an entry's text does not touch the status line by itself; only the following
        // click copies the new text there.
        QCOMPARE(window->statusText(), QStringLiteral("4-2 empty"));
        clickEntry(3, 1);
        QCOMPARE(window->statusText(), QStringLiteral("Changed"));
    }

    void keyboardMovesSelection() {
        clickEntry(0, 2);
        QTest::keyClick(list(0), Qt::Key_Down);
        // A key that moves the selection runs the same step as a click: Down from slot 2 gives
        // patch 3, and End gives the bank's last patch, 7.
        QCOMPARE(window->library().curPatch(), 3);
        QCOMPARE(window->statusText(), QStringLiteral("1-4 empty"));
        QTest::keyClick(list(0), Qt::Key_End);
        QCOMPARE(window->library().curPatch(), 7);
        QCOMPARE(window->statusText(), QStringLiteral("1-8 empty"));

        // A key that moves nothing runs no step: the status line keeps its text.
        window->setEntry(0, 7, "Changed");
        // The selection is already on the last entry, so Down has nowhere to go. The renamed entry
        // would show in the status line if the step had run.
        QTest::keyClick(list(0), Qt::Key_Down);
        QCOMPARE(window->statusText(), QStringLiteral("1-8 empty"));

        // Moving in another list clears this one.
        clickEntry(4, 0);
        QTest::keyClick(list(4), Qt::Key_Down);
        QCOMPARE(selections(*window), onlySelected(4, 1));
        // 8 * 4 + 1 = 33, one entry below the one clicked in list 4.
        QCOMPARE(window->library().curPatch(), 33);
    }

    // A list that takes the focus makes an entry current without selecting it (the first, or the
    // one a Ctrl+click unselected); the first arrow key selects that entry, as a click on it does,
    // instead of moving past it.
    void firstArrowSelectsTheCurrentEntry_data() {
        QTest::addColumn<bool>("byTab");  // else a Ctrl+click cleared the selection
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("slot");
        // Tab enters list 1 with its first entry current, so slot 0 is expected for both keys. The
        // Ctrl+click rows use slot 5, where a key that moved past the current entry would end on 4
        // or 6.
        QTest::newRow("entered by Tab, Down") << true << int(Qt::Key_Down) << 0;
        QTest::newRow("entered by Tab, Up") << true << int(Qt::Key_Up) << 0;
        QTest::newRow("after Ctrl+click, Down") << false << int(Qt::Key_Down) << 5;
        QTest::newRow("after Ctrl+click, Up") << false << int(Qt::Key_Up) << 5;
    }
    void firstArrowSelectsTheCurrentEntry() {
        QFETCH(bool, byTab);
        QFETCH(int, key);
        QFETCH(int, slot);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), list(0));
        if (byTab) {
            QTest::keyClick(list(0), Qt::Key_Tab);
        } else {
            // The plain click selects the entry and the Ctrl+click takes the selection off again,
            // leaving the entry current but unselected, the same state that Tab produces.
            clickEntry(1, slot);
            clickEntry(1, slot, Qt::ControlModifier);
        }
        QCOMPARE(QApplication::focusWidget(), list(1));
        QCOMPARE(list(1)->currentRow(), slot);
        QCOMPARE(selections(*window), onlySelected(0, -1));
        window->setEntry(1, slot, "Changed");  // the step runs: the status line shows it

        QTest::keyClick(list(1), Qt::Key(key));
        QCOMPARE(selections(*window), onlySelected(1, slot));
        // List 1 starts at patch 8, so slot 5 gives 13. The Down that follows moves on normally to
        // 14.
        QCOMPARE(window->library().curPatch(), 8 + slot);
        QCOMPARE(window->statusText(), QStringLiteral("Changed"));
        // From there the arrows move as before.
        QTest::keyClick(list(1), Qt::Key_Down);
        QCOMPARE(window->library().curPatch(), 9 + slot);
    }

    // The current entry of the focused list has the dotted focus mark in the list's text colour;
    // a list without the focus has none, whatever it holds selected.
    void focusedListMarksItsCurrentEntry() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // List 2 is clicked first and then loses the focus to list 0, so it can be checked below
        // as a list that was used but is not focused.
        clickEntry(2, 3);
        clickEntry(0, 4);
        QTRY_COMPARE(QApplication::focusWidget(), list(0));
        const QColor text = list(0)->palette().color(QPalette::Text);
        // Pixels of the text colour along the top edge of an entry.
        auto marked = [text](QListWidget* l, int slot) {
            // Grabbing renders the viewport into an image, so the mark is judged by what is drawn
            // and not by a property of the list.
            const QImage shot = l->viewport()->grab().toImage();
            const QRect entry = l->visualItemRect(l->item(slot));
            int count = 0;
            for (int x = entry.left(); x <= entry.right(); ++x)
                count +=
                    shot.pixelColor(x * shot.width() / l->viewport()->width(), entry.top()) == text;
            return std::pair{count, entry.width()};
        };
        const auto [dots, width] = marked(list(0), 4);
        // Dots on every second pixel fill half the edge, give or take one for where the pattern
        // begins. An entry 125 pixels wide may show 61 to 63. A solid line or plain text would
        // fall outside that range.
        QVERIFY2(dots >= width / 2 - 1 && dots <= width / 2 + 1,
                 qPrintable(QStringLiteral("%1 dots along %2 pixels").arg(dots).arg(width)));
        QCOMPARE(marked(list(0), 3).first, 0);
        QCOMPARE(marked(list(2), 3).first, 0);
        QTest::keyClick(list(0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list(1));
        // Moving the focus away removes the mark from the entry that had it.
        QTRY_COMPARE(marked(list(0), 4).first, 0);
    }

    void zeroCharacterEndsEntryText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name never written") << QByteArray(20, '\0') << QString();
        // The length is given explicitly because a plain C string would end at the zero and the
        // test would never pass the part behind it. The conversion to std::string further down
        // keeps all seven bytes as well.
        QTest::newRow("zero inside") << QByteArray("Abc\0def", 7) << QStringLiteral("Abc");
        QTest::newRow("trailing spaces kept")
            << QByteArray("1-1 empty           ") << QStringLiteral("1-1 empty           ");
    }
    void zeroCharacterEndsEntryText() {
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        window->setEntry(3, 2, text.toStdString());
        QCOMPARE(list(3)->item(2)->text(), shown);
        // The shortened text is also what entryText returns, so callers never see the characters
        // behind the zero. The status line applies the same rule.
        QCOMPARE(window->entryText(3, 2), shown.toStdString());
        window->setStatus(text.toStdString());
        QCOMPARE(window->statusText(), shown);
    }

    // A paste before its copy has nothing to paste: it is greyed, reported unavailable, and a
    // click on it changes nothing. Its copy makes it available for good; the other paste waits
    // for its own copy.
    void pasteWaitsForItsCopy_data() {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<QByteArray>("paste");
        QTest::addColumn<QByteArray>("otherPaste");
        QTest::addColumn<QString>("pasted");  // entry 3-6's copy shows, pasted at 7-6
        // The two expected texts differ because the test writes the name only into the patch's
        // data bytes. Pasting a patch shows the 18 characters decoded from that data, while
        // pasting a bank shows the stored 20 character name, which is still "3-6 empty" with its
        // padding.
        QTest::newRow("patch") << QByteArray("mnuEditCopyPatch") << QByteArray("mnuEditPastePatch")
                               << QByteArray("mnuEditPasteBank")
                               << QStringLiteral("Soft Pad 1-A      ");
        QTest::newRow("bank") << QByteArray("mnuEditCopyBank") << QByteArray("mnuEditPasteBank")
                              << QByteArray("mnuEditPastePatch")
                              << QStringLiteral("3-6 empty           ");
    }
    void pasteWaitsForItsCopy() {
        QFETCH(QByteArray, copy);
        QFETCH(QByteArray, paste);
        QFETCH(QByteArray, otherPaste);
        QFETCH(QString, pasted);
        // Patch 21 is 8 * 2 + 5, the entry shown as 3-6 and clicked below before the copy.
        bw::Patch& named = bw::testing::EditPatch(window->library(), 21);
        std::copy(kSoftPad.begin(), kSoftPad.end(), named.Data.begin() + bw::kNameFirstCell);
        auto* edit = window->findChild<QMenu*>(QStringLiteral("mnuEdit"));
        QVERIFY(edit);
        // The menu item as assistive technology finds it in the open menu.
        auto reportedUnavailable = [&](const char* item) -> bool {
            // An item that is not found gives false, just like an available one. The checks before
            // the copy expect true and so prove that the lookup does find both items.
            QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(edit);
            for (int i = 0; menu && i < menu->childCount(); ++i) {
                QAccessibleInterface* child = menu->child(i);
                if (child && child->text(QAccessible::Name) == action(item)->text())
                    return child->state().disabled;
            }
            return false;
        };
        // Takes the texts of all 64 entries, so one comparison shows whether the click on the
        // greyed item changed anything in any bank.
        const auto entries = [&] {
            QStringList out;
            for (int b = 0; b < 8; ++b)
                for (int s = 0; s < 8; ++s) out << list(b)->item(s)->text();
            return out;
        };
        clickEntry(2, 5);
        const QStringList before = entries();
        for (const char* item : {paste.constData(), otherPaste.constData()}) {
            QVERIFY(!action(item)->isEnabled());
            QVERIFY(reportedUnavailable(item));
        }

        // A click on the greyed item leaves the menu open and runs nothing.
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(edit->menuAction()).center());
        QTRY_VERIFY(edit->isVisible());
        QTest::mouseClick(edit, Qt::LeftButton, {},
                          edit->actionGeometry(action(paste.constData())).center());
        QVERIFY(edit->isVisible());
        // The open menu takes the mouse and keyboard input, so it has to be closed before the test
        // goes on to click elsewhere.
        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_VERIFY(!edit->isVisible());
        QCOMPARE(entries(), before);
        // The library is checked besides the lists, since a change there need not show in an
        // entry's text.
        QCOMPARE(name(21), std::string("3-6 empty") + std::string(11, ' '));

        choose("mnuEdit", copy.constData());
        QVERIFY(action(paste.constData())->isEnabled());
        QVERIFY(!reportedUnavailable(paste.constData()));
        QVERIFY(!action(otherPaste.constData())->isEnabled());
        // Available from then on: pasted twice, into another bank.
        clickEntry(6, 5);
        choose("mnuEdit", paste.constData());
        // The second paste shows that the first one does not use up the copy.
        choose("mnuEdit", paste.constData());
        QVERIFY(action(paste.constData())->isEnabled());
        QCOMPARE(list(6)->item(5)->text(), pasted);
        // The source entry keeps its start text without padding; neither the copy nor a paste into
        // bank 6 refreshes it.
        QCOMPARE(list(2)->item(5)->text(), QStringLiteral("3-6 empty"));
    }

    void copyPatchPasteElsewhere() {
        bw::Patch& source = bw::testing::EditPatch(window->library(), 11);
        // The values repeat only after 97 bytes, so data pasted a few bytes out of place would not
        // compare equal. The name cells are then overwritten with readable name codes.
        for (int i = 0; i < bw::kPatchBytes; ++i)
            source.Data[i] = static_cast<std::uint8_t>(i % 97);
        std::copy(kSoftPad.begin(), kSoftPad.end(), source.Data.begin() + bw::kNameFirstCell);
        // A copy by value, taken before any menu item runs. The reference named source points into
        // the library and would follow a change there, so it can't show that the original stayed
        // intact.
        const auto sourceBefore = source;

        clickEntry(1, 3);
        choose("mnuEdit", "mnuEditCopyPatch");
        clickEntry(4, 0);
        choose("mnuEdit", "mnuEditPastePatch");

        QCOMPARE(list(4)->item(0)->text(), QStringLiteral("Soft Pad 1-A      "));
        // The library pads the name to 20 characters, while the list entry shows the 18 that the
        // patch data holds.
        QCOMPARE(name(32), std::string("Soft Pad 1-A        "));
        QVERIFY(window->library().patch(32).data() == source.data());
        QVERIFY(window->library().patch(11).Data == sourceBefore.Data);
        QCOMPARE(list(1)->item(3)->text(), QStringLiteral("2-4 empty"));
        QCOMPARE(window->library().curPatch(), 32);
        // The paste renames the entry in its list but leaves the status line with the text from
        // the click before it.
        QCOMPARE(window->statusText(), QStringLiteral("5-1 empty"));
        QCOMPARE(selections(*window), onlySelected(4, 0));
    }

    void copyBankZeroPasteIntoBankTwo() {
        // One byte in patch 3 differs from its neighbours, so the check on patch 19, which is 16 +
        // 3, shows that each slot's own data arrived and not merely eight alike patches.
        bw::testing::EditPatch(window->library(), 3).Data[100] = 0x5A;
        choose("mnuEdit", "mnuEditCopyBank");  // no click yet: bank 0
        clickEntry(2, 6);
        choose("mnuEdit", "mnuEditPasteBank");
        for (int s = 0; s < 8; ++s) {
            // The pasted names appear with their full 20 characters, nine of text and eleven
            // spaces, and still carry bank 1's numbers although they now stand in bank 3.
            const QString expected = QStringLiteral("1-%1 empty           ").arg(s + 1);
            QCOMPARE(list(2)->item(s)->text(), expected);
            QCOMPARE(name(16 + s), expected.toStdString());
            QVERIFY(window->library().patch(16 + s).data() == window->library().patch(s).data());
        }
        QCOMPARE(window->library().patch(19).Data[100], 0x5A);
        QCOMPARE(window->statusText(), QStringLiteral("3-7 empty"));
        QCOMPARE(selections(*window), onlySelected(2, 6));
    }

    void resizeMovesNothing_data() {
        QTest::addColumn<QSize>("size");  // empty: maximized
        QTest::addColumn<bool>("heldAtClientArea");
        QTest::newRow("smaller") << QSize(300, 200) << true;
        QTest::newRow("narrower") << QSize(400, 500) << true;
        QTest::newRow("larger") << QSize(1000, 700) << false;
        // A default QSize is invalid, with both sides -1, and serves as the mark for maximizing
        // instead of resizing.
        QTest::newRow("maximized") << QSize() << false;
    }
    void resizeMovesNothing() {
        QFETCH(QSize, size);
        QFETCH(bool, heldAtClientArea);
        window->showProgress();
        QList<QWidget*> controls;
        for (QWidget* w :
             window->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            controls << w;
        // Eight lists, eight labels, the status line, the progress frame and its fill make 19.
        // Only direct children count, so the viewports and scroll bars inside the lists are left
        // out.
        QCOMPARE(controls.size(), 19);
        QList<QRect> before;
        for (QWidget* w : controls) before << w->geometry();
        const QPoint clientBefore = window->centralWidget()->pos();

        const QSize windowBefore = window->size();
        const QSize client(552, 351);  // 8280 x 5265 twips
        if (heldAtClientArea) {
            // No smaller than the client area under the menu bar: every control stays whole.
            QCOMPARE(window->minimumSize(),
                     QSize(client.width(), window->menuBar()->height() + client.height()));
            window->resize(size);
            // The window takes the larger value in each direction. A request for 400 x 500 ends
            // 552 wide and keeps its height of 500 as long as the minimum is not taller.
            QTRY_COMPARE(window->size(), size.expandedTo(window->minimumSize()));
            // Cutting the actual size down to the client size must give the client size back,
            // which holds only if the central widget is at least that large in both directions.
            QCOMPARE(window->centralWidget()->size().boundedTo(client), client);
        } else if (size.isValid()) {
            window->resize(size);
            QTRY_COMPARE(window->size(), size);
        } else {
            window->showMaximized();
            QTRY_VERIFY(window->isMaximized());
            // The window state can change before the new size arrives, so the test waits for the
            // size as well; otherwise it could compare the controls before any resize took place.
            QTRY_VERIFY(window->size() != windowBefore);
        }
        QCOMPARE(window->centralWidget()->pos(), clientBefore);
        for (int i = 0; i < controls.size(); ++i) QCOMPARE(controls[i]->geometry(), before[i]);
    }

    void progressBar_data() {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("width");  // pixels: 44.632 * k / 64 units of 92.969 twips, / 15
        QTest::newRow("k = 0") << 0 << 0;
        // 44.632 * 63 / 64 is 43.935 units; times 92.969 twips and divided by 15 that is 272.3, so
        // 272 pixels. For k = 64 the result is 276.6, rounded up to 277.
        QTest::newRow("k = 63") << 63 << 272;  // about 4085 twips
        QTest::newRow("k = 64") << 64 << 277;  // about 4149 twips, wider than the frame
    }
    void progressBar() {
        QFETCH(int, k);
        QFETCH(int, width);
        QWidget* frame = WidgetOf(*window, "Shape1");
        QWidget* fill = WidgetOf(*window, "Shape2");

        window->showProgress();
        QVERIFY(frame->isVisible());
        QVERIFY(fill->isVisible());
        // The bar starts at one unit and not at zero: 92.969 / 15 is 6.2, so 6 pixels.
        QCOMPARE(fill->geometry(), QRect(280, 328, 6, 17));  // 1 unit

        window->setProgressWidth(44.632 * k / 64);
        QCOMPARE(fill->geometry(), QRect(280, 328, width, 17));
        // At k = 64 the fill is 12 pixels wider than the frame. It is not clipped to it, and the
        // frame does not grow with it.
        QCOMPARE(frame->geometry(), QRect(280, 328, 265, 17));

        window->hideProgress();
        QVERIFY(!frame->isVisible());
        QVERIFY(!fill->isVisible());
    }

    void busyPointer() {
        window->setBusy(true);
        QCOMPARE(window->cursor().shape(), Qt::WaitCursor);
        // A list viewport with its own cursor would not follow the window's, so the wait pointer
        // is checked over a list too, and so is its removal.
        QCOMPARE(list(5)->viewport()->cursor().shape(), Qt::WaitCursor);
        window->setBusy(false);
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(list(5)->viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    void titleIsShownLiterally() {
        // Qt treats [*] in a window title as the place of the modified mark and drops it from an
        // unmodified window, so a path holding these characters needs special handling to survive.
        // The check on the native window shows the text the user really sees.
        const QString title = QStringLiteral("Bankwright - /tmp/a[*]b & c.syx");
        window->setTitle(title);
        QCOMPARE(window->title(), title);
        QCOMPARE(window->windowHandle()->title(), title);
    }

    void repaintNowPaintsBeforeReturning() {
        // Counts paint events and returns false, so that the widget still receives them and paints
        // as usual.
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) ++paints;
                return false;
            }
        } counter;
        QWidget* status = WidgetOf(*window, "Label2");
        // Works off paint events still pending from showing the window, so that those counted
        // afterwards come from the calls below.
        QCoreApplication::processEvents();
        status->installEventFilter(&counter);
        window->setStatusText(QStringLiteral("Loading"));
        window->repaintNow();
        // No events are processed between repaintNow and this check, so the count can rise only if
        // the painting happened inside the call.
        QVERIFY(counter.paints > 0);
        status->removeEventFilter(&counter);
    }

    void messageBoxHasOneOkAndNoIcon_data() {
        QTest::addColumn<QString>("title");  // empty: none given
        QTest::addColumn<QString>("shownTitle");
        // A null string stands for a call without a title argument, which is then expected to show
        // the application's title.
        QTest::newRow("default title") << QString() << texts::kApplicationTitle;
        QTest::newRow("own title") << texts::kLoadPatchItem << texts::kLoadPatchItem;
    }
    void messageBoxHasOneOkAndNoIcon() {
        QFETCH(QString, title);
        QFETCH(QString, shownTitle);
        // The tag at the end would be taken as markup if the box guessed the format; as plain text
        // it has to appear as written.
        const QString text = QStringLiteral("Error loading patch! No patch loaded. <b>");
        // What the box showed, noted before OK is pressed so that no failed check leaves it open.
        struct Seen {
            QString title, text;
            Qt::TextFormat format = Qt::AutoText;
            QMessageBox::Icon icon = QMessageBox::Information;
            qsizetype buttons = 0;
            QMessageBox::StandardButtons standard;
            QWidget* owner = nullptr;
            bool modal = false;
            bool buttonIcon = true;
        };
        std::optional<Seen> seen;
        QTimer poll;
        // showMessage does not return while the box is open, so the box has to be examined from
        // its event loop. The timer fires there, does nothing until a message box is the active
        // modal widget, then stops itself, records and clicks.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            poll.stop();
            seen = Seen{box->windowTitle(),
                        box->text(),
                        box->textFormat(),
                        box->icon(),
                        box->buttons().size(),
                        box->standardButtons(),
                        box->parentWidget(),
                        box->isModal(),
                        !box->buttons().first()->icon().isNull()};
            // Closes the box and lets showMessage return. It comes last because the fields must be
            // read while the box is still open.
            box->buttons().first()->click();
        });
        poll.start(0);
        if (title.isNull()) {
            window->showMessage(text);
        } else {
            window->showMessage(text, title);
        }
        // Has to come before the fields are read, since the optional stays empty if no box ever
        // appeared.
        QVERIFY(seen);
        QCOMPARE(seen->title, shownTitle);
        QCOMPARE(seen->text, text);
        QCOMPARE(seen->format, Qt::PlainText);
        QCOMPARE(seen->icon, QMessageBox::NoIcon);
        QCOMPARE(seen->buttons, 1);
        QCOMPARE(seen->standard, QMessageBox::Ok);
        QCOMPARE(seen->owner, window.get());
        QVERIFY(seen->modal);
        QVERIFY(!seen->buttonIcon);
    }

    // The window's messages go to the sink it was given; no box appears.
    void messagesGoToTheGivenSink() {
        // The recorder takes the messages for as long as it lives, so showMessage returns at once
        // here and needs no timer to press OK.
        MessageRecorder recorder;
        window->showMessage(texts::kSavePatchErrorMessage);
        window->showMessage(QStringLiteral("text"), QStringLiteral("title"));
        QCOMPARE(recorder.boxes.size(), 2u);
        QCOMPARE(recorder.boxes[0].title, texts::kApplicationTitle);
        QCOMPARE(recorder.boxes[0].text, texts::kSavePatchErrorMessage);
        QCOMPARE(recorder.boxes[1].title, QStringLiteral("title"));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void aboutChangesNothing() {
        clickEntry(6, 4);
        // Makes one patch differ from its start data, so that an action which reset the library
        // would be noticed too.
        bw::testing::EditPatch(window->library(), 52).Data[7] = 9;
        const auto patchesBefore = window->library().patches();
        // Taken by value before the menu item runs, to compare every patch afterwards.
        const auto selectedBefore = selections(*window);

        MessageRecorder recorder;
        choose("mnuHelp", "mnuHelpAbout");
        QCOMPARE(recorder.boxes.size(), 1u);
        QVERIFY(recorder.boxes[0].text.contains(QStringLiteral("Bankwright")));
        QVERIFY(recorder.boxes[0].text.contains(QStringLiteral("D-50")));

        QCOMPARE(window->windowTitle(), texts::kStartTitle);
        QCOMPARE(window->statusText(), QStringLiteral("7-5 empty"));
        QCOMPARE(selections(*window), selectedBefore);
        QCOMPARE(window->library().curPatch(), 52);
        // The library holds 65 patches: 0 to 63 appear in the lists, and 64 is one more that no
        // list entry stands for.
        for (int p = 0; p < 65; ++p) {
            QVERIFY(window->library().patch(p).Data == patchesBefore[p].Data);
            QVERIFY(window->library().patch(p).Name == patchesBefore[p].Name);
        }
    }

    void menuBar() {
        struct Item {
            const char* name;
            const char* caption;  // nullptr: separator
        };
        struct Menu {
            const char* name;
            const char* caption;
            std::vector<Item> items;
        };
        const std::vector<Menu> expected = {
            {"mnuFile",
             "File",
             {{"mnuFileLoadPatch", "Load Patch"},
              {"mnuFileSavePatch", "Save Patch"},
              {"mnuFileSep1", nullptr},
              {"mnuFileLoadSet", "Load Patch Set"},
              {"mnuFileSaveSet", "Save Patch Set"},
              {"mnuFileSep2", nullptr},
              {"mnuFilePrint", "Print Set Names"},
              {"mnuFileSep3", nullptr},
              {"mnuFileExit", "Exit"}}},
            {"mnuEdit",
             "Edit",
             {{"mnuEditCopyPatch", "Copy Patch"},
              {"mnuEditPastePatch", "Paste Patch"},
              {"mnuEditSeparator", nullptr},
              {"mnuEditCopyBank", "Copy Bank"},
              {"mnuEditPasteBank", "Paste Bank"}}},
            {"mnuOptions", "Options", {}},
            {"mnuHelp", "Help", {{"mnuHelpAbout", "About"}}},
        };
        // Only the pastes wait for a copy (see pasteWaitsForItsCopy).
        auto checkPlain = [](QAction* a) {
            // At the start no copy has been made, so the two paste items are disabled and the
            // rest, separators and menu titles included, are enabled.
            const bool paste = a->objectName().startsWith(QLatin1String("mnuEditPaste"));
            QCOMPARE(a->isEnabled(), !paste);
            QVERIFY(a->isVisible());
            QVERIFY(a->shortcuts().isEmpty());
            // No caption may contain an Alt letter, so the mnemonic read from the text has to be
            // empty.
            QVERIFY(QKeySequence::mnemonic(a->text()).isEmpty());
        };
        const QList<QAction*> bar = window->menuBar()->actions();
        // The counts are compared before the loops, which then index both sides by position. This
        // also catches a surplus menu or item that a search by name would miss.
        QCOMPARE(bar.size(), static_cast<qsizetype>(expected.size()));
        for (size_t m = 0; m < expected.size(); ++m) {
            QMenu* menu = bar[m]->menu();
            QVERIFY(menu);
            QCOMPARE(menu->objectName(), QLatin1String(expected[m].name));
            QCOMPARE(menu->title(), QLatin1String(expected[m].caption));
            checkPlain(bar[m]);
            const QList<QAction*> items = menu->actions();
            QCOMPARE(items.size(), static_cast<qsizetype>(expected[m].items.size()));
            for (qsizetype i = 0; i < items.size(); ++i) {
                const Item& e = expected[m].items[i];
                QCOMPARE(items[i]->objectName(), QLatin1String(e.name));
                // An entry without a caption in the table has to be a separator, and an entry with
                // one must not be.
                QCOMPARE(items[i]->isSeparator(), e.caption == nullptr);
                if (e.caption) QCOMPARE(items[i]->text(), QLatin1String(e.caption));
                checkPlain(items[i]);
            }
        }
    }

    // Alt alone puts the menu bar into keyboard mode: the first title is highlighted as the style
    // draws the title of an open menu, and no menu opens yet. From there the keyboard reaches every
    // command; Esc gives the focus back.
    void altAloneEntersTheMenuBar() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), list(0));
        QMenuBar* bar = window->menuBar();
        auto* file = window->findChild<QMenu*>(QStringLiteral("mnuFile"));
        const QRect title = bar->actionGeometry(file->menuAction());
        const QColor highlight = bar->palette().color(QPalette::Active, QPalette::Highlight);
        // The share of the title's pixels in the highlight colour.
        auto highlighted = [&] {
            // Grabs just the rectangle of the File title. The highlight must cover more than half
            // of it later, so glyphs drawn in another colour don't matter.
            const QImage shot = bar->grab(title).toImage();
            int count = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) count += shot.pixelColor(x, y) == highlight;
            return double(count) / (shot.width() * shot.height());
        };
        // Measured before Alt is pressed, to show that the highlight colour does not occur in the
        // title at rest.
        QCOMPARE(highlighted(), 0.0);

        QTest::keyClick(list(0), Qt::Key_Alt);
        QTRY_VERIFY(bar->hasFocus());
        QCOMPARE(bar->activeAction(), file->menuAction());
        QVERIFY(!file->isVisible());
        QVERIFY2(highlighted() > 0.5, "the File title is not highlighted");

        // Return opens the menu; Down and Return run its second item, Save Patch.
        Seen seen;
        // The answer has to be arranged before the keys are sent, because the dialog that Save
        // Patch opens holds up the key call until it is closed.
        AnswerNextDialog(CloseFromFrame(), seen, window.get());
        QTest::keyClick(bar, Qt::Key_Return);
        QTRY_VERIFY(file->isVisible());
        // The menu opens with its first item, Load Patch, current. One Down moves to Save Patch,
        // and the caption recorded from the dialog confirms which command ran.
        QTest::keyClick(file, Qt::Key_Down);
        QTest::keyClick(file, Qt::Key_Return);
        QTRY_COMPARE(seen.shown, 1);
        StopAnswering();
        QCOMPARE(seen.caption, texts::kSavePatchItem);

        // Esc leaves keyboard mode with the focus back where it was. (The offscreen platform
        // gives the window back its activation only when asked.)
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), list(0));
        QTest::keyClick(list(0), Qt::Key_Alt);
        QTRY_VERIFY(bar->hasFocus());
        // Esc must both return the focus to the list that had it and take the highlight off the
        // title.
        QTest::keyClick(bar, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), list(0));
        QTRY_COMPARE(highlighted(), 0.0);
    }

    void optionsMenuDoesNothing() {
        auto* options = window->findChild<QMenu*>(QStringLiteral("mnuOptions"));
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(options->menuAction()).center());
        // The Options menu has no items, so it is clicked and then left with Esc. Status text,
        // title and selections must still be those of the start state.
        QTest::keyClick(bar, Qt::Key_Escape);
        QCOMPARE(window->statusText(), texts::kReadyStatus);
        QCOMPARE(window->windowTitle(), texts::kStartTitle);
        QCOMPARE(selections(*window), onlySelected(0, -1));
    }
};

// Supplies a main function that creates the QApplication and runs the slots of this class. The
// generated moc source is included afterwards because a class with Q_OBJECT defined in a .cpp file
// needs its meta-object code in the same translation unit.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
