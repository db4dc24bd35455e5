#pragma once

#include <string>
#include <string_view>

#include "core/patch_library.h"

namespace bw {

// What the printout needs of a printer. Texts are UTF-8.
class LinePrinter {
  public:
    virtual ~LinePrinter() = default;
    // Prints text at the current position of the current line.
    virtual void print(std::string_view text) = 0;
    // Ends the current line; the next print starts at the left margin of the next line.
    virtual void endLine() = 0;
    // Ends the document and hands it over as one job; false when the job failed.
    virtual bool endDocument() = 0;
};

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
