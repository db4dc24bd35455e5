// With no CUPS server to ask there is no default printer, and the printout says so.
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QtTest>

#include "core/patch_library.h"
#include "ui/printing/qt_line_printer.h"

class PrintoutNoPrinterTest : public QObject {
    Q_OBJECT

  private slots:
    void missingDefaultPrinterIsReported() {
        QVERIFY2(QPrinterInfo::defaultPrinter().isNull(),
                 "CUPS_SERVER should name a server that does not exist");
        bw::PatchLibrary library;
        QCOMPARE(bw::PrintSetNamesOnDefaultPrinter(library, QStringLiteral("/tmp/a.syx")),
                 bw::PrintResult::NoPrinter);
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    PrintoutNoPrinterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "printout_no_printer_test.moc"
