// Starts the program's main window and quits once the event loop has nothing left to do.
#include <QApplication>
#include <QTimer>

#include "ui/main_window/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    bw::MainWindow window;
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
