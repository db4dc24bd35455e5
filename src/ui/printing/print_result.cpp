#include "ui/printing/print_result.h"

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

}  // namespace bw
