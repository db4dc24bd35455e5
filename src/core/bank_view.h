#pragma once

#include <string>

namespace bw {

// What the core needs of the eight bank lists and the status line. The window implements it;
// tests record it. Banks and slots are 0..7; a selection of -1 means none.
class BankView {
  public:
    virtual ~BankView() = default;
    virtual void appendEntry(int bank, const std::string& text) = 0;
    virtual void setEntry(int bank, int slot, const std::string& text) = 0;
    virtual std::string entryText(int bank, int slot) const = 0;
    virtual int selectedEntry(int bank) const = 0;
    // A selection set by the program is not a user's click: it must not run the selection step.
    virtual void setSelectedEntry(int bank, int slot) = 0;
    virtual void setStatus(const std::string& text) = 0;
};

}  // namespace bw
