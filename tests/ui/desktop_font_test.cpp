// The layout at the desktop's font sizes: start-up scales it by the font's point size over 9, so
// that every control keeps its text whole, as far as the screen holds the windows; at the default
// font nothing moves. Run also under QT_SCALE_FACTOR, which reaches the program as a device pixel
// ratio and leaves the layout alone, and on screens the tests' CMakeLists.txt gives.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>
#include <memory>
#include <string>

#include "app/startup.h"
#include "support/ui/dialog_driver.h"
#include "support/ui/gui_test_fixture.h"
#include "ui/common/screen_units.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/main_window/main_window.h"

using namespace bw;

namespace {

QString Where(const QWidget* w) {
    return w->objectName().isEmpty() ? QLatin1String(w->metaObject()->className())
                                     : w->objectName();
}

// Every control under `root` whose text does not fit its height (or a label's its width).
QStringList CutTexts(const QWidget* root) {
    QStringList cut;
    auto check = [&](const QWidget* w, int textHeight, int room) {
        if (textHeight > room)
            cut << QStringLiteral("%1: text %2 px high in %3 px")
                       .arg(Where(w))
                       .arg(textHeight)
                       .arg(room);
    };
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isHidden() && !w->objectName().startsWith(QLatin1String("Shape"))) continue;
        const QFontMetrics fm(w->font());
        QStyle* style = w->style();
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            const QRect room = label->contentsRect();
            check(w, fm.height(), room.height());
            const int width = fm.horizontalAdvance(label->text()) + qMax(0, label->indent());
            if (width > room.width())
                cut << QStringLiteral("%1: text %2 px wide in %3 px")
                           .arg(Where(w))
                           .arg(width)
                           .arg(room.width());
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            QStyleOptionFrame option;
            option.initFrom(edit);
            const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
            check(w, fm.height(), edit->height() - 2 * frame);
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.currentText = combo->currentText();
            const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, combo);
            check(w, fm.height(), field.height());
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect contents =
                style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            check(w, fm.height(), contents.height());
            if (fm.horizontalAdvance(button->text()) > contents.width())
                cut << Where(w) + QStringLiteral(": caption too wide");
        } else if (const auto* list = qobject_cast<const QListWidget*>(w)) {
            for (int r = 0; r < list->count(); ++r)
                check(w, fm.height(), list->visualItemRect(list->item(r)).height());
        } else if (const auto* tree = qobject_cast<const QTreeWidget*>(w)) {
            if (QTreeWidgetItem* top = tree->topLevelItem(0))
                check(w, fm.height(), tree->visualItemRect(top).height());
        }
    }
    return cut;
}

}  // namespace

class DesktopFontTest : public bw::testing::GuiTestFixture {
    Q_OBJECT

    QFont defaultFont;

  private slots:
    void initTestCase() { defaultFont = QApplication::font(); }
    void init() { QVERIFY(enterWorkFolder({"work"}, "work")); }
    void cleanup() {
        QApplication::setFont(defaultFont);
        SetTwipsPerPixel(15);
        leaveWorkFolder();
    }

    void textStaysWhole_data() {
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("twips");
        QTest::newRow("9 pt") << 9.0 << 15.0;
        QTest::newRow("10 pt") << 10.0 << 13.5;
        QTest::newRow("11 pt") << 11.0 << 135.0 / 11;
        QTest::newRow("12 pt") << 12.0 << 11.25;
    }
    void textStaysWhole() {
        QFETCH(double, points);
        QFETCH(double, twips);
        // Up to 12 points nothing is held down on a screen this large.
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY2(
            screen.width() >= 1024 && screen.height() >= 768,
            qPrintable(
                QStringLiteral("a screen of %1 x %2").arg(screen.width()).arg(screen.height())));
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSizeF(points);
        QApplication::setFont(desktop);
        const std::unique_ptr<MainWindow> window = startProgram();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(TwipsPerPixel(), twips);

        // The whole client area grows, not single controls.
        const double scale = 15.0 / twips;
        QCOMPARE(window->centralWidget()->size(),
                 QSize(qRound(8280 / twips), qRound(5265 / twips)));
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("List1(6)"))->geometry(),
                 PixelRectFromTwips(4200, 2880, 1935, 1860));
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("Label2"))->font().pointSizeF(),
                 9.75 * scale);
        window->showProgress();
        window->setStatusText(QStringLiteral("Loading Patch Set - Please Wait..."));
        QStringList cut = CutTexts(window.get());
        // The widest name a patch can have fits its list's width as well.
        window->setEntry(3, 0, std::string(18, 'W'));
        auto* list = window->findChild<QListWidget*>(QStringLiteral("List1(3)"));
        const int needed = QFontMetrics(list->font()).horizontalAdvance(list->item(0)->text());
        if (needed + 4 > list->viewport()->width())
            cut << QStringLiteral("List1(3): a name %1 px wide in %2 px")
                       .arg(needed)
                       .arg(list->viewport()->width());

        LoadFileDialog load(testing::TestVolumes());
        SaveFileDialog save(testing::TestVolumes());
        QCOMPARE(save.size(), QSize(PixelsFromTwips(4680), PixelsFromTwips(3690)));
        QCOMPARE(save.findChild<QWidget*>(QStringLiteral("Text1"))->geometry(),
                 PixelRectFromTwips(2280, 120, 2295, 285));
        cut << CutTexts(&load) << CutTexts(&save);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // However large the font, the main window with its menu bar, the load dialog where it opens
    // and the save dialog fit the screen with room for their frames: the status line stays on
    // it. Where the font's scale had to be held down, the main window fills the room to a pixel.
    void windowFitsTheScreen_data() {
        QTest::addColumn<double>("points");
        QTest::newRow("12 pt") << 12.0;
        QTest::newRow("14 pt") << 14.0;
        QTest::newRow("18 pt") << 18.0;
        QTest::newRow("24 pt") << 24.0;
    }
    void windowFitsTheScreen() {
        QFETCH(double, points);
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSizeF(points);
        QApplication::setFont(desktop);
        const std::unique_ptr<MainWindow> window = startProgram();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize frame(kWindowFramePixels, kWindowFramePixels);
        QVERIFY(TwipsPerPixel() >= TwipsPerPixelForFont(points));
        QVERIFY(TwipsPerPixel() <= 15);
        // The window cannot be made smaller than this, nor is it shown larger.
        const QSize smallest = window->minimumSizeHint();
        const QSize windowSize = window->size();
        QCOMPARE(windowSize, smallest.expandedTo(window->minimumSize()));
        LoadFileDialog load(testing::TestVolumes());
        SaveFileDialog save(testing::TestVolumes());
        const struct {
            const char* what;
            QRect room;
        } windows[] = {
            {"Form1", QRect(screen.topLeft(), windowSize + frame)},
            {"frmLoadFile", QRect(load.geometry().topLeft(), load.size() + frame)},
            {"frmSaveFile", QRect(screen.topLeft(), save.size() + frame)},
        };
        for (const auto& w : windows) {
            QVERIFY2(screen.contains(w.room),
                     qPrintable(QStringLiteral("%1 needs %2 x %3 at %4, %5 on %6 x %7")
                                    .arg(QLatin1String(w.what))
                                    .arg(w.room.width())
                                    .arg(w.room.height())
                                    .arg(w.room.x())
                                    .arg(w.room.y())
                                    .arg(screen.width())
                                    .arg(screen.height())));
        }
        if (TwipsPerPixel() > TwipsPerPixelForFont(points)) {
            const QSize spare = screen.size() - windowSize - frame;
            QVERIFY2(spare.width() <= 1 || spare.height() <= 1,
                     qPrintable(QStringLiteral("%1 x %2 pixels to spare")
                                    .arg(spare.width())
                                    .arg(spare.height())));
        }
        // The status line is whole in the window.
        const QWidget* status = window->findChild<QWidget*>(QStringLiteral("Label2"));
        QVERIFY(
            window->rect().contains(QRect(status->mapTo(window.get(), QPoint()), status->size())));
    }

    // Below 9 points nothing shrinks; at the default font every control is where it always was.
    void defaultFontMovesNothing_data() {
        QTest::addColumn<double>("points");
        QTest::newRow("9 pt") << 9.0;
        QTest::newRow("8 pt") << 8.0;
    }
    void defaultFontMovesNothing() {
        QFETCH(double, points);
        QFont desktop = defaultFont;
        desktop.setPointSizeF(points);
        QApplication::setFont(desktop);
        const std::unique_ptr<MainWindow> window = startProgram();
        QCOMPARE(TwipsPerPixel(), 15.0);
        QCOMPARE(window->centralWidget()->size(), QSize(552, 351));
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("List1(5)"))->geometry(),
                 QRect(144, 192, 129, 124));
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("Label1(3)"))->geometry(),
                 QRect(416, 16, 89, 17));
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("Label2"))->geometry(),
                 QRect(8, 328, 537, 17));
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("Shape1"))->geometry(),
                 QRect(280, 328, 265, 17));
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("List1(0)"))->font().pointSizeF(), 9.0);
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("Label2"))->font().pointSizeF(), 9.75);
        LoadFileDialog load(testing::TestVolumes());
        QCOMPARE(load.size(), QSize(297, 204));
        QCOMPARE(load.findChild<QWidget*>(QStringLiteral("File1"))->geometry(),
                 QRect(152, 8, 137, 188));
    }

    // A scale factor reaches the program as a device pixel ratio: the layout in device-independent
    // pixels and the twips factor stay as they are, and the window is drawn that much finer.
    void scaleFactorIsADevicePixelRatio() {
        bool given = false;
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
        const std::unique_ptr<MainWindow> window = startProgram();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(TwipsPerPixel(), 15.0);
        QCOMPARE(window->windowHandle()->devicePixelRatio(), given ? factor : 1.0);
        QCOMPARE(window->centralWidget()->size(), QSize(552, 351));
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("List1(7)"))->geometry(),
                 QRect(416, 192, 129, 124));
        const QImage picture = window->centralWidget()->grab().toImage();
        QCOMPARE(picture.devicePixelRatio(), given ? factor : 1.0);
        QCOMPARE(picture.width(), qRound(552 * (given ? factor : 1.0)));
    }
};

QTEST_MAIN(DesktopFontTest)
#include "desktop_font_test.moc"
