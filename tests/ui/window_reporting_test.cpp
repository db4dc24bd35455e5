// How the window reports to the user and to assistive technology: the status line's text and
// its place in its band, the progress bar as it is painted on slow media and as it is exposed,
// the names of the dialogs' controls, and About's version.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bankwright_version.h"
#include "support/codecs/dump_fixtures.h"
#include "support/ui/gui_test_fixture.h"
#include "support/ui/window_driver.h"
#include "ui/common/screen_units.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/chosen_file.h"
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

// Writes the set file into a FIFO as a slow medium hands it out: in small pieces with pauses,
// once the program has opened it. Notes what the window had painted when the open happened.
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

    // `key` is posted to `keyTarget` halfway.
    SlowMedium(QString fifo, std::vector<std::uint8_t> bytes, Counts& counts, QObject* keyTarget,
               QEvent* key)
        : fifo_(std::move(fifo)), bytes_(std::move(bytes)), counts_(counts) {
        thread_ = std::thread([this, keyTarget, key] { run(keyTarget, key); });
    }
    ~SlowMedium() { thread_.join(); }

    bool opened() const { return opened_; }
    int bandPaintsAtOpen() const { return bandPaintsAtOpen_; }

  private:
    void run(QObject* keyTarget, QEvent* key) {
        using namespace std::chrono;
        const QByteArray name = QFile::encodeName(fifo_);
        // Without a reader a non-blocking open fails with ENXIO; wait for the program's open.
        const auto deadline = steady_clock::now() + seconds(20);
        int fd = -1;
        while (fd < 0 && steady_clock::now() < deadline) {
            fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) std::this_thread::sleep_for(microseconds(200));
        }
        if (fd < 0) {
            delete key;
            return;
        }
        bandPaintsAtOpen_ = counts_.bandPaints.load();
        opened_ = true;
        ::fcntl(fd, F_SETFL, 0);
        counts_.reading = true;
        constexpr std::size_t kPieces = 32;
        const std::size_t piece = (bytes_.size() + kPieces - 1) / kPieces;
        for (std::size_t at = 0; at < bytes_.size(); at += piece) {
            std::this_thread::sleep_for(milliseconds(25));
            const std::size_t n = std::min(piece, bytes_.size() - at);
            // The last piece lets the program finish; what it paints then is no longer counted.
            if (at + n == bytes_.size()) counts_.reading = false;
            // A key typed meanwhile waits until the command is done.
            if (at == piece * (kPieces / 2)) {
                QCoreApplication::postEvent(keyTarget, key);
                key = nullptr;
            }
            if (::write(fd, bytes_.data() + at, n) != static_cast<ssize_t>(n)) break;
        }
        counts_.reading = false;
        ::close(fd);
        delete key;
    }

    QString fifo_;
    std::vector<std::uint8_t> bytes_;
    Counts& counts_;
    std::atomic<bool> opened_{false};
    std::atomic<int> bandPaintsAtOpen_{-1};
    std::thread thread_;
};

}  // namespace

class WindowReportingTest : public GuiTestFixture {
    Q_OBJECT

  private:
    std::unique_ptr<MainWindow> form;
    SlowMedium::Counts* counts = nullptr;
    int keysDuringCommand = 0;

    QWidget* named(const char* name) const {
        auto* w = form->findChild<QWidget*>(QLatin1String(name));
        Q_ASSERT(w);
        return w;
    }
    QLabel* status() const { return qobject_cast<QLabel*>(named("Label2")); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (counts && event->type() == QEvent::Paint) {
            const QString name = watched->objectName();
            if (name == QLatin1String("Label2") && form->statusText() == texts::kLoadingSetStatus &&
                named("Shape1")->isVisible()) {
                ++counts->bandPaints;
                if (counts->reading) ++counts->bandPaintsReading;
            }
            if (name.startsWith(QLatin1String("List1("))) {
                ++counts->listPaints;
                if (counts->reading) ++counts->listPaintsReading;
            }
        }
        if (event->type() == QEvent::KeyPress && form &&
            form->statusText() == texts::kLoadingSetStatus)
            ++keysDuringCommand;
        return false;
    }

  private slots:
    void init() {
        QVERIFY(enterWorkFolder({"work"}, "work"));
        form = std::make_unique<MainWindow>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() {
        form.reset();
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
        bw::MessageBox::Recorder recorder;
        QVERIFY(ChooseFromMenu(*form, "mnuHelp", "mnuHelpAbout"));
        QCOMPARE(recorder.boxes.size(), 1u);
        const QString version = QString::fromUtf8(
            bw::kBankwrightVersion.data(), static_cast<qsizetype>(bw::kBankwrightVersion.size()));
        QVERIFY(!version.isEmpty());
        QCOMPARE(recorder.boxes[0].title, texts::kAboutTitle);
        QCOMPARE(recorder.boxes[0].text,
                 texts::kAboutText + QStringLiteral("\n\nVersion ") + version);
    }

    // The status line's accessible name is its text, whatever that is at the moment.
    void statusLineIsReadAsItsText() {
        QAccessibleInterface* line = Accessible(status());
        QCOMPARE(line->text(QAccessible::Name), texts::kReadyStatus);
        QCOMPARE(line->text(QAccessible::Description), QStringLiteral("Status line"));
        ClickEntry(*form, 2, 3);
        QCOMPARE(form->statusText(), QStringLiteral("3-4 empty"));
        QCOMPARE(line->text(QAccessible::Name), QStringLiteral("3-4 empty"));
    }

    void progressBarIsExposedAsOne_data() {
        QTest::addColumn<int>("k");
        QTest::newRow("none") << 0;
        QTest::newRow("half") << 32;
        QTest::newRow("all") << 64;
    }
    void progressBarIsExposedAsOne() {
        QFETCH(int, k);
        QAccessibleInterface* bar = Accessible(named("Shape1"));
        QCOMPARE(bar->role(), QAccessible::ProgressBar);
        QVERIFY(bar->state().invisible);
        form->showProgress();
        QVERIFY(!bar->state().invisible);
        form->setProgress(k);
        QAccessibleValueInterface* value = bar->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), k);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 64);
        // The fill is part of the bar's picture, not a second thing to read.
        QVERIFY(Accessible(named("Shape2"))->state().invisible);
        QCOMPARE(named("Shape2")->width(), bw::PixelsFromUnits(bw::ProgressUnits(k)));
        form->hideProgress();
        QVERIFY(bar->state().invisible);
    }

    void dialogControlsAreNamed() {
        bw::LoadFileDialog load;
        bw::SaveFileDialog save;
        for (QWidget* dialog : {static_cast<QWidget*>(&load), static_cast<QWidget*>(&save)}) {
            QCOMPARE(AccessibleName(dialog->findChild<QWidget*>(QStringLiteral("Drive1"))),
                     QStringLiteral("Drive"));
            QCOMPARE(AccessibleName(dialog->findChild<QWidget*>(QStringLiteral("Dir1"))),
                     QStringLiteral("Folders"));
            QCOMPARE(AccessibleName(dialog->findChild<QWidget*>(QStringLiteral("File1"))),
                     QStringLiteral("Files"));
        }
        QCOMPARE(AccessibleName(save.findChild<QWidget*>(QStringLiteral("Text1"))),
                 QStringLiteral("File name"));
        QCOMPARE(AccessibleName(save.findChild<QWidget*>(QStringLiteral("Command1"))),
                 texts::kSaveButton);
    }

    // A set on a slow medium: the status line and the bar are painted before the file is opened,
    // then again while it trickles in, and nothing else is; a key typed meanwhile waits.
    void slowSetShowsItsProgress() {
        const QString fifo = basePath() + QStringLiteral("/medium");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QVERIFY(QFile::link(fifo, workFile(QStringLiteral("slow.syx"))));
        const bw::SetStream set = bw::fixtures::SampleSet(5);
        std::vector<std::uint8_t> bytes =
            bw::fixtures::SysExDump(set, bw::fixtures::SetFileLayout());

        SlowMedium::Counts seen;
        counts = &seen;
        keysDuringCommand = 0;
        for (const char* n : {"Label2", "Shape1", "Shape2"}) named(n)->installEventFilter(this);
        for (int b = 0; b < 8; ++b) BankListOf(*form, b)->viewport()->installEventFilter(this);
        for (int b = 0; b < 8; ++b) BankListOf(*form, b)->installEventFilter(this);
        qApp->installEventFilter(this);
        QListWidget* list = BankListOf(*form, 0);
        ClickEntry(*form, 0, 1);

        Seen dialog;
        {
            SlowMedium medium(fifo, std::move(bytes), seen, list,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
            AnswerNextDialog(Pick(QStringLiteral("slow.syx")), dialog, form.get());
            form->loadPatchSet();
            StopAnswering();
            QVERIFY(medium.opened());
            QVERIFY2(medium.bandPaintsAtOpen() >= 1,
                     "status line and bar not painted before the open");
        }
        QCOMPARE(dialog.shown, 1);
        QCOMPARE(form->windowTitle(),
                 texts::kLoadedSetTitlePrefix + workFile(QStringLiteral("slow.syx")));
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
        QCOMPARE(form->selectedEntry(0), 7);
        qApp->removeEventFilter(this);
        counts = nullptr;
    }
};

QTEST_MAIN(WindowReportingTest)
#include "window_reporting_test.moc"
