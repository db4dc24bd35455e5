#include <QApplication>
#include <QIcon>

#include "ui/main_window/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bankwright"));
    QApplication::setDesktopFileName(QStringLiteral("bankwright"));
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/bankwright-%1.png").arg(size), QSize(size, size));
    }
    QApplication::setWindowIcon(icon);

    bw::MainWindow window;
    window.show();
    return app.exec();
}
