// -z: records for scripts, with file names that no line could carry.
#include <algorithm>

#include "support/codecs/dump_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using NullRecords = DumpToolTest;

std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\0', start);
        if (end == std::string::npos) {
            records.push_back(text.substr(start) + "<no NUL at the end>");
            break;
        }
        records.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return records;
}

// No line end in any record but the file names, which hold one.
void ExpectNoLineEnds(const std::vector<std::string>& records,
                      const std::vector<std::string>& files) {
    for (const std::string& record : records) {
        if (std::find(files.begin(), files.end(), record) != files.end()) continue;
        EXPECT_EQ(record.find('\n'), std::string::npos) << record;
    }
}

// Names with a tab, a line end, a backslash and bytes that are not UTF-8 (9Bh among them).
const char* const kOddNames[] = {"tab\there.syx", "line\nend.syx", "back\\slash \xe9\x9b.syx"};

TEST_F(NullRecords, NamesAndCheck) {
    const SetStream set = fixtures::SampleSet(3);
    const PatchData patch = fixtures::SamplePatch(9);
    for (const char* odd : kOddNames) {
        SCOPED_TRACE(odd);
        const std::string setFile = put(odd, SetFileOf(set));
        const std::string patchFile = put(std::string("1 ") + odd, PatchFileOf(patch));
        const ToolRun names = run({"names", "-z", setFile, patchFile});
        EXPECT_EQ(names.status, 0) << names.err;
        std::string expected;
        for (int p = 0; p < kSetPatches; ++p) {
            expected += setFile + '\0' + std::to_string(p / 8 + 1) + "-" +
                        std::to_string(p % 8 + 1) + "\t" + ShownName(PatchBytesOf(set, p)) + '\0';
        }
        expected += patchFile + '\0' + "-\t" + ShownName(patch) + '\0';
        EXPECT_EQ(names.out, expected);

        // check, with its detail: each record ends with a NUL, none with a line end.
        const std::string cut =
            put(std::string("2 ") + odd, fixtures::TruncatedTo(SetFileOf(set), 300));
        for (const bool verbose : {false, true}) {
            const ToolRun check = run({"check", verbose ? "-zv" : "--null", setFile, cut});
            EXPECT_EQ(check.status, 1);
            const std::vector<std::string> records = Records(check.out);
            ASSERT_GE(records.size(), 4u);
            EXPECT_EQ(records[0], setFile);
            EXPECT_EQ(records[1].find("sound\tLoad Patch Set reads it"), 0u) << records[1];
            std::size_t next = 2;
            if (verbose) {
                while (next < records.size() && records[next].rfind("  ", 0) == 0) ++next;
                EXPECT_GT(next, 2u);
            }
            ASSERT_GE(records.size(), next + 2) << check.out;
            EXPECT_EQ(records[next], cut);
            EXPECT_EQ(records[next + 1].find("unreadable\tno load reads"), 0u) << records[next + 1];
            for (std::size_t r = next + 2; r < records.size(); ++r) {
                EXPECT_EQ(records[r].rfind("  ", 0), 0u) << records[r];
            }
            EXPECT_EQ(records.size() > next + 2, verbose);
            ExpectNoLineEnds(records, {setFile, cut});
        }
    }
}

TEST_F(NullRecords, DupsAndDiff) {
    const SetStream set = fixtures::SampleSet(3);
    SetStream near = set;  // patch 1-1 one byte away, patch 1-2 the same
    near[0] = static_cast<std::uint8_t>((near[0] + 1) & 0x7F);
    const std::string a = put(kOddNames[0], SetFileOf(set));
    const std::string b = put(kOddNames[1], SetFileOf(near));
    const std::string c = put(kOddNames[2], PatchFileOf(PatchOf(set, 1)));

    const ToolRun dups = run({"dups", "-z", "--near=1", a, b, c});
    EXPECT_EQ(dups.status, 0) << dups.err;
    const std::vector<std::string> records = Records(dups.out);
    // Groups: patch 1-2 in all three files first; then, of the pairs, 1-1 near by a byte (met
    // first), then 1-3 to 8-8. A member is two records: its file, then its place and name.
    ASSERT_EQ(records.size(), 7u + 63 * 6) << dups.out.substr(0, 400);
    const std::string name11 = ShownName(PatchBytesOf(set, 0));
    const std::string name12 = ShownName(PatchBytesOf(set, 1));
    const std::vector<std::string> head = {"same",
                                           a,
                                           "1-2\t" + name12,
                                           b,
                                           "1-2\t" + name12,
                                           c,
                                           "-\t" + name12,
                                           "",
                                           "near, at most 1 byte",
                                           a,
                                           "1-1\t" + name11,
                                           b,
                                           "1-1\t" + name11,
                                           "",
                                           "same",
                                           a,
                                           "1-3\t" + ShownName(PatchBytesOf(set, 2))};
    EXPECT_EQ(std::vector<std::string>(records.begin(), records.begin() + 17), head);
    ExpectNoLineEnds(records, {a, b, c});

    // diff names no file in its records; -v's lines are records too.
    const ToolRun diff = run({"diff", "-vz", a, b});
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(diff.out, "1-1\t" + name11 + "\t" + name11 + "\tsound: 1 byte in Upper Partial 1" +
                            '\0' + "  Upper Partial 1 +0: " + std::to_string(set[0]) + " -> " +
                            std::to_string(near[0]) + '\0');
}

}  // namespace
}  // namespace bw::tool_test
