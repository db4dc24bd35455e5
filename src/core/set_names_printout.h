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

// Prints the set's names in two columns and ends the document; false when ending it failed.
// The heading is "D50 Patch Set Names - " + fileName, then an empty line; line i (0..31) holds
// number i, the name of patch i, number i + 32 and the name of patch i + 32. Only the names of
// patches 0..63 are read.
bool PrintSetNames(const PatchLibrary& library, std::string_view fileName, LinePrinter& printer);

}  // namespace bw
