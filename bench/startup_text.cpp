// A second baseline for startup_program: the empty main window with one line of text, so that the
// cost every window with text pays once (the font configuration and database) is told apart from
// the program's own.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "first_paint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Ready")));
    window.resize(552, 351 + window.menuBar()->sizeHint().height());
    window.show();
    new QuitAfterFirstPaint(window);
    return app.exec();
}
