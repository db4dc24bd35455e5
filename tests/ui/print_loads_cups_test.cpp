// The window never loads libcups: Print Set Names prints on the private CUPS server through the
// print helper, and the window's process has no libcups mapped before or after. This executable
// links nothing of CUPS itself, so whatever of libcups were mapped, the program brought there.
#include <QApplication>
#include <QFile>
#include <QtTest>
#include <memory>

#include "support/ui/cups_spool.h"
#include "support/ui/gui_test_fixture.h"
#include "support/ui/window_driver.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/message_box.h"

using namespace bw;
using namespace bw::testing;

namespace {

// True when the process has a file named libcups.so.<something> mapped.
bool LibcupsIsMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        qWarning() << "cannot read /proc/self/maps";
        return false;
    }
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/libcups.so")) return true;
    }
    return false;
}

}  // namespace

class PrintLoadsCupsTest : public GuiTestFixture {
    Q_OBJECT

  private:
    CupsSpool spool_;
    std::unique_ptr<MainWindow> window_;

  private slots:
    void initTestCase() {
        spool_ = CupsSpool::FromEnvironment();
        QVERIFY2(spool_.isValid() && !qgetenv("CUPS_SERVER").isEmpty(),
                 "CUPS_SERVER and BANKWRIGHT_CUPS_SPOOL must name the private test server");
    }
    void init() {
        QVERIFY(enterWorkFolder({}, {}, QDir::tempPath() + "/bwl-XXXXXX"));
        window_ = std::make_unique<MainWindow>(TestServices());
    }
    void cleanup() {
        window_.reset();
        leaveWorkFolder();
    }

    void libcupsIsNeverLoaded() {
        QVERIFY2(!LibcupsIsMapped(), "libcups is mapped before the window exists");
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY2(!LibcupsIsMapped(), "the window started with libcups");

        const QStringList before = spool_.documents();
        MessageRecorder boxes;
        QVERIFY(ChooseFromMenu(*window_, "mnuFile", "mnuFilePrint"));
        for (const auto& box : boxes.boxes) qWarning() << box.title << box.text;
        QVERIFY(boxes.boxes.empty());
        QVERIFY2(!spool_.waitForOneNew(before).isEmpty(), "nothing printed");
        QVERIFY2(!LibcupsIsMapped(), "the window loaded libcups to print");
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrintLoadsCupsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "print_loads_cups_test.moc"
