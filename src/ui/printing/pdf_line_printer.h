#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <functional>
#include <string_view>

#include "core/line_printer.h"

namespace bw {

// A LinePrinter that paints into a PDF held in memory: lines one below the other from the top of
// the printable area of `layout`, each at its left edge, a new page only when the next line does
// not fit, in the system's fixed-pitch font. Ending the document hands the finished PDF to
// `handOver` once; endDocument() is false when painting failed (nothing is handed over) or when
// `handOver` returns false.
class PdfLinePrinter : public LinePrinter {
  public:
    using HandOver = std::function<bool(const QByteArray& pdf)>;

    PdfLinePrinter(const QPageLayout& layout, const QString& title, HandOver handOver);

    void print(std::string_view text) override;
    void endLine() override;
    bool endDocument() override;

  private:
    void paintLine();

    QByteArray pdf_;
    QBuffer buffer_;
    QPdfWriter writer_;
    QPainter painter_;
    HandOver handOver_;
    QString line_;
    qreal top_ = 0;  // top of the next line, in device pixels
    bool failed_ = false;
};

}  // namespace bw
