// No printing service to be had: nothing listens, or something listens and never answers.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "core/patch_library.h"
#include "support/ui/silent_socket.h"
#include "ui/printing/default_printer_printout.h"

using namespace std::chrono_literals;

namespace {

// A socket file that nobody listens on any more: connecting to it is refused.
bool MakeStaleSocket(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// A local TCP port that was free a moment ago, so a connection to it is refused.
int FreeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

}  // namespace

class PrintoutNoServerTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_{QDir::tempPath() + "/bwn-XXXXXX"};  // short: socket paths are limited
    bw::PatchLibrary library_;

  private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void noServiceIsNoPrinter_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::newRow("no socket") << dir_.filePath(QStringLiteral("none.sock")) << 631;
        const QString stale = dir_.filePath(QStringLiteral("stale.sock"));
        QVERIFY(MakeStaleSocket(stale.toLocal8Bit()));
        QTest::newRow("socket refuses") << stale << 631;
        const int port = FreeTcpPort();
        QVERIFY(port > 0);
        QTest::newRow("TCP port refuses") << QStringLiteral("127.0.0.1") << port;
    }

    void noServiceIsNoPrinter() {
        QFETCH(QString, server);
        QFETCH(int, port);
        const bw::PrintService service{server.toStdString(), port, 5000ms};
        QCOMPARE(bw::PrintSetNamesVia(service, library_, QStringLiteral("/tmp/a.syx")),
                 bw::PrintResult::NoPrinter);
    }

    // The command's own service is the one CUPS_SERVER names, here a socket that does not exist:
    // the helper's libcups names it, the window never asks.
    void theCommandAsksTheSystemsService() {
        QVERIFY2(!QFileInfo::exists(QString::fromLocal8Bit(qgetenv("CUPS_SERVER"))),
                 "CUPS_SERVER should name a server that does not exist");
        QVERIFY(bw::SystemPrintService().server.empty());
        QCOMPARE(bw::PrintSetNamesOnDefaultPrinter(library_, QStringLiteral("/tmp/a.syx")),
                 bw::PrintResult::NoPrinter);
    }

    // A server that takes the connection and never answers ends in the failure result once the
    // time is up. A regression that waits on is caught by the test's ctest TIMEOUT.
    void aSilentServerFailsWhenTimeIsUp() {
        const SilentSocket silent(dir_.filePath(QStringLiteral("silent.sock")));
        QVERIFY(silent.isListening());
        const bw::PrintService service{silent.path(), 631, 300ms};
        QCOMPARE(bw::PrintSetNamesVia(service, library_, QStringLiteral("/tmp/a.syx")),
                 bw::PrintResult::JobFailed);
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    PrintoutNoServerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "printout_no_server_test.moc"
