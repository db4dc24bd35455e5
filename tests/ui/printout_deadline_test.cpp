// Print servers that keep the command busy without ever pausing: one sends a header line every
// 50 ms for ever, one sends a whole answer a byte every 50 ms. A wait on them never times out,
// so only the command's own deadline ends it: the failure result, and the connection closed.
// The same holds for a TLS handshake that the server trickles. Servers that hold libcups inside
// one call (a pause between retries, a reconnect that waits 30 s) end there too, as the print
// helper that makes the call does. No helper is left behind.
// A generous watchdog ends the process if the command does not return.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtTest>
#include <memory>
#include <vector>

#include "core/patch_library.h"
#include "support/files/watchdog.h"
#include "support/ui/child_processes.h"
#include "support/ui/misbehaving_servers.h"
#include "ui/printing/default_printer_printout.h"

using namespace std::chrono_literals;

// The command's deadline, and the one second a cancel may take after it.
constexpr qint64 kAtMostMs = 6000;

Q_DECLARE_METATYPE(TricklingServer::Trickle)

namespace {

// Encryption from the start, as the print helper's libcups reads it from CUPS_ENCRYPTION, for the
// lifetime of this; nothing when `always` is false.
class Encryption {
  public:
    explicit Encryption(bool always) : set_(always) {
        if (set_) qputenv("CUPS_ENCRYPTION", "Always");
    }
    ~Encryption() {
        if (set_) qunsetenv("CUPS_ENCRYPTION");
    }
    Encryption(const Encryption&) = delete;
    Encryption& operator=(const Encryption&) = delete;

  private:
    bool set_;
};

}  // namespace

class PrintoutDeadlineTest : public QObject {
    Q_OBJECT

  private:
    bw::PatchLibrary library_;

  private slots:
    void aServerThatNeverStopsSendingIsCutAtTheDeadline_data() {
        QTest::addColumn<TricklingServer::Trickle>("trickle");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("a header line every 50 ms, by address")
            << TricklingServer::Trickle::HeaderLines << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("a header line every 50 ms, by name")
            << TricklingServer::Trickle::HeaderLines << QStringLiteral("localhost") << false;
        QTest::newRow("the answer a byte every 50 ms")
            << TricklingServer::Trickle::AnswerBytes << QStringLiteral("127.0.0.1") << false;
        // Encryption from the start, as client.conf may ask: the handshake is inside the time.
        QTest::newRow("the TLS handshake a byte every 50 ms")
            << TricklingServer::Trickle::TlsRecord << QStringLiteral("127.0.0.1") << true;
    }

    void aServerThatNeverStopsSendingIsCutAtTheDeadline() {
        QFETCH(TricklingServer::Trickle, trickle);
        QFETCH(QString, server);
        QFETCH(bool, encrypted);
        const TricklingServer trickling(trickle);
        QVERIFY(trickling.isListening());
        const bw::PrintService service{server.toStdString(), trickling.port(), 5000ms};
        const Encryption encryption(encrypted);

        QElapsedTimer took;
        took.start();
        {
            const bw::testing::Watchdog watchdog(20);
            QCOMPARE(bw::PrintSetNamesVia(service, library_, QStringLiteral("/tmp/a.syx")),
                     bw::PrintResult::JobFailed);
        }
        qInfo("returned after %lld ms", static_cast<long long>(took.elapsed()));
        QVERIFY(took.elapsed() < kAtMostMs);
        QVERIFY(trickling.accepted() >= 1);
        // Nothing of the command outlives it: its connection is closed, not left to the server.
        QTRY_COMPARE(trickling.open(), 0);
        QCOMPARE(bw::testing::ChildProcesses(), std::vector<pid_t>{});
    }

    // libcups pauses between its tries of a busy server's Get-Printer-Attributes, and reconnects
    // with a wait of 30 s to a server that closed the connection and takes no new one; nothing
    // can cut either short but the end of the process that waits.
    void aServerThatHoldsLibcupsInOneCallEndsAtTheDeadline_data() {
        QTest::addColumn<bool>("busy");
        QTest::newRow("server-error-busy to every Get-Printer-Attributes") << true;
        QTest::newRow("one answer with Connection: close, then no connection") << false;
    }

    void aServerThatHoldsLibcupsInOneCallEndsAtTheDeadline() {
        QFETCH(bool, busy);
        std::unique_ptr<misbehaving::AnsweringServer> server;
        if (busy) {
            server = std::make_unique<BusyServer>();
        } else {
            server = std::make_unique<ClosingServer>();
        }
        QVERIFY(server->isListening());
        const bw::PrintService service{"127.0.0.1", server->port(), 5000ms};

        QElapsedTimer took;
        took.start();
        {
            const bw::testing::Watchdog watchdog(20);
            QCOMPARE(bw::PrintSetNamesVia(service, library_, QStringLiteral("/tmp/a.syx")),
                     bw::PrintResult::JobFailed);
        }
        qInfo("returned after %lld ms, %d requests on %d connections",
              static_cast<long long>(took.elapsed()), server->requests(), server->accepted());
        QVERIFY(took.elapsed() < kAtMostMs);
        // The server held the command: it got as far as the destination's attributes.
        QVERIFY2(took.elapsed() >= 4500, "the server did not hold the command");
        if (busy) {
            QVERIFY(server->printerAttributeRequests() >= 1);
        } else {
            QCOMPARE(server->accepted(), 1);
        }
        QCOMPARE(bw::testing::ChildProcesses(), std::vector<pid_t>{});
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    PrintoutDeadlineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "printout_deadline_test.moc"
