// The printout on the system's default printer: the private CUPS server's PDF queue. Each job's
// document is read back from the server's spool (d<job id>-001, Qt's own PDF).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QtTest>

#include "core/patch_library.h"
#include "cups_spool.h"
#include "pdf_text.h"
#include "support/core/printout_expectations.h"
#include "support/core/recording_view.h"
#include "ui/printing/qt_line_printer.h"

class PrintoutCupsTest : public QObject {
    Q_OBJECT

  private:
    CupsSpool spool_;

    // Prints and returns the path of the one document the job left in the spool.
    QString printAndFindJob(const bw::PatchLibrary& library, const QString& fileName) {
        const QStringList before = spool_.documents();
        const bw::PrintResult result = bw::PrintSetNamesOnDefaultPrinter(library, fileName);
        if (result != bw::PrintResult::Printed) {
            qWarning() << "print result" << static_cast<int>(result)
                       << bw::PrintFailureText(result);
            return {};
        }
        return spool_.waitForOneNew(before);
    }

  private slots:
    void initTestCase() {
        const QByteArray server = qgetenv("CUPS_SERVER");
        const QByteArray spool = qgetenv("BANKWRIGHT_CUPS_SPOOL");
        QVERIFY2(!server.isEmpty() && !spool.isEmpty(),
                 "CUPS_SERVER and BANKWRIGHT_CUPS_SPOOL must name the private test server");
        spool_ = CupsSpool::FromEnvironment();
        QVERIFY2(spool_.isValid(), spool.constData());
        // No server means no test: a missing printer here is a failure, never a skip.
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        QVERIFY2(!printer.isNull(),
                 qPrintable(QStringLiteral("no default printer at CUPS server %1")
                                .arg(QString::fromLocal8Bit(server))));
        QCOMPARE(printer.printerName(), QStringLiteral("PDF"));
    }

    void printsTheSetAsItStands_data() {
        QTest::addColumn<bool>("loadSet");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("right after start") << false << QString();
        QTest::newRow("after a set load")
            << true << QStringLiteral("/home/ann/sets/Mixed Bank.syx");
    }

    void printsTheSetAsItStands() {
        QFETCH(bool, loadSet);
        QFETCH(QString, fileName);

        bw::PatchLibrary library;
        RecordingView view;
        library.reset(view);
        std::vector<std::string> names = PlaceholderNames();
        if (loadSet) {
            std::vector<std::string> decoded(64);
            for (int p = 0; p < 64; ++p) decoded[p] = "Tone " + std::to_string(p);
            decoded[0] = "Fantasia Strings 1";
            decoded[31] = "";
            decoded[63] = "Digital Native-Bel";
            library.storeSet(view, StreamNamed(decoded));
            for (int p = 0; p < 64; ++p) names[p] = Padded(decoded[p]);
        }

        const QString document = printAndFindJob(library, fileName);
        QVERIFY2(!document.isEmpty(), "no job document in the spool");
        QFile file(document);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(document));
        QVERIFY2(file.read(5) == "%PDF-", "the spooled document is not the PDF as submitted");
        file.close();

        QString error;
        const QStringList lines = PrintedLines(document, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lines, AsReadBack(ExpectedPrintout(fileName.toStdString(), names)));
        QCOMPARE(PdfPageCount(document), 1);
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    PrintoutCupsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "printout_cups_test.moc"
