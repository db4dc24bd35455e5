/*
 * Lays out a set's patch names as a two-column list, sent to the printer piece by piece in reading
 * order.
 */
#include "core/set_names_printout.h"

#include <algorithm>

namespace bw {

namespace {
constexpr std::string_view kHeading = "D50 Patch Set Names - ";
// Each line takes one patch from either half of the set, so 64 patches need 32 lines.
constexpr int kLines = kSetPatches / 2;
}  // namespace

std::string PrintoutNumber(int number) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on " " + std::string at -O3.
    std::string text(1, ' ');
    text += std::to_string(number);
    text += ' ';
    return text;
}

std::string PrintoutName(const Patch& patch) {
    std::string text = patch.name();
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

bool PrintSetNames(const PatchLibrary& library, std::string_view fileName, LinePrinter& printer) {
    printer.print(kHeading);
    printer.print(fileName);
    printer.endLine();
    printer.endLine();
    for (int i = 0; i < kLines; ++i) {
        printer.print(PrintoutNumber(i));
        printer.print(PrintoutName(library.patch(i)));
        printer.print(PrintoutNumber(i + kLines));
        printer.print(PrintoutName(library.patch(i + kLines)));
        printer.endLine();
    }
    return printer.endDocument();
}

}  // namespace bw
