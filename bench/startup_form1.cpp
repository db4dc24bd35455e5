// Starts the program's main window and quits once the event loop has nothing left to do.
#include <QApplication>
#include <QTimer>

#include "ui/form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    bw::Form1 window;
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
