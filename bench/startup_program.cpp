// The program's own start-up, ended once its main window's first frame is painted.
#include <QApplication>

#include "app/startup.h"
#include "first_paint.h"
#include "ui/main_window/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const auto window = bw::startProgram();
    new QuitAfterFirstPaint(*window);
    return app.exec();
}
