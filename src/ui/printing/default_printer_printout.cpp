/*
 * Prints the set names of a patch library on the default printer: it opens the destination, lays
 * the page out for the media reported there, has the names written as lines into a PDF and submits
 * that. The destination's status is tested before any line is printed, and the line printer passes
 * its PDF to a callback that sends it.
 */
#include "ui/printing/default_printer_printout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>
#include <string_view>

#include "core/set_names_printout.h"
#include "print/remote_print.h"
#include "ui/printing/pdf_line_printer.h"

namespace bw {

namespace {

constexpr std::chrono::seconds kCommandTimeLimit{5};
constexpr char kDocumentTitle[] = "D50 Patch Set Names";

// CUPS sizes are in hundredths of a millimetre.
qreal Millimetres(int hundredths) {
    return hundredths / 100.0;
}

// The helper where the package installs it, relative to this program's executable.
std::string InstalledHelper() {
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                         QStringLiteral(BANKWRIGHT_HELPER_FROM_BIN));
    return QFile::encodeName(path).toStdString();
}

}  // namespace

PrintService SystemPrintService() {
    PrintService service;
    service.timeLimit = kCommandTimeLimit;
    return service;
}

QPageLayout PageLayoutFor(const std::optional<PrintMedia>& media) {
    if (!media) {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                           QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    }
    // A4 paper arrives as 21000 by 29700 and becomes 210 by 297 mm.
    const QSizeF size(Millimetres(media->width), Millimetres(media->length));
    // QMarginsF takes left, top, right, bottom in that order; swapping two would shift the
    // printable area.
    const QMarginsF margins(Millimetres(media->left), Millimetres(media->top),
                            Millimetres(media->right), Millimetres(media->bottom));
    return QPageLayout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait, margins,
                       QPageLayout::Millimeter);
}

PrintResult PrintSetNamesVia(const PrintService& service, const PatchLibrary& library,
                             const QString& fileName) {
    // Taken once, before connecting, so that opening the destination, asking for its media and
    // sending share one limit instead of getting five seconds each.
    const auto deadline = RemotePrint::Clock::now() + service.timeLimit;
    const PrintTarget target{service.helper.empty() ? InstalledHelper() : service.helper,
                             service.library, service.server, service.port, kDocumentTitle};
    RemotePrint destination(target, deadline);
    // Returned unchanged, so the caller can tell a missing printer from a failed job.
    if (destination.status() != PrintResult::Ok) return destination.status();

    // Declared after `destination`, which the callback holds by reference, and so destroyed before
    // it.
    PdfLinePrinter lines(PageLayoutFor(destination.defaultMedia()),
                         QString::fromUtf8(kDocumentTitle), [&](const QByteArray& pdf) {
                             const std::string_view bytes(pdf.constData(),
                                                          static_cast<std::size_t>(pdf.size()));
                             return destination.submitPdf(bytes) == PrintResult::Ok;
                         });
    // The view passed below points into this array, which must live until PrintSetNames() returns.
    const QByteArray name = fileName.toUtf8();
    const bool printed = PrintSetNames(
        library, std::string_view(name.constData(), static_cast<std::size_t>(name.size())), lines);
    return printed ? PrintResult::Ok : PrintResult::JobFailed;
}

PrintResult PrintSetNamesOnDefaultPrinter(const PatchLibrary& library, const QString& fileName) {
    return PrintSetNamesVia(SystemPrintService(), library, fileName);
}

}  // namespace bw
