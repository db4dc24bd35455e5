#include "ui/printing/qt_line_printer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPrinter>
#include <QPrinterInfo>

namespace bw {

QString PrintFailureText(PrintResult result) {
    switch (result) {
        case PrintResult::Printed:
            return {};
        case PrintResult::NoPrinter:
            return QString::fromUtf8(kNoPrinterText);
        case PrintResult::JobFailed:
            return QString::fromUtf8(kPrintFailedText);
    }
    return QString::fromUtf8(kPrintFailedText);
}

QtLinePrinter::QtLinePrinter(QPrinter& printer) : printer_(printer) {}

bool QtLinePrinter::begin() {
    if (!painter_.begin(&printer_)) {
        failed_ = true;
        return false;
    }
    // A fixed-pitch font keeps the columns of names aligned. Qt embeds it in the document with
    // its character map, so the printed text stays text.
    painter_.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    top_ = 0;
    return true;
}

void QtLinePrinter::print(std::string_view text) {
    line_ += QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void QtLinePrinter::endLine() {
    paintLine();
    line_.clear();
}

void QtLinePrinter::paintLine() {
    if (failed_ || !painter_.isActive()) {
        failed_ = true;
        return;
    }
    const QFontMetricsF metrics(painter_.font(), painter_.device());
    const qreal height = metrics.lineSpacing();
    if (top_ > 0 && top_ + height > printer_.height()) {
        if (!printer_.newPage()) {
            failed_ = true;
            return;
        }
        top_ = 0;
    }
    if (!line_.isEmpty()) painter_.drawText(QPointF(0, top_ + metrics.ascent()), line_);
    top_ += height;
}

bool QtLinePrinter::endDocument() {
    if (!line_.isEmpty()) endLine();
    if (!painter_.isActive()) return false;
    // Qt's print engines cannot withdraw a begun job, so what was painted is handed over even
    // after a page failed to start; the job still counts as failed.
    const bool ended = painter_.end();
    return ended && !failed_;
}

PrintResult PrintSetNamesOn(QPrinter& printer, const PatchLibrary& library,
                            const QString& fileName) {
    QtLinePrinter lines(printer);
    if (!lines.begin()) return PrintResult::JobFailed;
    const QByteArray name = fileName.toUtf8();
    const bool printed =
        PrintSetNames(library, std::string_view(name.constData(), name.size()), lines);
    return printed ? PrintResult::Printed : PrintResult::JobFailed;
}

PrintResult PrintSetNamesOnDefaultPrinter(const PatchLibrary& library, const QString& fileName) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return PrintResult::NoPrinter;
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid()) return PrintResult::NoPrinter;
    printer.setDocName(QStringLiteral("D50 Patch Set Names"));
    return PrintSetNamesOn(printer, library, fileName);
}

}  // namespace bw
