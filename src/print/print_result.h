#pragma once

namespace bw {

enum class PrintResult {
    Ok,         // nothing failed: the destination takes jobs, or took the document as one job
    NoPrinter,  // no printing service answered, or it names no default destination
    JobFailed,  // refused, failed or out of time once a destination was found
};

// A page size and its margins in hundredths of a millimetre, as CUPS gives them.
struct PrintMedia {
    int width = 0;
    int length = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;

    bool operator==(const PrintMedia&) const = default;
};

}  // namespace bw
