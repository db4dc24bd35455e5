// Print Set Names chosen from the File menu of the real window. With the private CUPS server the
// job's document is read back from its spool (d<job id>-001, the PDF as submitted), and a queue
// that refuses the job gets the failure message; with no server at all (--no-printer) the
// command says so, and with a server that never answers (--silent-server) it gives up with the
// failure message, as it does at its deadline with a server that keeps sending without a pause
// (--trickling-server) and with one that stops answering once the job is made (--stalling-relay),
// whose job it cancels. Either way nothing else of the window changes.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "support/codecs/dump_fixtures.h"
#include "support/core/printout_expectations.h"
#include "support/files/file_bytes.h"
#include "support/files/watchdog.h"
#include "support/ui/cups_jobs.h"
#include "support/ui/cups_spool.h"
#include "support/ui/gui_test_fixture.h"
#include "support/ui/misbehaving_servers.h"
#include "support/ui/pdf_text.h"
#include "support/ui/silent_socket.h"
#include "support/ui/window_driver.h"
#include "support/ui/window_state.h"
#include "ui/common/user_texts.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/message_box.h"

using namespace bw;
using namespace bw::testing;

namespace {

// The window in a temporary folder that is the program's current directory.
class PrintFixture : public GuiTestFixture {
    Q_OBJECT
  protected:
    bool startWindow() {
        // Short, so the heading's path fits the printed line.
        if (!enterWorkFolder({}, {}, QDir::tempPath() + "/bwp-XXXXXX")) return false;
        window = std::make_unique<MainWindow>(TestServices());
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    void stopWindow() {
        window.reset();
        leaveWorkFolder();
    }
    bool choosePrint() { return ChooseFromMenu(*window, "mnuFile", "mnuFilePrint"); }
    // Makes `name` in the current directory the chosen file, as Save Patch to it does.
    void chooseFile(const QString& name) {
        QCOMPARE(ChooseCommand(*window, "mnuFileSavePatch", SaveAs(name)).problem, QString());
        QCOMPARE(window->fileCommands().chosenFile().fileName(), workFile(name));
    }

    // Chooses Print Set Names where printing must fail: exactly one box with `text`, and the
    // window as it was, pointer included.
    void printFailsWith(const QString& text) {
        const WindowState before = Capture(*window);
        MessageRecorder boxes;
        QVERIFY(choosePrint());
        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QCOMPARE(boxes.boxes[0].text, text);
        QCOMPARE(boxes.boxes[0].title, texts::kApplicationTitle);
        QCOMPARE(Difference(before, Capture(*window)), QString());
        QCOMPARE(RestProblem(*window), QString());
    }

    std::unique_ptr<MainWindow> window;
};

}  // namespace

class PrintMenuTest : public PrintFixture {
    Q_OBJECT

  private:
    CupsSpool spool_;

    // Chooses Print Set Names and returns the lines of the one job it spooled.
    QStringList printFromMenu() {
        const QStringList before = spool_.documents();
        MessageRecorder boxes;
        const WindowState state = Capture(*window);
        if (!choosePrint()) QTest::qFail("could not choose Print Set Names", __FILE__, __LINE__);
        for (const auto& box : boxes.boxes) qWarning() << box.title << box.text;
        if (!boxes.boxes.empty()) return {};
        if (const QString changed = Difference(state, Capture(*window)); !changed.isEmpty()) {
            qWarning() << "printing changed the window:" << changed;
            return {};
        }
        const QString document = spool_.waitForOneNew(before);
        if (document.isEmpty()) return {};
        QString error;
        const QStringList lines = PrintedLines(document, &error);
        if (!error.isEmpty()) qWarning() << error;
        if (PdfPageCount(document) != 1) qWarning() << "not one page:" << document;
        return lines;
    }

  private slots:
    void initTestCase() {
        const QByteArray server = qgetenv("CUPS_SERVER");
        const QByteArray spool = qgetenv("BANKWRIGHT_CUPS_SPOOL");
        QVERIFY2(!server.isEmpty() && !spool.isEmpty(),
                 "CUPS_SERVER and BANKWRIGHT_CUPS_SPOOL must name the private test server");
        spool_ = CupsSpool::FromEnvironment();
        QVERIFY2(spool_.isValid(), spool.constData());
        // No server means no test: a missing printer here is a failure, never a skip.
        QVERIFY2(ServerDefaultDestination() == "PDF",
                 qPrintable("no default printer at CUPS server " + QString::fromLocal8Bit(server)));
    }
    void init() { QVERIFY(startWindow()); }
    void cleanup() {
        stopWindow();
        qunsetenv("PRINTER");
    }

    void rightAfterStart() {
        const QStringList lines = printFromMenu();
        QCOMPARE(lines, AsReadBack(ExpectedPrintout("", PlaceholderNames())));
        QCOMPARE(lines.size(), 34);
    }

    void afterASetLoadThroughTheMenu() {
        std::vector<std::string> decoded(64);
        for (int p = 0; p < 64; ++p) decoded[p] = "Tone " + std::to_string(p);
        decoded[0] = "Fantasia Strings 1";
        decoded[31] = "";
        decoded[63] = "Digital Native-Bel";
        QVERIFY(WriteBytes(workFile("Mixed Bank.syx"),
                           fixtures::SysExDump(StreamNamed(decoded), fixtures::SetFileLayout())));
        MessageRecorder boxes;
        QVERIFY(ChooseCommand(*window, "mnuFileLoadSet", Pick("Mixed Bank.syx")).shown);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(window->entryText(7, 7), std::string("Digital Native-Bel"));

        std::vector<std::string> names;
        for (const std::string& name : decoded) names.push_back(Padded(name));
        const QStringList lines = printFromMenu();
        QCOMPARE(lines,
                 AsReadBack(ExpectedPrintout(workFile("Mixed Bank.syx").toStdString(), names)));
        QCOMPARE(lines.size(), 34);
    }

    // The user's default destination refuses the job: the failure message, and nothing printed.
    void aRefusedJobIsReported_data() {
        QTest::addColumn<QString>("queue");
        QTest::newRow("queue not accepting jobs") << QStringLiteral("Rejecting");
        QTest::newRow("policy forbids Create-Job") << QStringLiteral("NoCreate");
    }
    void aRefusedJobIsReported() {
        QFETCH(QString, queue);
        qputenv("PRINTER", queue.toUtf8());
        chooseFile("chosen.syx");
        ClickEntry(*window, 6, 1);
        const QStringList before = spool_.documents();
        printFailsWith(texts::kPrintErrorMessage);
        QCOMPARE(spool_.documents(), before);
    }
};

class PrintMenuNoPrinterTest : public PrintFixture {
    Q_OBJECT

  private:
  private slots:
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    void noPrinterIsReportedAndNothingChanges() {
        QVERIFY2(!QFileInfo::exists(QString::fromLocal8Bit(qgetenv("CUPS_SERVER"))),
                 "CUPS_SERVER should name a server that does not exist");
        chooseFile("chosen.syx");
        ClickEntry(*window, 2, 5);
        printFailsWith(texts::kNoPrinterMessage);
    }
};

// The printing service takes the connection and never answers. The command gives up after its
// 5 s with the failure message; a regression that waits on is caught by the test's ctest TIMEOUT.
class PrintMenuSilentServerTest : public PrintFixture {
    Q_OBJECT

  private:
    QTemporaryDir dir_{QDir::tempPath() + "/bws-XXXXXX"};  // short: socket paths are limited
    std::unique_ptr<SilentSocket> silent_;

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        silent_ = std::make_unique<SilentSocket>(dir_.filePath("silent.sock"));
        QVERIFY(silent_->isListening());
        // Read when the command first asks for the system's printing service.
        qputenv("CUPS_SERVER", QByteArray::fromStdString(silent_->path()));
    }
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    void aSilentServerEndsInTheFailureMessage() {
        chooseFile("chosen.syx");
        ClickEntry(*window, 4, 3);
        printFailsWith(texts::kPrintErrorMessage);
    }
};

// The printing service sends a header line every 50 ms for ever, so no wait on it times out: the
// command's deadline ends it with the failure message. The watchdog ends a command that waits on.
class PrintMenuTricklingServerTest : public PrintFixture {
    Q_OBJECT

  private:
    std::unique_ptr<TricklingServer> trickling_;

  private slots:
    void initTestCase() {
        trickling_ = std::make_unique<TricklingServer>(TricklingServer::Trickle::HeaderLines);
        QVERIFY(trickling_->isListening());
        qputenv("CUPS_SERVER", "127.0.0.1:" + QByteArray::number(trickling_->port()));
    }
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    void aServerThatKeepsSendingEndsInTheFailureMessage() {
        chooseFile("chosen.syx");
        ClickEntry(*window, 1, 6);
        {
            const Watchdog watchdog(20);
            printFailsWith(texts::kPrintErrorMessage);
        }
        QCOMPARE(trickling_->accepted(), 1);
    }
};

// The printing service is the private CUPS server behind a relay that stops answering at
// Send-Document: the command gives up at its deadline with the failure message and the job it
// made is cancelled, not left waiting for its document.
class PrintMenuStallingRelayTest : public PrintFixture {
    Q_OBJECT

  private:
    std::unique_ptr<StallingRelay> relay_;

  private slots:
    void initTestCase() {
        const QByteArray server = qgetenv("CUPS_SERVER");
        QVERIFY2(!server.isEmpty(), "CUPS_SERVER must name the private test server");
        relay_ = std::make_unique<StallingRelay>(server.toStdString());
        QVERIFY(relay_->isListening());
        // The command and the job list both reach the server through the relay.
        qputenv("CUPS_SERVER", "localhost:" + QByteArray::number(relay_->port()));
        QCOMPARE(ServerDefaultDestination(), QStringLiteral("PDF"));
    }
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    void aJobLeftHangingIsReportedAndCancelled() {
        const std::map<int, ipp_jstate_t> jobsBefore = JobsOf(QStringLiteral("PDF"));
        chooseFile("chosen.syx");
        ClickEntry(*window, 0, 2);
        {
            const Watchdog watchdog(20);
            printFailsWith(texts::kPrintErrorMessage);
        }
        QCOMPARE(relay_->stalled(), 1);
        std::map<int, ipp_jstate_t> added = JobsOf(QStringLiteral("PDF"));
        for (const auto& [id, state] : jobsBefore) added.erase(id);
        QCOMPARE(added.size(), std::size_t{1});
        QCOMPARE(added.begin()->second, IPP_JSTATE_CANCELED);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    if (args.size() > 1 && QByteArray(args[1]) == "--no-printer") {
        args.erase(args.begin() + 1);
        PrintMenuNoPrinterTest test;
        return QTest::qExec(&test, static_cast<int>(args.size()), args.data());
    }
    if (args.size() > 1 && QByteArray(args[1]) == "--silent-server") {
        args.erase(args.begin() + 1);
        PrintMenuSilentServerTest test;
        return QTest::qExec(&test, static_cast<int>(args.size()), args.data());
    }
    if (args.size() > 1 && QByteArray(args[1]) == "--trickling-server") {
        args.erase(args.begin() + 1);
        PrintMenuTricklingServerTest test;
        return QTest::qExec(&test, static_cast<int>(args.size()), args.data());
    }
    if (args.size() > 1 && QByteArray(args[1]) == "--stalling-relay") {
        args.erase(args.begin() + 1);
        PrintMenuStallingRelayTest test;
        return QTest::qExec(&test, static_cast<int>(args.size()), args.data());
    }
    PrintMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "print_menu_test.moc"
