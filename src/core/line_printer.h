#pragma once

#include <string_view>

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

}  // namespace bw
