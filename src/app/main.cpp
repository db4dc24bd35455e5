/*
 * Holds the window until the event loop ends, destroying it before the QApplication.
 */
#include <QApplication>

#include "app/startup.h"
#include "ui/main_window/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const auto window = bw::startProgram();
    return app.exec();
}
