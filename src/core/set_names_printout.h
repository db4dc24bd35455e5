#pragma once

#include <string>
#include <string_view>

#include "core/line_printer.h"
#include "core/patch_library.h"

namespace bw {

// A number as the printout shows it: a space, the decimal digits, a space.
std::string PrintoutNumber(int number);

// All 20 characters of a Name; a character never written (zero) prints as a space, so a line
// keeps its width.
std::string PrintoutName(const Patch& patch);

// Prints "D50 Patch Set Names - " + fileName, an empty line, and for i = 0..31 the line
// number i, Name of Patches(i), number i + 32, Name of Patches(i + 32); then ends the document.
// Reads only Patches(0..63).Name. Returns what ending the document returns.
bool PrintSetNames(const PatchLibrary& library, std::string_view fileName, LinePrinter& printer);

}  // namespace bw
