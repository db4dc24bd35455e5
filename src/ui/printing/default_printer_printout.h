#pragma once

#include <QPageLayout>
#include <QString>
#include <chrono>
#include <optional>
#include <string>

#include "core/patch_library.h"
#include "ui/printing/cups_default_destination.h"
#include "ui/printing/print_result.h"

namespace bw {

// A CUPS server to print on, the time the whole command may take there and the libcups to
// reach it through.
struct PrintService {
    std::string server;  // host name, or a local socket path beginning with '/'
    int port = 0;
    std::chrono::milliseconds timeLimit{0};
    std::string library = "libcups.so.2";  // as dlopen finds it; loaded at the first print
};

// The system's printing service as libcups names it, with the command's limit of 5 s; no
// server when libcups cannot be loaded.
PrintService SystemPrintService();

// The page of `media`, margins included; ISO A4 with margins of 10 mm when there is none.
QPageLayout PageLayoutFor(const std::optional<CupsDefaultDestination::Media>& media);

// The printout as one PDF job on the default destination of `service`, on that destination's
// default media, all within service.timeLimit; past it the result is JobFailed. NoPrinter when
// service.library cannot be loaded or lacks a function it needs. Shows nothing.
PrintResult PrintSetNamesVia(const PrintService& service, const PatchLibrary& library,
                             const QString& fileName);

// The Print Set Names command: the printout on the system's default destination. Shows nothing;
// the caller reports a failure with PrintFailureText().
PrintResult PrintSetNamesOnDefaultPrinter(const PatchLibrary& library, const QString& fileName);

}  // namespace bw
