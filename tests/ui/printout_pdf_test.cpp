// The PDF the printout hands over, apart from any printing service: what it paints reads back as
// the printout's lines, on the page it was given.
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "core/patch_library.h"
#include "core/set_names_printout.h"
#include "support/core/library_access.h"
#include "support/core/printout_expectations.h"
#include "support/core/recording_view.h"
#include "support/ui/pdf_text.h"
#include "ui/printing/default_printer_printout.h"
#include "ui/printing/pdf_line_printer.h"

using Media = bw::PrintMedia;
Q_DECLARE_METATYPE(std::optional<Media>)

class PrintoutPdfTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;

    // A printer on `layout` whose hand-over keeps the PDF in `path` and counts the calls.
    struct Capture {
        QString path;
        int handOvers = 0;
        bool accept = true;
        bw::PdfLinePrinter::HandOver handOver() {
            return [this](const QByteArray& pdf) {
                ++handOvers;
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return false;
                return accept;
            };
        }
    };

    Capture capture(const QString& name) { return Capture{dir_.filePath(name)}; }

    static QPageLayout a4() { return bw::PageLayoutFor(std::nullopt); }

  private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void printoutReadsBackLineForLine() {
        bw::PatchLibrary library;
        RecordingView view;
        library.reset(view);
        std::vector<std::string> names = PlaceholderNames();
        names[0] = Padded("");  // twenty zero characters would print as spaces
        bw::testing::EditPatch(library, 0).Name.fill('\0');
        names[40] = Padded("Digital Native-Bel");
        bw::testing::EditPatch(library, 40).setName("Digital Native-Bel");

        Capture out = capture(QStringLiteral("set.pdf"));
        {
            bw::PdfLinePrinter lines(a4(), QStringLiteral("D50 Patch Set Names"), out.handOver());
            QVERIFY(bw::PrintSetNames(library, "/home/ann/Klänge.syx", lines));
        }
        QCOMPARE(out.handOvers, 1);

        QString error;
        const QStringList lines = PrintedLines(out.path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lines, AsReadBack(ExpectedPrintout("/home/ann/Klänge.syx", names)));
        QCOMPARE(PdfPageCount(out.path), 1);
    }

    // Lines run on to the next page only when a page is full, and none is lost at a break.
    void breaksPagesOnlyWhenFull() {
        Capture out = capture(QStringLiteral("long.pdf"));
        const int count = 250;
        {
            bw::PdfLinePrinter lines(a4(), QStringLiteral("long"), out.handOver());
            for (int n = 0; n < count; ++n) {
                lines.print("line ");
                lines.print(std::to_string(n));
                lines.endLine();
            }
            QVERIFY(lines.endDocument());
        }
        const int pages = PdfPageCount(out.path);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

        QString error;
        QStringList all;
        int perPage = 0;
        for (int page = 1; page <= pages; ++page) {
            const QString text = RunPoppler(
                QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                 QStringLiteral("-l"), QString::number(page), out.path, QStringLiteral("-")},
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
        Capture out = capture(QStringLiteral("open.pdf"));
        {
            bw::PdfLinePrinter lines(a4(), QStringLiteral("open"), out.handOver());
            lines.print("first");
            lines.endLine();
            lines.print("unended");
            QVERIFY(lines.endDocument());
        }
        QString error;
        QCOMPARE(PrintedLines(out.path, &error), QStringList({"first", "unended"}));
    }

    // What the hand-over answers is what the printout answers: a refused job is a failure.
    void aRefusedHandOverFailsThePrintout() {
        bw::PatchLibrary library;
        RecordingView view;
        library.reset(view);
        Capture out = capture(QStringLiteral("refused.pdf"));
        out.accept = false;
        bw::PdfLinePrinter lines(a4(), QStringLiteral("refused"), out.handOver());
        QVERIFY(!bw::PrintSetNames(library, "", lines));
        QCOMPARE(out.handOvers, 1);
    }

    // The page is the destination's default media with its margins, whatever its size; without
    // one it is A4 with 10 mm margins.
    void pageFollowsTheMedia_data() {
        QTest::addColumn<std::optional<Media>>("media");
        QTest::addColumn<double>("width");  // points
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        // CUPS gives A5 as 148.17 x 209.90 mm; it is still A5.
        QTest::newRow("A5, quarter and half inch margins")
            << std::optional<Media>(Media{14817, 20990, 635, 1270, 635, 1270}) << 419.53 << 595.28
            << 18.0 << 36.0;
        QTest::newRow("US letter, borderless")
            << std::optional<Media>(Media{21590, 27940, 0, 0, 0, 0}) << 612.0 << 792.0 << 0.0
            << 0.0;
        QTest::newRow("a custom 100 x 150 mm card, unequal margins")
            << std::optional<Media>(Media{10000, 15000, 500, 300, 200, 1000}) << 283.46 << 425.2
            << 14.17 << 28.35;
        QTest::newRow("no media named")
            << std::optional<Media>() << 595.28 << 841.89 << 28.35 << 28.35;
    }

    void pageFollowsTheMedia() {
        QFETCH(std::optional<Media>, media);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, left);
        QFETCH(double, top);
        Capture out = capture(QStringLiteral("media.pdf"));
        {
            bw::PdfLinePrinter lines(bw::PageLayoutFor(media), QStringLiteral("media"),
                                     out.handOver());
            lines.print("Heading");
            QVERIFY(lines.endDocument());
        }
        QString error;
        const PdfPageGeometry page = FirstPageGeometry(out.path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(qAbs(page.width - width) < 0.5, qPrintable(QString::number(page.width)));
        QVERIFY2(qAbs(page.height - height) < 0.5, qPrintable(QString::number(page.height)));
        // The first glyph's box starts at the margin, give or take its side bearing and the
        // rounding to device pixels; the top of the line at most a few points below the top
        // margin.
        QVERIFY2(page.textLeft > left - 1 && page.textLeft < left + 2,
                 qPrintable(QString::number(page.textLeft)));
        QVERIFY2(page.textTop > top - 1 && page.textTop < top + 6,
                 qPrintable(QString::number(page.textTop)));
    }

    void failureTexts() {
        QCOMPARE(bw::PrintFailureText(bw::PrintResult::Ok), QString());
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
