#pragma once

#include <QPageLayout>
#include <QString>
#include <chrono>
#include <optional>
#include <string>

#include "core/patch_library.h"
#include "ui/printing/print_result.h"

namespace bw {

// A CUPS server to print on, the time the whole command may take there, the libcups to reach it
// through and the helper program that does.
struct PrintService {
    std::string server;  // host name, or a local socket path beginning with '/'; empty: the
                         // system's, as the helper's libcups names it
    int port = 0;        // 0: the system's
    std::chrono::milliseconds timeLimit{0};
    std::string library = "libcups.so.2";  // as dlopen finds it in the helper
    std::string helper{};  // empty: the one installed with the program, beside its executable
};

// The system's printing service, with the command's limit of 5 s.
PrintService SystemPrintService();

// The page of `media`, margins included; ISO A4 with margins of 10 mm when there is none.
QPageLayout PageLayoutFor(const std::optional<PrintMedia>& media);

// The printout as one PDF job on the default destination of `service`, on that destination's
// default media, all within service.timeLimit; past it the result is JobFailed. Every call into
// libcups is made by the helper, which is ended at the limit. NoPrinter when the helper cannot be
// started or service.library cannot be loaded or lacks a function it needs. Shows nothing.
PrintResult PrintSetNamesVia(const PrintService& service, const PatchLibrary& library,
                             const QString& fileName);

// The Print Set Names command: the printout on the system's default destination. Shows nothing;
// the caller reports a failure with PrintFailureText().
PrintResult PrintSetNamesOnDefaultPrinter(const PatchLibrary& library, const QString& fileName);

}  // namespace bw
