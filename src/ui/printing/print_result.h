#pragma once

#include <QString>

#include "print/print_result.h"

namespace bw {

// The message box text for a failed result; empty for Ok.
QString PrintFailureText(PrintResult result);

}  // namespace bw
