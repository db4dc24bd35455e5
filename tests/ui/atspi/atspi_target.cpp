// The program's window for a screen reader's test: started as the program starts, then told on
// its standard input what a user would do, one command a line, answering "ok" when it is done:
//   dialogs        shows the load and the save dialog beside the window, with two drives: the
//                  root and the current directory ("Work"), which they show
//   drive          picks the first drive, the root, in the load dialog's Drive1 by the keyboard
//   select B S     clicks entry S of List1(B)
//   entry B S NAME shows NAME, filled with spaces to a patch name's 18 characters, as entry S of
//                  List1(B), as a load writes it
//   progress K     shows the progress bar at K of the 64 patches
//   activate       makes the main window the active one, as a click on its frame does
//   key K          types K (Tab, Backtab, Up, Down, Home, End, Return, Escape) into the focused
//                  control
//   command ITEM   chooses the menu item ITEM (mnuFileSaveSet, ...) once the answer is given, as
//                  a user does: its dialog stays open for the keys that follow
//   quit
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <memory>

#include "app/startup.h"
#include "core/patch.h"
#include "support/ui/window_driver.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/drive_list.h"
#include "ui/dialogs/file_system.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/main_window/main_window.h"

namespace {

// The root and the current directory ("Work").
class TwoDrives : public bw::VolumeSource {
  public:
    QList<bw::Volume> volumes() const override {
        return {{QStringLiteral("/"), QString()}, {QDir::currentPath(), QStringLiteral("Work")}};
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const TwoDrives twoDrives;
    const std::unique_ptr<bw::MainWindow> window = bw::startProgram();
    std::unique_ptr<bw::LoadFileDialog> load;
    std::unique_ptr<bw::SaveFileDialog> save;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            QApplication::quit();
            return;
        }
        const QStringList words =
            QString::fromLatin1(buffer).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0).trimmed();
        if (command == QLatin1String("dialogs")) {
            load = std::make_unique<bw::LoadFileDialog>(twoDrives, window.get());
            load->setWindowTitle(bw::texts::kLoadPatchItem);
            load->show();
            save = std::make_unique<bw::SaveFileDialog>(twoDrives, window.get());
            save->setWindowTitle(bw::texts::kSavePatchItem);
            save->show();
        } else if (command == QLatin1String("drive") && load) {
            auto* drives = load->findChild<bw::DriveList*>(QStringLiteral("Drive1"));
            drives->setFocus();
            QTest::keyClick(drives, Qt::Key_Home);
        } else if (command == QLatin1String("select") && words.size() == 3) {
            bw::testing::ClickEntry(*window, words[1].toInt(), words[2].trimmed().toInt());
        } else if (command == QLatin1String("entry") && words.size() >= 4) {
            const QString name = words.mid(3).join(QLatin1Char(' ')).trimmed();
            window->setEntry(words[1].toInt(), words[2].toInt(),
                             name.leftJustified(bw::kNameCodes).toLatin1().toStdString());
        } else if (command == QLatin1String("progress") && words.size() == 2) {
            window->showProgress();
            window->setProgress(words[1].trimmed().toInt());
        } else if (command == QLatin1String("activate")) {
            window->activateWindow();
            (void)QTest::qWaitForWindowActive(window.get());
        } else if (command == QLatin1String("key") && words.size() == 2) {
            static const QMap<QString, Qt::Key> keys = {
                {"Tab", Qt::Key_Tab},       {"Backtab", Qt::Key_Backtab}, {"Up", Qt::Key_Up},
                {"Down", Qt::Key_Down},     {"Home", Qt::Key_Home},       {"End", Qt::Key_End},
                {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}};
            QWidget* focused = QApplication::focusWidget();
            const Qt::Key key = keys.value(words[1].trimmed(), Qt::Key_unknown);
            if (focused && key != Qt::Key_unknown) QTest::keyClick(focused, key);
        } else if (command == QLatin1String("command") && words.size() == 2) {
            QAction* item = bw::testing::ActionOf(*window, qPrintable(words[1].trimmed()));
            // After this answer: the command's dialog runs its own modal loop.
            if (item) QTimer::singleShot(0, item, &QAction::trigger);
        } else if (command == QLatin1String("quit")) {
            QApplication::quit();
        }
        std::printf("ok\n");
        std::fflush(stdout);
    });
    std::printf("started\n");
    std::fflush(stdout);
    return QApplication::exec();
}
