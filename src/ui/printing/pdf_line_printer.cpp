#include "ui/printing/pdf_line_printer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <utility>

namespace bw {

PdfLinePrinter::PdfLinePrinter(const QPageLayout& layout, const QString& title, HandOver handOver)
    : buffer_(&pdf_), writer_(&buffer_), handOver_(std::move(handOver)) {
    writer_.setTitle(title);
    writer_.setCreator(QStringLiteral("Bankwright"));
    if (!buffer_.open(QIODevice::WriteOnly) || !writer_.setPageLayout(layout) ||
        !painter_.begin(&writer_)) {
        failed_ = true;
        return;
    }
    // A fixed-pitch font keeps the columns of names aligned. Qt embeds it in the document with
    // its character map, so the printed text stays text.
    painter_.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void PdfLinePrinter::print(std::string_view text) {
    line_ += QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void PdfLinePrinter::endLine() {
    paintLine();
    line_.clear();
}

void PdfLinePrinter::paintLine() {
    if (failed_ || !painter_.isActive()) {
        failed_ = true;
        return;
    }
    const QFontMetricsF metrics(painter_.font(), painter_.device());
    const qreal height = metrics.lineSpacing();
    if (top_ > 0 && top_ + height > writer_.height()) {
        if (!writer_.newPage()) {
            failed_ = true;
            return;
        }
        top_ = 0;
    }
    if (!line_.isEmpty()) painter_.drawText(QPointF(0, top_ + metrics.ascent()), line_);
    top_ += height;
}

bool PdfLinePrinter::endDocument() {
    if (!line_.isEmpty()) endLine();
    if (!painter_.isActive()) return false;
    const bool ended = painter_.end();
    buffer_.close();
    // A document that lost a page is never handed over: nothing is better than a partial list.
    if (!ended || failed_ || pdf_.isEmpty()) return false;
    return !handOver_ || handOver_(pdf_);
}

}  // namespace bw
