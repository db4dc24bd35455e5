/*
 * Maps a print outcome to its message text.
 */
#include "ui/printing/print_result.h"

#include "ui/common/user_texts.h"

namespace bw {

QString PrintFailureText(PrintResult result) {
    switch (result) {
        case PrintResult::Ok:
            return {};
        case PrintResult::NoPrinter:
            return texts::kNoPrinterMessage;
        case PrintResult::JobFailed:
            return texts::kPrintErrorMessage;
    }
    // Reached only by a value outside the enumerators, which is reported as an error rather than
    // silently.
    return texts::kPrintErrorMessage;
}

}  // namespace bw
