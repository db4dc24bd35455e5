// How the window reports to the user and to assistive technology: the status line's text and
// its place in its band, the progress bar as it is painted on slow media and as it is exposed,
// the names of the dialogs' controls, the name box's text as a reader reads it, and About's
// version.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bankwright_version.h"
#include "core/patch_names.h"
#include "support/codecs/dump_fixtures.h"
#include "support/files/file_bytes.h"
#include "support/ui/gui_test_fixture.h"
#include "support/ui/window_driver.h"
#include "ui/common/screen_units.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/dir_list.h"
#include "ui/dialogs/drive_list.h"
#include "ui/dialogs/file_list.h"
#include "ui/dialogs/file_system.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/message_box.h"

using bw::MainWindow;
using namespace bw::testing;
namespace texts = bw::texts;

namespace {

QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    Q_ASSERT(iface);
    return iface;
}

QString AccessibleName(QObject* object) {
    return Accessible(object)->text(QAccessible::Name);
}

// The whole text of an interface's text interface; a null string when it has none.
QString AccessibleText(QAccessibleInterface* iface) {
    QAccessibleTextInterface* text = iface->textInterface();
    return text ? text->text(0, text->characterCount()) : QString();
}

// `dump` as a capture from a MIDI port with a running clock holds it: `clocks` timing-clock
// bytes (F8h) after each of its `dataBytes` data bytes, so the data is spread thinly over a file
// many reads long.
std::vector<std::uint8_t> WithClockAfterData(const std::vector<std::uint8_t>& dump,
                                             std::size_t dataBytes, std::size_t clocks) {
    std::vector<std::uint8_t> out;
    out.reserve(dump.size() + dataBytes * clocks);
    std::size_t s = 0;
    for (std::size_t at = 0; at < dump.size(); ++at) {
        out.push_back(dump[at]);
        if (s < dataBytes && at == bw::fixtures::DataOffset(s)) {
            out.insert(out.end(), clocks, 0xF8);
            ++s;
        }
    }
    return out;
}

// A regular file on a slow medium, such as a network share: the system holds each read of it
// for a while. fanotify permission events stop the program's open and reads until a listener
// thread allows them; at the open (the window's thread waits in it) the thread notes what the
// window had painted, and before each read it waits, as the medium would.
class SlowMedium {
  public:
    struct Counts {
        // Paints of the status line (with it the bar, both over one band) showing the load.
        std::atomic<int> bandPaints{0};
        std::atomic<int> listPaints{0};
        std::atomic<bool> reading{false};  // the program waits for bytes still to come
        std::atomic<int> bandPaintsReading{0};
        std::atomic<int> listPaintsReading{0};
    };

    static constexpr auto kReadPause = std::chrono::milliseconds(60);
    static constexpr qint64 kReadBytes = 32 * 1024;  // what the program reads at once

    // Slows down the file at `path` until destroyed. `key` is posted to `keyTarget` halfway
    // through the reads. When fanotify cannot be had, error() is its errno and nothing happens.
    SlowMedium(const QString& path, Counts& counts, QObject* keyTarget, QEvent* key)
        : counts_(counts), keyTarget_(keyTarget), key_(key) {
        const qint64 size = QFileInfo(path).size();
        lastRead_ = static_cast<int>((size + kReadBytes - 1) / kReadBytes);
        keyRead_ = std::max(1, lastRead_ / 2);
        fanotify_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
        if (fanotify_ < 0) {
            error_ = errno;
            return;
        }
        if (::fanotify_mark(fanotify_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ACCESS_PERM, AT_FDCWD,
                            QFile::encodeName(path).constData()) != 0 ||
            (stop_ = ::eventfd(0, EFD_CLOEXEC)) < 0) {
            error_ = errno;
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~SlowMedium() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(stop_, &one, sizeof one);
            thread_.join();
        }
        // Closing the group lets any event still held go ahead.
        if (fanotify_ >= 0) ::close(fanotify_);
        if (stop_ >= 0) ::close(stop_);
    }
    SlowMedium(const SlowMedium&) = delete;
    SlowMedium& operator=(const SlowMedium&) = delete;

    int error() const { return error_; }
    bool opened() const { return bandPaintsAtOpen_ >= 0; }
    int bandPaintsAtOpen() const { return bandPaintsAtOpen_; }
    int reads() const { return reads_; }

  private:
    void run() {
        alignas(fanotify_event_metadata) char buffer[4096];
        pollfd fds[] = {{fanotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            ssize_t left = ::read(fanotify_, buffer, sizeof buffer);
            if (left < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (left <= 0) return;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0) continue;
                held(event->mask);
                const fanotify_response allow{event->fd, FAN_ALLOW};
                [[maybe_unused]] const ssize_t n = ::write(fanotify_, &allow, sizeof allow);
                ::close(event->fd);
            }
        }
    }

    // What the medium does while the program waits in an open or a read.
    void held(std::uint64_t mask) {
        if ((mask & FAN_OPEN_PERM) != 0 && bandPaintsAtOpen_ < 0) {
            bandPaintsAtOpen_ = counts_.bandPaints.load();
            counts_.reading = true;
        }
        if ((mask & FAN_ACCESS_PERM) == 0) return;
        std::this_thread::sleep_for(kReadPause);
        const int read = ++reads_;
        // A key typed meanwhile waits until the command is done.
        if (read == keyRead_) QCoreApplication::postEvent(keyTarget_, key_.release());
        // The read of the last bytes lets the program finish; what it paints then is no longer
        // counted.
        if (read == lastRead_) counts_.reading = false;
    }

    Counts& counts_;
    QObject* keyTarget_;
    std::unique_ptr<QEvent> key_;
    int lastRead_ = 0;
    int keyRead_ = 0;
    int error_ = 0;
    int fanotify_ = -1;
    int stop_ = -1;
    std::atomic<int> bandPaintsAtOpen_{-1};
    std::atomic<int> reads_{0};
    std::thread thread_;
};

}  // namespace

class WindowReportingTest : public GuiTestFixture {
    Q_OBJECT

  private:
    std::unique_ptr<MainWindow> window;
    SlowMedium::Counts* counts = nullptr;
    int keysDuringCommand = 0;

    QLabel* status() const { return qobject_cast<QLabel*>(WidgetOf(*window, "Label2")); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (counts && event->type() == QEvent::Paint) {
            const QString name = watched->objectName();
            if (name == QLatin1String("Label2") &&
                window->statusText() == texts::kLoadingSetStatus &&
                WidgetOf(*window, "Shape1")->isVisible()) {
                ++counts->bandPaints;
                if (counts->reading) ++counts->bandPaintsReading;
            }
            // A bank list's entries are painted on its viewport.
            const QObject* parent = watched->parent();
            if (name.startsWith(QLatin1String("List1(")) ||
                (parent && parent->objectName().startsWith(QLatin1String("List1(")))) {
                ++counts->listPaints;
                if (counts->reading) ++counts->listPaintsReading;
            }
        }
        if (event->type() == QEvent::KeyPress && window &&
            window->statusText() == texts::kLoadingSetStatus)
            ++keysDuringCommand;
        return false;
    }

  private slots:
    void init() {
        QVERIFY(enterWorkFolder({"work"}, "work"));
        window = std::make_unique<MainWindow>(TestServices());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        // Also after a case that stopped early: its counts are gone.
        qApp->removeEventFilter(this);
        counts = nullptr;
        window.reset();
        leaveWorkFolder();
    }

    // The text starts 3 pixels in from the left edge of the band, over the band's own shade.
    void statusTextStartsThreePixelsIn() {
        QLabel* label = status();
        const QImage image = label->grab().toImage();
        const QRgb band = image.pixel(0, image.height() / 2);
        int first = -1;
        for (int x = 0; x < image.width() && first < 0; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixel(x, y) != band) {
                    first = x;
                    break;
                }
            }
        }
        // "R" of "Ready" may start a pixel or so past its origin.
        const int bearing = qMax(0, QFontMetrics(label->font()).leftBearing(QLatin1Char('R')));
        QVERIFY2(first >= 3 && first <= 3 + bearing + 1,
                 qPrintable(QStringLiteral("text starts at x = %1").arg(first)));
        QCOMPARE(label->geometry(), QRect(8, 328, 537, 17));
    }

    void aboutShowsTheVersion() {
        MessageRecorder recorder;
        QVERIFY(ChooseFromMenu(*window, "mnuHelp", "mnuHelpAbout"));
        QCOMPARE(recorder.boxes.size(), 1u);
        const QString version = QString::fromUtf8(
            bw::kBankwrightVersion.data(), static_cast<qsizetype>(bw::kBankwrightVersion.size()));
        QVERIFY(!version.isEmpty());
        QCOMPARE(recorder.boxes[0].title, texts::kAboutTitle);
        QCOMPARE(recorder.boxes[0].text,
                 texts::kAboutText + QStringLiteral("\n\nVersion ") + version);
    }

    // The status line is the window's status bar: its accessible name and its text are its text,
    // whatever that is at the moment, so that a screen reader's command for the status bar reads
    // it. (Qt tells of changes only to a live reader: atspi_test hears them.)
    void statusLineIsTheStatusBar() {
        QAccessibleInterface* line = Accessible(status());
        QCOMPARE(line->role(), QAccessible::StatusBar);
        QCOMPARE(line->text(QAccessible::Name), texts::kReadyStatus);
        QCOMPARE(line->text(QAccessible::Description), QStringLiteral("Status line"));
        QCOMPARE(AccessibleText(line), texts::kReadyStatus);
        QAccessibleTextInterface* text = line->textInterface();
        QCOMPARE(text->characterCount(), 5);
        QCOMPARE(text->text(1, 3), QStringLiteral("ea"));
        // The characters lie where the line draws them, from 3 pixels in.
        const QRect first = text->characterRect(0);
        QCOMPARE(first.left() - status()->mapToGlobal(QPoint(0, 0)).x(), 3);
        QVERIFY(first.width() > 0 && first.right() < text->characterRect(1).right());
        QCOMPARE(text->offsetAtPoint(text->characterRect(4).center()), 4);

        ClickEntry(*window, 2, 3);
        QCOMPARE(window->statusText(), QStringLiteral("3-4 empty"));
        QCOMPARE(line->text(QAccessible::Name), QStringLiteral("3-4 empty"));
        QCOMPARE(AccessibleText(line), QStringLiteral("3-4 empty"));

        // A loaded name fills its field with spaces: the line shows them, a reader hears none.
        window->setEntry(2, 4, "Marimba Wind      ");
        ClickEntry(*window, 2, 4);
        QCOMPARE(window->statusText(), QStringLiteral("Marimba Wind      "));
        QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Marimba Wind"));
        QCOMPARE(AccessibleText(line), QStringLiteral("Marimba Wind"));
        QCOMPARE(text->characterCount(), 12);
    }

    // A patch's name fills its entry with spaces to 18 characters; a screen reader hears the
    // name without them, and the entry still shows them.
    void bankEntriesAreReadWithoutFillingSpaces_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("heard");
        QTest::newRow("filled") << "Marimba Wind      "
                                << "Marimba Wind";
        QTest::newRow("spaces inside and before stay") << " Soft  Pad        "
                                                       << " Soft  Pad";
        QTest::newRow("the whole width") << "Fantasia Digital 1"
                                         << "Fantasia Digital 1";
    }
    void bankEntriesAreReadWithoutFillingSpaces() {
        QFETCH(QString, shown);
        QFETCH(QString, heard);
        window->setEntry(4, 6, shown.toStdString());
        QListWidget* list = BankListOf(*window, 4);
        QCOMPARE(list->item(6)->text(), shown);
        QAccessibleInterface* entry = Accessible(list)->child(6);
        QVERIFY(entry);
        QCOMPARE(entry->text(QAccessible::Name), heard);
        // The placeholder names the start-up writes are heard whole.
        QCOMPARE(Accessible(list)->child(5)->text(QAccessible::Name), QStringLiteral("5-6 empty"));
    }

    void progressBarIsExposedAsOne_data() {
        QTest::addColumn<int>("k");
        QTest::newRow("none") << 0;
        QTest::newRow("half") << 32;
        QTest::newRow("all") << 64;
    }
    void progressBarIsExposedAsOne() {
        QFETCH(int, k);
        QAccessibleInterface* bar = Accessible(WidgetOf(*window, "Shape1"));
        QCOMPARE(bar->role(), QAccessible::ProgressBar);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Progress"));
        QVERIFY(bar->state().invisible);
        window->showProgress();
        QVERIFY(!bar->state().invisible);
        window->setProgress(k);
        QAccessibleValueInterface* value = bar->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), k);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 64);
        // The fill is part of the bar's picture, not a second thing to read.
        QVERIFY(Accessible(WidgetOf(*window, "Shape2"))->state().invisible);
        QCOMPARE(WidgetOf(*window, "Shape2")->width(), bw::PixelsFromUnits(bw::ProgressUnits(k)));
        window->hideProgress();
        QVERIFY(bar->state().invisible);
    }

    void dialogControlsAreNamed() {
        bw::LoadFileDialog load(TestVolumes());
        bw::SaveFileDialog save(TestVolumes());
        for (const QDialog* dialog : {static_cast<QDialog*>(&load), static_cast<QDialog*>(&save)}) {
            QCOMPARE(AccessibleName(DriveListOf(dialog)), QStringLiteral("Drive"));
            QCOMPARE(AccessibleName(DirListOf(dialog)), QStringLiteral("Folders"));
            QCOMPARE(AccessibleName(FileListOf(dialog)), QStringLiteral("Files"));
            // The folder tree's header is hidden, but assistive technology lists it: it bears
            // the tree's name, not the column number.
            QAccessibleInterface* tree = Accessible(DirListOf(dialog));
            QStringList headers;
            for (int i = 0; i < tree->childCount(); ++i) {
                QAccessibleInterface* cell = tree->child(i);
                if (cell && cell->role() == QAccessible::ColumnHeader)
                    headers << cell->text(QAccessible::Name);
            }
            QCOMPARE(headers, QStringList({"Folders"}));
        }
        QCOMPARE(AccessibleName(NameBoxOf(&save)), QStringLiteral("File name"));
        QCOMPARE(AccessibleName(SaveButtonOf(&save)), texts::kSaveButton);
    }

    void nameBoxReadsItsWholeText_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("the first name") << QStringLiteral("*.syx");
        QTest::newRow("one letter") << QStringLiteral("a");
        QTest::newRow("with spaces") << QStringLiteral("my bank 2.syx");
    }
    // The name box as a screen reader reads it: its whole text, selection and caret, and one
    // attribute run over every character (a reader joins the runs to find the language and
    // speaks what they span); it stays editable through assistive technology.
    void nameBoxReadsItsWholeText() {
        QFETCH(QString, name);
        bw::SaveFileDialog save(TestVolumes());
        save.show();
        QVERIFY(QTest::qWaitForWindowExposed(&save));
        QLineEdit* box = NameBoxOf(&save);
        box->setText(name);
        box->selectAll();
        QAccessibleInterface* iface = Accessible(box);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().editable && iface->state().selectableText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("File name"));
        QCOMPARE(iface->text(QAccessible::Value), name);
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text);
        const auto count = static_cast<int>(name.size());
        QCOMPARE(text->characterCount(), count);
        QCOMPARE(text->text(0, count), name);
        int start = -1;
        int end = -1;
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, count));
        QCOMPARE(text->cursorPosition(), count);
        for (int offset = 0; offset < count; ++offset) {
            QVERIFY(text->attributes(offset, &start, &end).isEmpty());
            QCOMPARE(std::pair(start, end), std::pair(0, count));
            // A point a quarter into a character is nearest the place before it.
            const QRect drawn = text->characterRect(offset);
            QVERIFY2(!drawn.isEmpty(), qPrintable(QString::number(offset)));
            QCOMPARE(
                text->offsetAtPoint(QPoint(drawn.left() + drawn.width() / 4, drawn.center().y())),
                offset);
        }
        QVERIFY(text->characterRect(count).isEmpty());

        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
        text->setSelection(0, 1, count);
        QCOMPARE(box->selectedText(), name.mid(1));
        QAccessibleEditableTextInterface* editable = iface->editableTextInterface();
        QVERIFY(editable);
        editable->insertText(0, QStringLiteral("x"));
        QCOMPARE(box->text(), QStringLiteral("x") + name);
        editable->replaceText(1, count + 1, QStringLiteral("y.syx"));
        QCOMPARE(box->text(), QStringLiteral("xy.syx"));
        editable->deleteText(0, 1);
        QCOMPARE(box->text(), QStringLiteral("y.syx"));
    }

    // The drive list reads as the drive shown: its text, and the selected entry of its list, also
    // while the list is closed. Its name stays "Drive".
    void driveListReadsTheShownDrive() {
        const QString data = basePath() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(data));
        UseVolumes([&] { return QList<bw::Volume>{{data, QStringLiteral("Data")}, {"/", ""}}; });
        bw::LoadFileDialog load(TestVolumes());
        bw::DriveList* drives = DriveListOf(&load);
        QAccessibleInterface* drive = Accessible(drives);
        auto selectedEntries = [&] {
            QStringList names;
            QAccessibleInterface* list = drive->child(0);
            for (int i = 0; list && i < list->childCount(); ++i) {
                QAccessibleInterface* entry = list->child(i);
                if (entry && entry->state().selected) names << entry->text(QAccessible::Name);
            }
            return names;
        };
        QCOMPARE(drives->currentText(), QStringLiteral("/"));
        QCOMPARE(drive->role(), QAccessible::ComboBox);
        QCOMPARE(drive->text(QAccessible::Name), QStringLiteral("Drive"));
        QCOMPARE(drive->text(QAccessible::Value), QStringLiteral("/"));
        QCOMPARE(AccessibleText(drive), QStringLiteral("/"));
        QCOMPARE(selectedEntries(), QStringList({"/"}));

        const QString shown = data + QStringLiteral(" [Data]");
        drives->setFocus();
        QTest::keyClick(drives, Qt::Key_End);
        QCOMPARE(DirListOf(&load)->path(), data);
        QCOMPARE(drive->text(QAccessible::Name), QStringLiteral("Drive"));
        QCOMPARE(AccessibleText(drive), shown);
        QCOMPARE(drive->textInterface()->text(0, 1), data.left(1));
        QVERIFY(drive->textInterface()->characterRect(0).isValid());
        QCOMPARE(selectedEntries(), QStringList({shown}));
    }

    // A set on a slow medium: the status line and the bar are painted before the file is opened,
    // then again while it trickles in, and nothing else is; a key typed meanwhile waits.
    void slowSetShowsItsProgress() {
        const bw::SetStream set = bw::fixtures::SampleSet(5);
        // About ten reads' worth, well under what a load reads at most.
        const std::vector<std::uint8_t> bytes = WithClockAfterData(
            bw::fixtures::SysExDump(set, bw::fixtures::SetFileLayout()), set.size(), 10);
        const QString path = workFile(QStringLiteral("slow.syx"));
        QVERIFY(WriteBytes(path, ToBytes(bytes)));

        SlowMedium::Counts seen;
        counts = &seen;
        keysDuringCommand = 0;
        // The application's filter sees every paint and key once; a filter on the widgets as well
        // would count each paint twice.
        qApp->installEventFilter(this);
        QListWidget* list = BankListOf(*window, 0);
        ClickEntry(*window, 0, 1);

        Seen dialog;
        {
            SlowMedium medium(path, seen, list,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
            if (medium.error() == EPERM)
                QSKIP("fanotify permission events need CAP_SYS_ADMIN: no slow medium to be had");
            QVERIFY2(medium.error() == 0, std::strerror(medium.error()));
            AnswerNextDialog(Pick(QStringLiteral("slow.syx")), dialog, window.get());
            window->fileCommands().loadPatchSet();
            StopAnswering();
            QVERIFY(medium.opened());
            QVERIFY2(medium.bandPaintsAtOpen() >= 1,
                     "status line and bar not painted before the open");
            qInfo("the set was read in %d reads", medium.reads());
        }
        QCOMPARE(dialog.shown, 1);
        QCOMPARE(window->windowTitle(), texts::kLoadedSetTitlePrefix + path);
        // The clock bytes are skipped: the set is the plain dump's.
        QCOMPARE(QString::fromStdString(bw::fixtures::Mismatch(window->library().setStream(), set)),
                 QString());
        for (int p = 0; p < bw::kSetPatches; ++p) {
            const auto patch = std::span(set).subspan(p * bw::kPatchBytes, bw::kPatchBytes);
            QCOMPARE(BankListOf(*window, p / 8)->item(p % 8)->text(),
                     QString::fromStdString(bw::DecodePatchName(patch)));
        }
        qInfo("status line painted %d times while the set trickled in",
              seen.bandPaintsReading.load());
        QVERIFY2(seen.bandPaintsReading >= 2,
                 qPrintable(QStringLiteral("%1 paints while reading").arg(seen.bandPaintsReading)));
        // Not at every patch: only after a pause since the last paint.
        QVERIFY(seen.bandPaintsReading < 32);
        QCOMPARE(seen.listPaintsReading.load(), 0);
        QCOMPARE(keysDuringCommand, 0);
        // The key is handled once the command is done.
        QCoreApplication::processEvents();
        QCOMPARE(window->selectedEntry(0), 7);
        qApp->removeEventFilter(this);
        counts = nullptr;
    }
};

QTEST_MAIN(WindowReportingTest)
#include "window_reporting_test.moc"
