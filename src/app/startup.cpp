#include "app/startup.h"

#include <QApplication>
#include <QFontInfo>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>

#include "app/deferred_icon_engine.h"
#include "ui/common/screen_units.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/file_system.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/message_box.h"

// The icons are compiled into this library; a static library's resources are registered only when
// asked for, and only from the global namespace.
static void registerIcons() {
    Q_INIT_RESOURCE(bankwright);
}

namespace bw {

namespace {

// The twips factor for the desktop font, held down so that the windows still fit the primary
// screen: a large font on a small or scaled screen would otherwise push the status line off it.
double TwipsPerPixelForDesktop(double points) {
    const double twips = TwipsPerPixelForFont(points);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (twips >= kDefaultTwipsPerPixel || !screen) return twips;
    // The menu bar's height comes from the desktop font alone, not from the layout's scale.
    QMenuBar probe;
    probe.addMenu(texts::kFileMenu);
    return TwipsPerPixelToFit(twips, screen->availableGeometry().size(), probe.sizeHint().height());
}

}  // namespace

const CommandServices& ProgramServices() {
    // None of them holds any state, so one of each serves every window for the program's life.
    static ModalDialogRunner dialogs;
    static const MountTableVolumes volumes;
    static MessageBox messages;
    static const CommandServices services{dialogs, volumes, messages};
    return services;
}

std::unique_ptr<MainWindow> startProgram() {
    registerIcons();
    QApplication::setApplicationName(QStringLiteral("Bankwright"));
    QApplication::setDesktopFileName(QStringLiteral("bankwright"));
    // QIcon decodes every file it is given at once; the platform asks for the pictures only if it
    // shows them. Kept for the start-up goal (bench/startup.sh): decoding them at once made the
    // start about 11 % slower.
    QList<DeferredIconEngine::File> files;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        files.append({QStringLiteral(":/icons/bankwright-%1.png").arg(size), QSize(size, size)});
    }
    QApplication::setWindowIcon(QIcon(new DeferredIconEngine(std::move(files))));

    // A desktop font larger than 9 points scales the whole layout with it, as far as the screen
    // holds it. A font given in pixels has no point size of its own; the one it is shown at
    // stands in.
    const QFont desktop = QApplication::font();
    const double points =
        desktop.pointSizeF() > 0 ? desktop.pointSizeF() : QFontInfo(desktop).pointSizeF();
    SetTwipsPerPixel(TwipsPerPixelForDesktop(points));

    auto window = std::make_unique<MainWindow>(ProgramServices());
    window->show();
    return window;
}

}  // namespace bw
