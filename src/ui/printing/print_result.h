#pragma once

#include <QString>

namespace bw {

enum class PrintResult {
    Printed,    // the server accepted the whole document as one job
    NoPrinter,  // no printing service answered, or it names no default destination
    JobFailed,  // refused, failed or out of time once a destination was found
};

// The message box text for a failed result; empty for Printed.
QString PrintFailureText(PrintResult result);

}  // namespace bw
