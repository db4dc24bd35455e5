/*
 * Lets tests check what code does to a bank view: entry changes update the lists and are logged in
 * order, while for selection and status only the latest value is kept.
 */
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/bank_view.h"

// A bank view that keeps the lists as plain vectors and logs every write.
class RecordingView : public bw::BankView {
  public:
    struct Write {
        int bank;
        int slot;
        std::string text;
        bool operator==(const Write&) const = default;
    };

    std::array<std::vector<std::string>, 8> lists;
    std::array<int, 8> selected{-1, -1, -1, -1, -1, -1, -1, -1};
    std::string status = "Ready";
    std::vector<Write> writes;  // entry writes, appends included, in order

    void appendEntry(int bank, const std::string& text) override {
        // Logged before the push, so the size is still the new entry's slot: 0 for an empty bank.
        writes.push_back({bank, static_cast<int>(lists[bank].size()), text});
        lists[bank].push_back(text);
    }
    void setEntry(int bank, int slot, const std::string& text) override {
        // A slot that was never appended makes at() below throw, with the write already logged.
        writes.push_back({bank, slot, text});
        lists[bank].at(slot) = text;
    }
    std::string entryText(int bank, int slot) const override { return lists[bank].at(slot); }
    int selectedEntry(int bank) const override { return selected[bank]; }
    void setSelectedEntry(int bank, int slot) override { selected[bank] = slot; }
    void setStatus(const std::string& text) override { status = text; }
};
