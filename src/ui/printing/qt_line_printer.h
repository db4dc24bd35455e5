#pragma once

#include <QPainter>
#include <QString>
#include <string_view>

#include "core/patch_library.h"
#include "core/set_names_printout.h"

class QPrinter;

namespace bw {

enum class PrintResult {
    Printed,    // handed to the printer as one job
    NoPrinter,  // the system has no default printer
    JobFailed,  // the job could not be started, paged or ended
};

inline constexpr char kNoPrinterText[] = "No printer available! Set names not printed.";
inline constexpr char kPrintFailedText[] = "Error printing set names! Set names not printed.";

// The message box text for a failed result; empty for Printed.
QString PrintFailureText(PrintResult result);

// A LinePrinter that paints on a QPrinter: lines one below the other from the top of the
// printable area, each at its left edge, a new page only when the next line does not fit.
// The printer's page and margins apply; the font is the system's fixed-pitch font.
class QtLinePrinter : public LinePrinter {
  public:
    // `printer` must outlive this and be set up (destination, format) before begin().
    explicit QtLinePrinter(QPrinter& printer);

    // Starts the job; false when the printer cannot be painted on.
    bool begin();

    void print(std::string_view text) override;
    void endLine() override;
    // Paints a pending line, then ends the job; false when any step of the job failed.
    bool endDocument() override;

  private:
    void paintLine();

    QPrinter& printer_;
    QPainter painter_;
    QString line_;
    qreal top_ = 0;  // top of the next line, in device pixels
    bool failed_ = false;
};

// Runs the printout as one job on `printer`, already set up.
PrintResult PrintSetNamesOn(QPrinter& printer, const PatchLibrary& library,
                            const QString& fileName);

// The Print Set Names command: the printout as one job on the system's default printer, in its
// native format with its default page. Shows nothing; the caller reports a failure with
// PrintFailureText().
PrintResult PrintSetNamesOnDefaultPrinter(const PatchLibrary& library, const QString& fileName);

}  // namespace bw
