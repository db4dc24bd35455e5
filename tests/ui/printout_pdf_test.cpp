// The QPrinter layer on Qt's own PDF output: what it paints reads back as the printout's lines.
#include <QGuiApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include "core/patch_library.h"
#include "pdf_text.h"
#include "support/core/printout_expectations.h"
#include "support/core/recording_view.h"
#include "ui/printing/qt_line_printer.h"

class PrintoutPdfTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;

    QString pdfPath(const QString& name) const { return dir_.filePath(name); }

    static void toPdf(QPrinter& printer, const QString& path) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    }

  private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void printoutReadsBackLineForLine() {
        bw::PatchLibrary library;
        RecordingView view;
        library.reset(view);
        std::vector<std::string> names = PlaceholderNames();
        names[0] = Padded("");  // twenty zero characters would print as spaces
        library.editPatch(0).Name.fill('\0');
        names[40] = Padded("Digital Native-Bel");
        library.editPatch(40).setName("Digital Native-Bel");

        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, pdfPath(QStringLiteral("set.pdf")));
        QCOMPARE(bw::PrintSetNamesOn(printer, library, QStringLiteral("/home/ann/Klänge.syx")),
                 bw::PrintResult::Printed);

        QString error;
        const QStringList lines = PrintedLines(pdfPath(QStringLiteral("set.pdf")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lines, AsReadBack(ExpectedPrintout("/home/ann/Klänge.syx", names)));
        QCOMPARE(PdfPageCount(pdfPath(QStringLiteral("set.pdf"))), 1);
    }

    // Lines run on to the next page only when a page is full, and none is lost at a break.
    void breaksPagesOnlyWhenFull() {
        const QString path = pdfPath(QStringLiteral("long.pdf"));
        const int count = 250;
        {
            QPrinter printer(QPrinter::HighResolution);
            toPdf(printer, path);
            bw::QtLinePrinter lines(printer);
            QVERIFY(lines.begin());
            for (int n = 0; n < count; ++n) {
                lines.print("line ");
                lines.print(std::to_string(n));
                lines.endLine();
            }
            QVERIFY(lines.endDocument());
        }
        const int pages = PdfPageCount(path);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

        QString error;
        QStringList all;
        int perPage = 0;
        for (int page = 1; page <= pages; ++page) {
            const QString text =
                RunPoppler(QStringLiteral("pdftotext"),
                           {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                            QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")},
                           &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QStringList onPage;
            for (const QString& line : text.split(u'\n')) {
                if (!line.trimmed().remove(u'\f').isEmpty()) onPage.push_back(line.trimmed());
            }
            if (page == 1) perPage = onPage.size();
            if (page < pages) {
                QCOMPARE(onPage.size(), perPage);  // every page but the last is full
            } else {
                QVERIFY(onPage.size() <= perPage);
            }
            all += onPage;
        }
        QVERIFY2(perPage > 34, "the set-name printout would not fit one page");
        QCOMPARE(all.size(), count);
        for (int n = 0; n < count; ++n) QCOMPARE(all[n], QStringLiteral("line %1").arg(n));
    }

    void textLeftOnALineIsPrintedAtTheEnd() {
        const QString path = pdfPath(QStringLiteral("open.pdf"));
        {
            QPrinter printer(QPrinter::HighResolution);
            toPdf(printer, path);
            bw::QtLinePrinter lines(printer);
            QVERIFY(lines.begin());
            lines.print("first");
            lines.endLine();
            lines.print("unended");
            QVERIFY(lines.endDocument());
        }
        QString error;
        QCOMPARE(PrintedLines(path, &error), QStringList({"first", "unended"}));
    }

    void aJobThatCannotStartIsAFailedJob() {
        bw::PatchLibrary library;
        RecordingView view;
        library.reset(view);
        QPrinter printer(QPrinter::HighResolution);
        toPdf(printer, QStringLiteral("/nonexistent-bankwright-dir/set.pdf"));
        QCOMPARE(bw::PrintSetNamesOn(printer, library, QString()), bw::PrintResult::JobFailed);
    }

    void failureTexts() {
        QCOMPARE(bw::PrintFailureText(bw::PrintResult::Printed), QString());
        QCOMPARE(bw::PrintFailureText(bw::PrintResult::NoPrinter),
                 QStringLiteral("No printer available! Set names not printed."));
        QCOMPARE(bw::PrintFailureText(bw::PrintResult::JobFailed),
                 QStringLiteral("Error printing set names! Set names not printed."));
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    PrintoutPdfTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "printout_pdf_test.moc"
