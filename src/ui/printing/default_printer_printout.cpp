/*
 * Runs the Print Set Names command from finding the server to the finished job. The service
 * settings lead to a destination, whose default media fixes the page layout. PrintSetNames() then
 * writes its lines to a PdfLinePrinter, and ending that document calls back into submitPdf() on
 * the same destination. The destination must therefore be created before the line printer and
 * outlive it.
 */
#include "ui/printing/default_printer_printout.h"

#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>
#include <string_view>

#include "core/set_names_printout.h"
#include "ui/printing/cups_library.h"
#include "ui/printing/pdf_line_printer.h"

namespace bw {

namespace {

constexpr std::chrono::seconds kCommandTimeLimit{5};
constexpr char kDocumentTitle[] = "D50 Patch Set Names";

// CUPS sizes are in hundredths of a millimetre.
qreal Millimetres(int hundredths) {
    // The divisor is floating point to keep the fraction: 635 becomes 6.35 mm, not 6.
    return hundredths / 100.0;
}

}  // namespace

PrintService SystemPrintService() {
    PrintService service;
    service.timeLimit = kCommandTimeLimit;
    if (const CupsLibrary* cups = CupsLibrary::Get(service.library)) {
        const char* server = cups->cupsServer();
        // A std::string must not be assigned a null pointer.
        service.server = server != nullptr ? server : "";
        service.port = cups->ippPort();
    }
    return service;
}

QPageLayout PageLayoutFor(const std::optional<CupsDefaultDestination::Media>& media) {
    if (!media) {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                           QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    }
    const QSizeF size(Millimetres(media->width), Millimetres(media->length));
    // QMarginsF takes left, top, right, bottom, while Media declares left, bottom, right, top, so
    // the fields are picked by name.
    const QMarginsF margins(Millimetres(media->left), Millimetres(media->top),
                            Millimetres(media->right), Millimetres(media->bottom));
    return QPageLayout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait, margins,
                       QPageLayout::Millimeter);
}

PrintResult PrintSetNamesVia(const PrintService& service, const PatchLibrary& library,
                             const QString& fileName) {
    // Taken once, so connecting, painting and sending share one limit instead of each getting its
    // own.
    const auto deadline = CupsDefaultDestination::Clock::now() + service.timeLimit;
    // Without libcups there is no printing service to print on.
    const CupsLibrary* cups = CupsLibrary::Get(service.library);
    if (cups == nullptr) return PrintResult::NoPrinter;
    CupsDefaultDestination destination(*cups, service.server, service.port, deadline);
    if (destination.status() != PrintResult::Ok) return destination.status();

    PdfLinePrinter lines(PageLayoutFor(destination.defaultMedia()),
                         QString::fromUtf8(kDocumentTitle), [&](const QByteArray& pdf) {
                             // The size is passed explicitly because PDF data may contain zero
                             // bytes.
                             const std::string_view bytes(pdf.constData(),
                                                          static_cast<std::size_t>(pdf.size()));
                             return destination.submitPdf(kDocumentTitle, bytes) == PrintResult::Ok;
                         });
    // Kept in a variable because the view below points into it and would dangle on a temporary.
    const QByteArray name = fileName.toUtf8();
    const bool printed = PrintSetNames(
        library, std::string_view(name.constData(), static_cast<std::size_t>(name.size())), lines);
    // A false here covers painting and sending alike, so from this point a failure is always
    // JobFailed, never NoPrinter.
    return printed ? PrintResult::Ok : PrintResult::JobFailed;
}

PrintResult PrintSetNamesOnDefaultPrinter(const PatchLibrary& library, const QString& fileName) {
    return PrintSetNamesVia(SystemPrintService(), library, fileName);
}

}  // namespace bw
