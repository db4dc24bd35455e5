// The printout on the private CUPS server: each accepted job's document is read back from the
// server's spool (d<job id>-001, the PDF as submitted), and each refused one must leave neither a
// document nor a job waiting. PRINTER picks the user's default destination among its queues.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QtTest>

#include "core/patch_library.h"
#include "support/core/printout_expectations.h"
#include "support/core/recording_view.h"
#include "support/files/watchdog.h"
#include "support/ui/child_processes.h"
#include "support/ui/cups_jobs.h"
#include "support/ui/cups_spool.h"
#include "support/ui/misbehaving_servers.h"
#include "support/ui/pdf_text.h"
#include "ui/printing/default_printer_printout.h"

Q_DECLARE_METATYPE(StallingRelay::Stall)
Q_DECLARE_METATYPE(ipp_jstate_t)

namespace {

// Makes `queue` the user's default destination for its lifetime; empty leaves the server's.
class DefaultQueue {
  public:
    explicit DefaultQueue(const QString& queue) {
        if (!queue.isEmpty()) qputenv("PRINTER", queue.toUtf8());
    }
    ~DefaultQueue() { qunsetenv("PRINTER"); }
    DefaultQueue(const DefaultQueue&) = delete;
    DefaultQueue& operator=(const DefaultQueue&) = delete;
};

// Makes `server` the system's printing service for its lifetime, through CUPS_SERVER as the
// print helper reads it.
class SystemServer {
  public:
    explicit SystemServer(const std::string& server) : before_(qgetenv("CUPS_SERVER")) {
        qputenv("CUPS_SERVER", QByteArray::fromStdString(server));
    }
    ~SystemServer() { qputenv("CUPS_SERVER", before_); }
    SystemServer(const SystemServer&) = delete;
    SystemServer& operator=(const SystemServer&) = delete;

  private:
    QByteArray before_;
};

bw::PatchLibrary StartedLibrary() {
    bw::PatchLibrary library;
    RecordingView view;
    library.reset(view);
    return library;
}

}  // namespace

class PrintoutCupsTest : public QObject {
    Q_OBJECT

  private:
    CupsSpool spool_;

  private slots:
    void initTestCase() {
        const QByteArray server = qgetenv("CUPS_SERVER");
        const QByteArray spool = qgetenv("BANKWRIGHT_CUPS_SPOOL");
        QVERIFY2(!server.isEmpty() && !spool.isEmpty(),
                 "CUPS_SERVER and BANKWRIGHT_CUPS_SPOOL must name the private test server");
        spool_ = CupsSpool::FromEnvironment();
        QVERIFY2(spool_.isValid(), spool.constData());
        // No server means no test: a missing printer here is a failure, never a skip.
        QCOMPARE(ServerDefaultDestination(), QStringLiteral("PDF"));
        QVERIFY(qgetenv("PRINTER").isEmpty() && qgetenv("LPDEST").isEmpty());
    }

    void printsTheSetAsItStands_data() {
        QTest::addColumn<bool>("loadSet");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("right after start") << false << QString();
        QTest::newRow("after a set load")
            << true << QStringLiteral("/home/ann/Klänge/Mixed Bank.syx");
    }

    void printsTheSetAsItStands() {
        QFETCH(bool, loadSet);
        QFETCH(QString, fileName);

        bw::PatchLibrary library;
        RecordingView view;
        library.reset(view);
        std::vector<std::string> names = PlaceholderNames();
        if (loadSet) {
            std::vector<std::string> decoded(64);
            for (int p = 0; p < 64; ++p) decoded[p] = "Tone " + std::to_string(p);
            decoded[0] = "Fantasia Strings 1";
            decoded[31] = "";
            decoded[63] = "Digital Native-Bel";
            library.storeSet(view, StreamNamed(decoded));
            for (int p = 0; p < 64; ++p) names[p] = Padded(decoded[p]);
        }

        const QStringList before = spool_.documents();
        QCOMPARE(bw::PrintSetNamesOnDefaultPrinter(library, fileName), bw::PrintResult::Ok);
        const QString document = spool_.waitForOneNew(before);
        QVERIFY2(!document.isEmpty(), "no job document in the spool");
        QFile file(document);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(document));
        QVERIFY2(file.read(5) == "%PDF-", "the spooled document is not the PDF as submitted");
        file.close();

        QString error;
        const QStringList lines = PrintedLines(document, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lines, AsReadBack(ExpectedPrintout(fileName.toStdString(), names)));
        QCOMPARE(PdfPageCount(document), 1);
    }

    // The page is the destination's default media: A5 with its margins on the default queue,
    // the fallback A4 on a raw queue, which names none.
    void printsOnTheDestinationsDefaultMedia_data() {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<double>("width");  // points
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("left");
        QTest::newRow("server's default, A5") << QString() << 419.53 << 595.28 << 18.0;
        QTest::newRow("raw queue") << QStringLiteral("Raw") << 595.28 << 841.89 << 28.35;
    }

    void printsOnTheDestinationsDefaultMedia() {
        QFETCH(QString, queue);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, left);
        const DefaultQueue chosen(queue);
        const QStringList before = spool_.documents();
        QCOMPARE(bw::PrintSetNamesOnDefaultPrinter(StartedLibrary(), QStringLiteral("/a.syx")),
                 bw::PrintResult::Ok);
        const QString document = spool_.waitForOneNew(before);
        QVERIFY(!document.isEmpty());
        QString error;
        const PdfPageGeometry page = FirstPageGeometry(document, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(qAbs(page.width - width) < 0.5, qPrintable(QString::number(page.width)));
        QVERIFY2(qAbs(page.height - height) < 0.5, qPrintable(QString::number(page.height)));
        QVERIFY2(page.textLeft > left - 1 && page.textLeft < left + 2,
                 qPrintable(QString::number(page.textLeft)));
    }

    // A queue that refuses the job one way or another: the failure result, nothing spooled, and
    // no job left waiting for a document that never comes.
    void aRefusedJobIsAFailure_data() {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<bool>("jobCreated");
        QTest::newRow("queue not accepting jobs") << QStringLiteral("Rejecting") << false;
        QTest::newRow("policy forbids Create-Job") << QStringLiteral("NoCreate") << false;
        QTest::newRow("policy forbids Send-Document") << QStringLiteral("NoSend") << true;
    }

    void aRefusedJobIsAFailure() {
        QFETCH(QString, queue);
        QFETCH(bool, jobCreated);
        const DefaultQueue chosen(queue);
        const QStringList before = spool_.documents();
        const std::map<int, ipp_jstate_t> jobsBefore = JobsOf(queue);

        QCOMPARE(bw::PrintSetNamesOnDefaultPrinter(StartedLibrary(), QStringLiteral("/a.syx")),
                 bw::PrintResult::JobFailed);

        QCOMPARE(spool_.documents(), before);
        std::map<int, ipp_jstate_t> added = JobsOf(queue);
        for (const auto& [id, state] : jobsBefore) added.erase(id);
        if (!jobCreated) {
            QCOMPARE(added.size(), std::size_t{0});
        } else {
            QCOMPARE(added.size(), std::size_t{1});
            QCOMPARE(added.begin()->second, IPP_JSTATE_CANCELED);
        }
    }

    // A server that takes Create-Job and then never confirms the document: the command fails
    // and the job it made is cancelled instead of waiting for a document that never comes. A
    // server that stops answering at Send-Document ends at the deadline, and the cancel gets a
    // connection of its own; when that connection too gets no answer, the command still
    // returns, 1 s later at most. A server that takes the whole document and hangs up without
    // an answer fails the command when it does, though libcups then still reports Create-Job's
    // OK as the last status. The relay is the system's server, reached by name, as libcups treats
    // any other server as a printer of its own.
    void aJobWithoutAConfirmedDocumentIsCancelled_data() {
        QTest::addColumn<StallingRelay::Stall>("stall");
        QTest::addColumn<ipp_jstate_t>("jobState");
        QTest::newRow("no answer, the cancel gets through")
            << StallingRelay::Stall::ThatConnection << IPP_JSTATE_CANCELED;
        QTest::newRow("no answer, the cancel gets none either")
            << StallingRelay::Stall::Everything << IPP_JSTATE_HELD;
        QTest::newRow("the server hangs up after the document")
            << StallingRelay::Stall::HangUp << IPP_JSTATE_CANCELED;
    }

    void aJobWithoutAConfirmedDocumentIsCancelled() {
        QFETCH(StallingRelay::Stall, stall);
        QFETCH(ipp_jstate_t, jobState);
        const StallingRelay relay(qgetenv("CUPS_SERVER").toStdString(), stall);
        QVERIFY(relay.isListening());
        const QStringList before = spool_.documents();
        const std::map<int, ipp_jstate_t> jobsBefore = JobsOf(QStringLiteral("PDF"));
        QElapsedTimer took;
        {
            const SystemServer relayed("localhost:" + std::to_string(relay.port()));
            const bw::PrintService service = bw::SystemPrintService();
            const bw::testing::Watchdog watchdog(20);
            took.start();
            QCOMPARE(bw::PrintSetNamesVia(service, StartedLibrary(), QStringLiteral("/a.syx")),
                     bw::PrintResult::JobFailed);
        }
        qInfo("returned after %lld ms", static_cast<long long>(took.elapsed()));
        // The deadline, one more second for the cancel, and what a kill and a reap take.
        QVERIFY(took.elapsed() < 6000 + 250);
        QCOMPARE(bw::testing::ChildProcesses(), std::vector<pid_t>{});
        QCOMPARE(relay.stalled(), 1);
        std::map<int, ipp_jstate_t> added = JobsOf(QStringLiteral("PDF"));
        for (const auto& [id, state] : jobsBefore) added.erase(id);
        QCOMPARE(added.size(), std::size_t{1});
        const int job = added.begin()->first;
        const ipp_jstate_t state = added.begin()->second;
        if (state != IPP_JSTATE_CANCELED) cupsCancelJob2(CUPS_HTTP_DEFAULT, "PDF", job, 0);
        QCOMPARE(state, jobState);
        QCOMPARE(spool_.documents(), before);
    }

    // A default destination the server does not have is no printer at all.
    void aDefaultDestinationThatIsGoneIsNoPrinter() {
        const DefaultQueue chosen(QStringLiteral("Gone"));
        QCOMPARE(bw::PrintSetNamesOnDefaultPrinter(StartedLibrary(), QString()),
                 bw::PrintResult::NoPrinter);
    }

    // Without a libcups that loads and has every function the printout calls there is no
    // printing service at all, even with a server ready to print: no job reaches it.
    void aLibraryThatCannotBeUsedIsNoPrinter_data() {
        QTest::addColumn<QString>("library");
        QTest::newRow("no such library") << QStringLiteral("libbankwright-no-cups-here.so.2");
        QTest::newRow("a library without the functions") << QStringLiteral("libm.so.6");
    }

    void aLibraryThatCannotBeUsedIsNoPrinter() {
        QFETCH(QString, library);
        bw::PrintService service = bw::SystemPrintService();
        service.library = library.toStdString();
        const QStringList before = spool_.documents();
        const std::map<int, ipp_jstate_t> jobsBefore = JobsOf(QStringLiteral("PDF"));
        QCOMPARE(bw::PrintSetNamesVia(service, StartedLibrary(), QString()),
                 bw::PrintResult::NoPrinter);
        QCOMPARE(spool_.documents(), before);
        QCOMPARE(JobsOf(QStringLiteral("PDF")).size(), jobsBefore.size());
        // The unusable name leaves the system's libcups as it was.
        QCOMPARE(bw::PrintSetNamesVia(bw::SystemPrintService(), StartedLibrary(), QString()),
                 bw::PrintResult::Ok);
        QVERIFY(!spool_.waitForOneNew(before).isEmpty());
    }

    // The time limit covers the whole command: with none left nothing reaches the server.
    void noTimeLeftSendsNothing() {
        bw::PrintService service = bw::SystemPrintService();
        QCOMPARE(service.timeLimit, std::chrono::milliseconds(5000));
        service.timeLimit = std::chrono::milliseconds(0);
        const QStringList before = spool_.documents();
        const std::map<int, ipp_jstate_t> jobsBefore = JobsOf(QStringLiteral("PDF"));
        QCOMPARE(bw::PrintSetNamesVia(service, StartedLibrary(), QString()),
                 bw::PrintResult::JobFailed);
        QCOMPARE(spool_.documents(), before);
        QCOMPARE(JobsOf(QStringLiteral("PDF")).size(), jobsBefore.size());
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    PrintoutCupsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "printout_cups_test.moc"
