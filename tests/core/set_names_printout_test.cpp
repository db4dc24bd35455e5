/*
 * Runs bw::PrintSetNames against a printer that only records, then compares the recorded lines
 * with expected text. Most tests build a Started, whose library has been reset and so holds
 * placeholder names, optionally change patches through storeSet or EditPatch, print once, and
 * inspect the lines. A full printout is 34 lines: the heading at index 0 and the 32 rows from
 * index 2, where row i pairs patch i with patch i + 32.
 */
#include "core/set_names_printout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/patch_library.h"
#include "support/core/library_access.h"
#include "support/core/printout_expectations.h"
#include "support/core/recording_view.h"

namespace {

// Keeps the printed text line by line and logs the calls, so both the text and its shape
// (one document, lines ended one by one) can be checked.
class RecordingPrinter : public bw::LinePrinter {
  public:
    std::vector<std::string> lines;
    // Text printed since the last endLine; anything still here after printing was never ended as a
    // line.
    std::string current;
    int documents = 0;
    // Sticky: once a call arrives after endDocument it stays true, whatever follows.
    bool callAfterEnd = false;
    // What endDocument returns, so a test can play a failing print job.
    bool jobSucceeds = true;

    void print(std::string_view text) override {
        callAfterEnd |= documents > 0;
        current += text;
    }
    void endLine() override {
        callAfterEnd |= documents > 0;
        lines.push_back(current);
        current.clear();
    }
    bool endDocument() override {
        // Tested before the count goes up, so the first end is not flagged but a second one is.
        callAfterEnd |= documents > 0;
        ++documents;
        return jobSucceeds;
    }
};

struct Started {
    bw::PatchLibrary library;
    RecordingView view;
    // Both members are already constructed when this body runs, so reset can fill the library and
    // the view's lists together.
    Started() { library.reset(view); }
};

TEST(SetNamesPrintout, RightAfterStartPrintsPlaceholdersInTwoColumns) {
    Started s;
    RecordingPrinter printer;
    EXPECT_TRUE(bw::PrintSetNames(s.library, "/home/ann/sets/factory.syx", printer));

    EXPECT_EQ(printer.lines, ExpectedPrintout("/home/ann/sets/factory.syx", PlaceholderNames()));

    // Fatal on purpose: the indexing below would run past the vector if lines were missing.
    ASSERT_EQ(printer.lines.size(), 34u);
    EXPECT_EQ(printer.lines[2], " 0 1-1 empty            32 5-1 empty           ");
    EXPECT_EQ(printer.lines[2].size(), 47u);
    EXPECT_EQ(printer.lines[33], " 31 4-8 empty            63 8-8 empty           ");
    EXPECT_EQ(printer.lines[33].size(), 48u);
    for (int i = 0; i < 32; ++i) {
        // Number items are a space, the digits and a space, and names take 20 characters: 3 + 20 +
        // 4 + 20 = 47 while i has one digit, 48 from 10 on. The right-hand number is 32 to 63, so
        // its width never changes.
        EXPECT_EQ(printer.lines[2 + i].size(), i < 10 ? 47u : 48u) << "line of i = " << i;
    }
}

TEST(SetNamesPrintout, IsOneDocumentEndedAfterTheLastLine) {
    Started s;
    RecordingPrinter printer;
    bw::PrintSetNames(s.library, "x.syx", printer);
    EXPECT_EQ(printer.documents, 1);
    EXPECT_FALSE(printer.callAfterEnd);
    EXPECT_EQ(printer.current, "") << "text left on an unended line";
}

// The result of endDocument must come back as the return value, with all 34 lines still printed.
TEST(SetNamesPrintout, ReportsAJobThatFailedAtItsEnd) {
    Started s;
    RecordingPrinter printer;
    printer.jobSucceeds = false;
    EXPECT_FALSE(bw::PrintSetNames(s.library, "x.syx", printer));
    EXPECT_EQ(printer.lines.size(), 34u);
}

TEST(SetNamesPrintout, HeadingCarriesTheFileNameAsGiven) {
    const struct {
        std::string fileName;
        std::string heading;
    } cases[] = {
        {"", "D50 Patch Set Names - "},
        {"/home/ann/My Sets/bank A.p50", "D50 Patch Set Names - /home/ann/My Sets/bank A.p50"},
        {"/tmp/Klänge.d50", "D50 Patch Set Names - /tmp/Klänge.d50"},
        {"  lead.syx  ", "D50 Patch Set Names -   lead.syx  "},
    };
    Started s;
    for (const auto& c : cases) {
        // A fresh printer for each case; with a shared one, lines[0] would remain the first case's
        // heading.
        RecordingPrinter printer;
        bw::PrintSetNames(s.library, c.fileName, printer);
        ASSERT_FALSE(printer.lines.empty());
        EXPECT_EQ(printer.lines[0], c.heading);
    }
}

TEST(SetNamesPrintout, LoadedNamesKeepAllTwentyCharacters) {
    std::vector<std::string> names(64);
    for (int p = 0; p < 64; ++p) names[p] = "Patch" + std::to_string(p);
    names[0] = "Fantasia Strings 1";  // 18 characters, the most a patch name holds
    names[32] = "";                   // no character at all
    names[31] = "A";
    names[63] = "Digital Native-Bel";
    Started s;
    s.library.storeSet(s.view, StreamNamed(names));

    RecordingPrinter printer;
    bw::PrintSetNames(s.library, "/sets/a.syx", printer);
    ASSERT_EQ(printer.lines.size(), 34u);
    EXPECT_EQ(printer.lines[2], " 0 Fantasia Strings 1   32                     ");
    EXPECT_EQ(printer.lines[33], " 31 A                    63 Digital Native-Bel  ");
    // Rows 0 and 31 are compared literally above, so this covers the 30 rows between.
    for (int i = 1; i < 31; ++i) {
        EXPECT_EQ(printer.lines[2 + i], Line(i, Padded(names[i]), Padded(names[i + 32])));
    }
}

TEST(SetNamesPrintout, ReadsNameNotTheBankListsNorTheData) {
    Started s;
    // The list entry lacks the padding; the data's codes spell something else entirely.
    ASSERT_EQ(s.view.lists[0][0], "1-1 empty");
    bw::testing::EditPatch(s.library, 0).Data.fill(1);  // "AAAA..." if it were decoded
    bw::testing::EditPatch(s.library, 33).setName("Renamed Only");
    // List 4, entry 1 is patch 4 * 8 + 1 = 33, the one just renamed, so a printout taken from the
    // lists would show this text instead.
    s.view.lists[4][1] = "what the list shows";

    RecordingPrinter printer;
    bw::PrintSetNames(s.library, "", printer);
    ASSERT_EQ(printer.lines.size(), 34u);
    EXPECT_EQ(printer.lines[2], Line(0, "1-1 empty           ", Placeholder(32)));
    EXPECT_EQ(printer.lines[3], Line(1, Placeholder(1), "Renamed Only        "));
}

TEST(SetNamesPrintout, NeverWrittenNamesPrintAsSpaces) {
    bw::PatchLibrary library;  // no start-up step: every Name is twenty zero characters
    bw::testing::EditPatch(library, 5).setName("Only One");
    RecordingPrinter printer;
    bw::PrintSetNames(library, "", printer);
    ASSERT_EQ(printer.lines.size(), 34u);
    EXPECT_EQ(printer.lines[2], Line(0, std::string(20, ' '), std::string(20, ' ')));
    // Patch 5 sits in the left column of row 5, at index 2 + 5 = 7.
    EXPECT_EQ(printer.lines[7], Line(5, "Only One            ", std::string(20, ' ')));
    // Looks through the heading and the rows not compared above as well, since a zero character is
    // easily missed in printed output.
    for (const std::string& line : printer.lines) {
        EXPECT_EQ(line.find('\0'), std::string::npos);
    }
}

TEST(SetNamesPrintout, ItemsAsPrinted) {
    EXPECT_EQ(bw::PrintoutNumber(0), " 0 ");
    EXPECT_EQ(bw::PrintoutNumber(63), " 63 ");
    bw::Patch patch;
    patch.setName("Twenty-one characters");
    // The name set has 21 characters; the final "s" is dropped to fit the 20-character column.
    EXPECT_EQ(bw::PrintoutName(patch), "Twenty-one character");
}

}  // namespace
