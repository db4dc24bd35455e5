#include "tool/set_names_lines.h"

#include "core/bank_view.h"
#include "core/line_printer.h"
#include "core/patch_library.h"
#include "core/set_names_printout.h"

namespace bw {

namespace {

// A bank view that shows nothing: the tool has no bank lists, yet names patches through the
// library as the window does.
class NoBankView final : public BankView {
  public:
    void appendEntry(int, const std::string&) override {}
    void setEntry(int, int, const std::string&) override {}
    std::string entryText(int, int) const override { return {}; }
    int selectedEntry(int) const override { return -1; }
    void setSelectedEntry(int, int) override {}
    void setStatus(const std::string&) override {}
};

class CollectingPrinter final : public LinePrinter {
  public:
    void print(std::string_view text) override { line_ += text; }
    void endLine() override {
        lines_.push_back(std::move(line_));
        line_.clear();
    }
    bool endDocument() override { return true; }
    std::vector<std::string> take() { return std::move(lines_); }

  private:
    std::string line_;
    std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> SetNamesPrintout(const SetStream& stream, std::string_view fileName) {
    // The same steps as Load Patch Set, then Print Set Names: the names stored as the window
    // stores them, the lines composed by the window's own printout.
    PatchLibrary library;
    NoBankView view;
    library.storeSet(view, stream);
    CollectingPrinter printer;
    PrintSetNames(library, fileName, printer);
    return printer.take();
}

}  // namespace bw
