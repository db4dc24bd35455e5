#pragma once

#include <QString>

namespace bw {

enum class PrintResult {
    Ok,         // nothing failed: the destination takes jobs, or took the document as one job
    NoPrinter,  // no printing service answered, or it names no default destination
    JobFailed,  // refused, failed or out of time once a destination was found
};

// The message box text for a failed result; empty for Ok.
QString PrintFailureText(PrintResult result);

}  // namespace bw
