// The yardstick for startup_program: an empty main window of the same size with a menu bar, ended
// at the same point, once its first frame is painted.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include "first_paint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(552, 351 + window.menuBar()->sizeHint().height());
    window.show();
    new QuitAfterFirstPaint(window);
    return app.exec();
}
