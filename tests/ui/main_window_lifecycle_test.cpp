// Exit and closing the main window end the application's event loop, also with hidden dialogs.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "support/ui/test_services.h"
#include "ui/main_window/main_window.h"

class MainWindowLifecycleTest : public QObject {
    Q_OBJECT

  private:
    // Runs the application's event loop with `act` as its first event; a stuck loop ends after
    // a generous watchdog with code 99.
    static int runLoop(const std::function<void()>& act) {
        QTimer::singleShot(0, act);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(20000);
        return QApplication::exec();
    }

  private slots:
    void endsEventLoop_data() {
        QTest::addColumn<bool>("byExit");
        QTest::addColumn<int>("dialogs");  // 0 none, 1 owned by the window, 2 without owner
        for (bool byExit : {true, false}) {
            for (int dialogs : {0, 1, 2}) {
                QTest::addRow("%s, dialogs %d", byExit ? "Exit" : "close", dialogs)
                    << byExit << dialogs;
            }
        }
    }
    void endsEventLoop() {
        QFETCH(bool, byExit);
        QFETCH(int, dialogs);
        bw::MainWindow window(bw::testing::TestServices());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::unique_ptr<QDialog> loose;
        QDialog* owned = nullptr;
        if (dialogs == 1) owned = new QDialog(&window);
        if (dialogs == 2) loose = std::make_unique<QDialog>();
        QDialog* dialog = owned ? owned : loose.get();
        if (dialog) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            dialog->hide();
        }
        const int rc = runLoop([&] {
            if (byExit) {
                window.findChild<QAction*>(QStringLiteral("mnuFileExit"))->trigger();
            } else {
                window.close();
            }
        });
        QCOMPARE(rc, 0);
    }
};

QTEST_MAIN(MainWindowLifecycleTest)
#include "main_window_lifecycle_test.moc"
