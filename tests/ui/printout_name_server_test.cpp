// A print server given by name whose name server never answers: the lookup is part of the
// command's 5 s, and past them the command fails without waiting for the name server. glibc
// reads its name servers only from /etc/resolv.conf, so before anything else the test enters
// private namespaces (as `unshare -rm` does, and a network namespace for a port 53 of its own)
// where a bind-mounted resolv.conf names a local UDP socket that reads nothing. Where that is
// not possible the test is skipped with the reason. A generous watchdog ends the process if the
// command does not return.
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/patch_library.h"
#include "support/files/private_mounts.h"
#include "support/files/watchdog.h"
#include "ui/printing/default_printer_printout.h"

using namespace std::chrono_literals;

namespace {

std::string Failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool WriteFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// The name server: bound to 127.0.0.1:53 of the private network, it never reads a query.
int silentNameServer = -1;

// Enters the namespaces and binds the silent name server; empty, or why it cannot. Must run
// before the process has a second thread.
std::string EnterPrivateResolver() {
    char resolvConf[] = "/tmp/bw-resolv-XXXXXX";
    const int file = ::mkstemp(resolvConf);
    if (file < 0) return Failed("mkstemp");
    // Long waits, so that a lookup outside the deadline would be seen.
    const std::string text = "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n";
    const bool written =
        ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(file);
    if (!written) return Failed("write resolv.conf");

    std::string reason;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) == 0) {
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            reason = Failed("user namespace maps");
        }
    } else if (::geteuid() != 0 || ::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        reason = Failed("unshare");
    }
    if (reason.empty()) reason = bw::testing::MakeMountsPrivate();
    if (reason.empty() && ::mount(resolvConf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        reason = Failed("bind-mount /etc/resolv.conf");
    }
    ::unlink(resolvConf);
    if (!reason.empty()) return reason;

    // The new network namespace has a loopback interface, down.
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    if (control < 0 || ::ioctl(control, SIOCGIFFLAGS, &loopback) != 0) return Failed("lo flags");
    loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
    const bool up = ::ioctl(control, SIOCSIFFLAGS, &loopback) == 0;
    ::close(control);
    if (!up) return Failed("lo up");

    silentNameServer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (silentNameServer < 0 ||
        ::bind(silentNameServer, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
            0) {
        return Failed("bind 127.0.0.1:53");
    }
    return {};
}

std::string whyNotPrivate;

}  // namespace

class PrintoutNameServerTest : public QObject {
    Q_OBJECT

  private:
    bw::PatchLibrary library_;

  private slots:
    void aNameServerThatNeverAnswersEndsAtTheDeadline() {
        if (!whyNotPrivate.empty()) {
            QSKIP(qPrintable("no private name server: " + QString::fromStdString(whyNotPrivate)));
        }
        const bw::PrintService service{"printer.bankwright.test", 631, 5000ms};
        QElapsedTimer took;
        took.start();
        bw::PrintResult result = bw::PrintResult::Ok;
        {
            const bw::testing::Watchdog watchdog(20);
            result = bw::PrintSetNamesVia(service, library_, QStringLiteral("/tmp/a.syx"));
        }
        qInfo("returned after %lld ms", static_cast<long long>(took.elapsed()));
        char query[512];
        if (::recv(silentNameServer, query, sizeof(query), MSG_DONTWAIT) <= 0) {
            QSKIP("the name was not looked up through /etc/resolv.conf on this machine");
        }
        QCOMPARE(result, bw::PrintResult::JobFailed);
    }
};

int main(int argc, char** argv) {
    whyNotPrivate = EnterPrivateResolver();
    QGuiApplication app(argc, argv);
    PrintoutNameServerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "printout_name_server_test.moc"
