// The pictures in docs/, made from the program itself, and the check that they still show it.
//
//   bankwright_screenshots DIR            the main window, a loaded set and both dialogs as the
//                                         widgets draw them (Qt's offscreen platform)
//   bankwright_screenshots --desktop DIR  the pictures that need a window manager (X11): focus
//                                         marks, the menu bar after Alt, a file name's tool tip,
//                                         the window and the save dialog at an 11-point desktop
//                                         font in their frames
//   bankwright_screenshots --check DIR    exit 0 when DIR/main-window.png is what the window
//                                         draws now, 1 when it differs, 77 (a skip, with the
//                                         reason) when this machine's Qt or fonts are not the
//                                         ones the picture was drawn with
//
// Each picture records the Qt version and the fonts it was drawn with, so that the check can tell
// a changed window from a machine that draws text otherwise.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QRawFont>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/startup.h"
#include "core/patch.h"
#include "core/patch_names.h"
#include "files/codecs/set_file.h"
#include "ui/main_window/main_window.h"

namespace {

constexpr int kSkip = 77;

// The names of the loaded set's first six banks; banks 7 and 8 stay blank.
const char* const kNames[] = {
    "Soft Pad 1-A",   "Glass Voices",   "Warm Strings",       "Bright Brass",   "Fretless Bass",
    "Digital Piano",  "Breathy Flute",  "Pizzicato",          "Choir of Ages",  "Analog Sweep",
    "Bell Garden",    "Slow Strings-2", "Synth Lead 1",       "Marimba Dreams", "Harp Glissando",
    "Night Pad",      "Arctic Wind",    "Fantasia Strings-2", "Clav Funk",      "Stacked Brass",
    "Organ Drawbars", "Pan Flute",      "Electric Grand",     "Soundtrack",
};

// A set whose patches carry kNames, bank after bank, in the D-50's name codes.
bw::SetStream NamedSet() {
    bw::SetStream set{};
    for (int p = 0; p < 48; ++p) {
        const std::string name = kNames[(p / 8 % 3) * 8 + p % 8];
        for (int c = 0; c < bw::kNameCodes; ++c) {
            const char ch =
                c < static_cast<int>(name.size()) ? name[static_cast<std::size_t>(c)] : ' ';
            set[static_cast<std::size_t>(p * bw::kPatchBytes + bw::kNameFirstCell + c)] =
                static_cast<std::uint8_t>(bw::PatchChars.find(ch));
        }
    }
    return set;
}

// Qt's version and every font the window's widgets draw with (family, style and the font file's
// revision), one line each.
QString DrawnWith(const QWidget* window) {
    std::set<QString> fonts;
    QList<const QWidget*> widgets{window};
    for (const QWidget* w : window->findChildren<QWidget*>()) widgets.append(w);
    for (const QWidget* w : widgets) {
        const QFontInfo info(w->font());
        const QByteArray head = QRawFont::fromFont(w->font()).fontTable("head");
        QString revision = QStringLiteral("?");
        if (head.size() >= 8) {
            const auto byte = [&](int i) {
                return static_cast<unsigned>(static_cast<unsigned char>(head[i]));
            };
            const unsigned fixed = byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
            revision = QString::number(fixed / 65536.0, 'f', 3);
        }
        fonts.insert(QStringLiteral("%1 %2 %3").arg(info.family(), info.styleName(), revision));
    }
    QStringList lines{QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()))};
    lines.append(QStringList(fonts.begin(), fonts.end()));
    return lines.join(QLatin1Char('\n'));
}

bool Save(QImage image, const QString& path, const QString& drawnWith) {
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setText(QStringLiteral("Drawn-With"), drawnWith);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QImage Grab(QWidget* widget) {
    return widget->grab().toImage();
}

// The dialog a command shows, given to `use` once it is up; `use` must end it.
void WithNextDialog(std::function<void(QDialog*)> use) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, use] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        if (QTest::qWaitForWindowExposed(dialog))
            use(dialog);
        else
            dialog->reject();
    });
    poll->start();
}

void Trigger(QWidget* window, const char* action) {
    auto* item = window->findChild<QAction*>(QString::fromLatin1(action));
    if (!item) qFatal("no action %s", action);
    item->trigger();
}

bool ClickFile(QDialog* dialog, const QString& name) {
    auto* files = dialog->findChild<QListWidget*>(QStringLiteral("File1"));
    if (!files) return false;
    const QList<QListWidgetItem*> found = files->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(found.first()).center());
    return true;
}

// A name the file list shows cut off, with its tool tip.
const QString kLongName = QStringLiteral("Very long patch file name that is cut off.syx");

// The folder the dialogs open in, made for the pictures and removed at the end: one set to load
// among files of each kind the dialogs list, and two folders.
class WorkFolder {
  public:
    WorkFolder() : path_(QDir::tempPath() + QStringLiteral("/shots")) {
        if (QFileInfo::exists(path_)) {
            std::fprintf(stderr, "%s exists: the pictures need it for their own\n",
                         qPrintable(path_));
            return;
        }
        made_ = QDir().mkpath(path_);
        const QString work = path_ + QStringLiteral("/work");
        std::vector<std::uint8_t> bytes;
        bw::WriteSetFile(NamedSet(), bytes);
        ok_ = made_ && QDir().mkpath(work + QStringLiteral("/Banks")) &&
              QDir().mkpath(work + QStringLiteral("/Factory")) &&
              add(work + QStringLiteral("/Strings.syx"), bytes) &&
              add(work + QStringLiteral("/Brass.syx"), {}) &&
              add(work + QStringLiteral("/Lead.p50"), {}) &&
              add(work + QStringLiteral("/Pads.SYX"), {}) &&
              add(work + QStringLiteral("/") + kLongName, {}) && QDir::setCurrent(work);
    }
    ~WorkFolder() {
        QDir::setCurrent(QDir::rootPath());
        std::error_code error;
        if (made_) std::filesystem::remove_all(QFile::encodeName(path_).toStdString(), error);
    }
    bool ok() const { return ok_; }

  private:
    static bool add(const QString& path, const std::vector<std::uint8_t>& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) &&
               file.write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    }

    QString path_;
    bool made_ = false;
    bool ok_ = false;
};

std::unique_ptr<bw::MainWindow> Start() {
    std::unique_ptr<bw::MainWindow> window = bw::startProgram();
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the main window was not shown");
    return window;
}

void SetDesktopFont(double points) {
    QFont desktop(QStringLiteral("DejaVu Sans"));
    desktop.setPointSizeF(points);
    QApplication::setFont(desktop);
}

// The offscreen pictures: the window at start and with a set loaded, and both dialogs.
bool Widgets(const QString& dir) {
    bool ok = true;
    {
        auto window = Start();
        const QString with = DrawnWith(window.get());
        ok = Save(Grab(window.get()), dir + QStringLiteral("/main-window.png"), with) && ok;
        WithNextDialog([&](QDialog* dialog) {
            ok = Save(Grab(dialog), dir + QStringLiteral("/save-dialog.png"), DrawnWith(dialog)) &&
                 ok;
            dialog->reject();
        });
        Trigger(window.get(), "mnuFileSaveSet");
        WithNextDialog([&](QDialog* dialog) {
            ok = Save(Grab(dialog), dir + QStringLiteral("/load-dialog.png"), DrawnWith(dialog)) &&
                 ok;
            if (!ClickFile(dialog, QStringLiteral("Strings.syx"))) {
                std::fprintf(stderr, "the load dialog does not list the demo set\n");
                ok = false;
                dialog->reject();
            }
        });
        Trigger(window.get(), "mnuFileLoadSet");
        ok = Save(Grab(window.get()), dir + QStringLiteral("/loaded-set.png"), with) && ok;
    }
    return ok;
}

// The whole screen, window manager and all.
QImage Screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Waits for the event loop to draw what was asked, as a window system shows it.
void Settle() {
    for (int i = 0; i < 10; ++i) QTest::qWait(20);
}

// The pictures under a window manager on X11: the focus marks in the window and in the load
// dialog, the menu bar after Alt, a long file name's tool tip, and the window with a selected patch
// and the save dialog at an 11-point desktop font, in their frames.
bool Desktop(const QString& dir) {
    bool ok = true;
    const QFont desktop = QApplication::font();
    {
        auto window = Start();
        const QString with = DrawnWith(window.get());
        window->activateWindow();
        Settle();
        auto* bank2 = window->findChild<QListWidget*>(QStringLiteral("List1(1)"));
        QTest::mouseClick(bank2->viewport(), Qt::LeftButton, {},
                          bank2->visualItemRect(bank2->item(0)).center());
        QTest::keyClick(bank2, Qt::Key_Tab);
        Settle();
        ok = Save(Screen(), dir + QStringLiteral("/focus-bank-list.png"), with) && ok;

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
        Settle();
        ok = Save(Screen(), dir + QStringLiteral("/menu-bar-keyboard.png"), with) && ok;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        Settle();

        WithNextDialog([&](QDialog* dialog) {
            dialog->activateWindow();
            Settle();
            auto* files = dialog->findChild<QListWidget*>(QStringLiteral("File1"));
            // The focus mark alone, as Tab leaves it: the first file current, none chosen.
            files->setFocus(Qt::TabFocusReason);
            files->selectionModel()->setCurrentIndex(files->model()->index(0, 0),
                                                     QItemSelectionModel::NoUpdate);
            Settle();
            ok =
                Save(Screen(), dir + QStringLiteral("/focus-load-dialog.png"), DrawnWith(dialog)) &&
                ok;
            const QList<QListWidgetItem*> found = files->findItems(kLongName, Qt::MatchExactly);
            if (!found.isEmpty()) {
                const QRect rect = files->visualItemRect(found.first());
                QTest::mouseMove(files->viewport(), rect.center());
                QHelpEvent help(QEvent::ToolTip, rect.center(),
                                files->viewport()->mapToGlobal(rect.center()));
                QApplication::sendEvent(files->viewport(), &help);
                Settle();
                ok = Save(Screen(), dir + QStringLiteral("/file-name-tooltip.png"),
                          DrawnWith(dialog)) &&
                     ok;
                QToolTip::hideText();
            }
            dialog->reject();
        });
        Trigger(window.get(), "mnuFileLoadPatch");
    }
    SetDesktopFont(11);
    {
        auto window = Start();
        window->activateWindow();
        Settle();
        auto* bank3 = window->findChild<QListWidget*>(QStringLiteral("List1(2)"));
        QTest::mouseClick(bank3->viewport(), Qt::LeftButton, {},
                          bank3->visualItemRect(bank3->item(3)).center());
        Settle();
        ok = Save(Screen().copy(window->frameGeometry()),
                  dir + QStringLiteral("/main-window-11pt.png"), DrawnWith(window.get())) &&
             ok;
        WithNextDialog([&](QDialog* dialog) {
            dialog->activateWindow();
            Settle();
            const QImage whole = Screen();
            ok = Save(whole.copy(dialog->frameGeometry()),
                      dir + QStringLiteral("/save-dialog-11pt.png"), DrawnWith(dialog)) &&
                 ok;
            dialog->reject();
        });
        Trigger(window.get(), "mnuFileSavePatch");
    }
    QApplication::setFont(desktop);
    return ok;
}

// Compares the main window as drawn now with DIR/main-window.png.
int Check(const QString& dir) {
    const QString path = dir + QStringLiteral("/main-window.png");
    QImage shown(path);
    if (shown.isNull()) {
        std::printf("cannot read %s\n", qPrintable(path));
        return 1;
    }
    auto window = Start();
    const QString now = DrawnWith(window.get());
    const QString then = shown.text(QStringLiteral("Drawn-With"));
    if (then.isEmpty()) {
        std::printf("%s was not made by scripts/screenshots (it records no Qt and fonts)\n",
                    qPrintable(path));
        return 1;
    }
    if (then != now) {
        std::printf(
            "SKIP: %s was drawn with %s; this machine draws with %s (scripts/test installs the "
            "fonts it was made with)\n",
            qPrintable(path),
            qPrintable(QString(then).replace(QLatin1Char('\n'), QStringLiteral(", "))),
            qPrintable(QString(now).replace(QLatin1Char('\n'), QStringLiteral(", "))));
        return kSkip;
    }
    shown = shown.convertToFormat(QImage::Format_RGB32);
    const QImage drawn = Grab(window.get()).convertToFormat(QImage::Format_RGB32);
    // What the window draws now, for a look, beside this program in its build tree.
    const QString nowPath =
        QCoreApplication::applicationDirPath() + QStringLiteral("/main-window-now.png");
    if (drawn.size() != shown.size()) {
        std::printf("%s is %dx%d, the window draws %dx%d: run scripts/screenshots\n",
                    qPrintable(path), shown.width(), shown.height(), drawn.width(), drawn.height());
        drawn.save(nowPath);
        return 1;
    }
    QRect differs;
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != shown.pixel(x, y)) {
                ++count;
                differs |= QRect(x, y, 1, 1);
            }
    if (count == 0) {
        std::printf("%s is what the window draws\n", qPrintable(path));
        return 0;
    }
    drawn.save(nowPath);
    std::printf(
        "%s differs from what the window draws in %d pixels, within x %d..%d, y %d..%d (the "
        "window as drawn now: %s): run scripts/screenshots\n",
        qPrintable(path), count, differs.left(), differs.right(), differs.top(), differs.bottom(),
        qPrintable(nowPath));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    const bool check = args.size() == 2 && args[0] == QStringLiteral("--check");
    const bool desktop = args.size() == 2 && args[0] == QStringLiteral("--desktop");
    if (!(args.size() == 1 && !args[0].startsWith(QLatin1Char('-'))) && !check && !desktop) {
        std::fprintf(stderr, "usage: bankwright_screenshots [--desktop | --check] DIR\n");
        return 2;
    }
    const QString dir = QDir(args.back()).absolutePath();
    if (check) return Check(dir);
    WorkFolder work;
    if (!work.ok()) {
        std::fprintf(stderr, "cannot make the work folder\n");
        return 1;
    }
    return (desktop ? Desktop(dir) : Widgets(dir)) ? 0 : 1;
}
