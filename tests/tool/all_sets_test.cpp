// Files of several sets through the tool: names, check and dups with -a, extract k:b-s, and
// check's verdicts on what follows a set, or a patch, to the end of the file.
#include <string>
#include <vector>

#include "core/patch_names.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using AllSets = DumpToolTest;
using Bytes = std::vector<std::uint8_t>;

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The names lines of `sets` read from one file: b-s for the first, k:b-s for the k-th.
std::string AllSetNameLines(const std::string& file, const std::vector<SetStream>& sets) {
    std::string text;
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const std::string prefix = k == 0 ? "" : std::to_string(k + 1) + ":";
        for (int p = 0; p < kSetPatches; ++p) {
            text += file + "\t" + prefix + std::to_string(p / 8 + 1) + "-" +
                    std::to_string(p % 8 + 1) + "\t" + ShownName(PatchBytesOf(sets[k], p)) + "\n";
        }
    }
    return text;
}

Streams Piped(Bytes bytes) {
    Streams streams;
    streams.input = std::move(bytes);
    return streams;
}

// A sample set whose every patch carries `mark` in its second byte, so that no patch of one set
// is the sound of a patch of another (the sample sounds repeat every 127 seeds).
SetStream Marked(int seed, std::uint8_t mark) {
    SetStream set = fixtures::SampleSet(seed);
    for (int p = 0; p < kSetPatches; ++p) set[static_cast<std::size_t>(p) * kPatchBytes + 1] = mark;
    return set;
}

const SetStream kA = Marked(100, 1);
const SetStream kB = Marked(200, 2);
const SetStream kC = Marked(10, 3);

TEST_F(AllSets, NamesOfEverySet) {
    const Bytes reverb = fixtures::SampleReverb(2);
    const std::string two = put("two.syx", Joined({SetFileOf(kA), SetFileOf(kB)}));
    const std::string three =
        put("three.syx", Joined({SetFileOf(kA), fixtures::BulkDump(kB, reverb), SetFileOf(kC)}));
    const std::string mid =
        put("two.mid",
            fixtures::MidiFile(Joined({SetFileOf(kA), SetFileOf(kB)}), fixtures::MidiLayout{}));
    const std::string raw = put("raw.d50", Joined({fixtures::RawDump(kA), fixtures::RawDump(kB)}));
    const std::string one = put("one.syx", PatchFileOf(fixtures::SamplePatch(7)));

    const ToolRun r = run({"names", "-a", two, three, mid, raw, one});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, AllSetNameLines(two, {kA, kB}) + AllSetNameLines(three, {kA, kB, kC}) +
                         AllSetNameLines(mid, {kA, kB}) + AllSetNameLines(raw, {kA}) + one +
                         "\t-\tPatch 7\n");

    // Without -a, the first set alone, as today.
    const ToolRun first = run({"names", three});
    EXPECT_EQ(first.out, SetNameLines(three, kA));

    // --all-sets, the long name, and from a pipe.
    const ToolRun piped =
        run({"names", "--all-sets", "-"}, Piped(Joined({SetFileOf(kA), SetFileOf(kB)})));
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, AllSetNameLines("-", {kA, kB}));

    const ToolRun printout = run({"names", "-a", "--printout", two});
    EXPECT_EQ(printout.status, 2);
}

// Standard input is copied into memory up to the read limit for one set; every set reads more.
TEST_F(AllSets, StandardInputOfMoreSetsThanOneReadLimit) {
    Bytes many;
    std::vector<SetStream> sets;
    const std::size_t count = kReadLimit / kSetFileBytes + 3;
    for (std::size_t k = 0; k < count; ++k) {
        sets.push_back(fixtures::SampleSet(static_cast<int>(100 * k)));
        const Bytes file = SetFileOf(sets.back());
        many.insert(many.end(), file.begin(), file.end());
    }
    const ToolRun r = run({"names", "-a", "-"}, Piped(many));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, AllSetNameLines("-", sets));

    const ToolRun check = run({"check", "-a", "-"}, Piped(many));
    EXPECT_EQ(check.out, "-\tsound\tLoad Patch Set reads it as System Exclusive\n");
}

TEST_F(AllSets, DupsAcrossTheSetsOfOneFile) {
    SetStream b = kB;
    // Patch 3-4 of the second set is the sound of patch 1-1 of the first.
    const auto same = PatchBytesOf(kA, 0);
    std::copy(same.begin(), same.end(), b.begin() + 19 * kPatchBytes);
    const std::string file = put("two.syx", Joined({SetFileOf(kA), SetFileOf(b)}));
    const std::string name = ShownName(same);

    const ToolRun all = run({"dups", "-a", file});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, file + "\t1-1\t" + name + "\n" + file + "\t2:3-4\t" + name + "\n");
    // Without -a the second set is not read.
    const ToolRun first = run({"dups", file});
    EXPECT_EQ(first.out, "");
}

TEST_F(AllSets, ExtractFromTheKthSet) {
    const std::string file = put("two.syx", Joined({SetFileOf(kA), SetFileOf(kB)}));
    const struct {
        const char* place;
        const SetStream& set;
        int index;
    } cases[] = {{"2:3-4", kB, 19}, {"1:8-8", kA, 63}, {"3-4", kA, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const ToolRun r = run({"extract", file, c.place, path("out.syx")});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(get(path("out.syx")), PatchFileOf(PatchOf(c.set, c.index)));
    }

    const ToolRun missing = run({"extract", file, "3:1-1", path("none.syx")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "bankwright-dump: " + file + ": holds 2 sets, no set 3\n");
    EXPECT_FALSE(exists(path("none.syx")));
    for (const char* bad : {"0:1-1", "2:3", "2:9-1", "01:1-1"}) {
        SCOPED_TRACE(bad);
        const ToolRun r = run({"extract", file, bad, path("none.syx")});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Try 'bankwright-dump extract --help'."), std::string::npos) << r.err;
        EXPECT_FALSE(exists(path("none.syx")));
    }
}

// check: without -a, how many sets follow the first; with -a, what follows the last whole set.
TEST_F(AllSets, CheckOfWhatFollowsTheLastSet) {
    const Bytes a = SetFileOf(kA);
    const Bytes b = SetFileOf(kB);
    const Bytes bulk = fixtures::BulkDump(kB, fixtures::SampleReverb(4));
    const std::size_t fiveMessages = fixtures::MessageStart(fixtures::SetFileLayout(), 5);
    const std::string setLoads = "Load Patch Set reads it as System Exclusive";
    const struct {
        const char* name;
        Bytes bytes;
        std::string withoutAll;  // the line's text after FILE TAB, without -a
        std::string withAll;     // and with -a
    } cases[] = {
        {"two sets", Joined({a, b}), "sound\t" + setLoads + "; 1 more set after the data",
         "sound\t" + setLoads},
        {"three sets, a Bulk Dump in the middle", Joined({a, bulk, SetFileOf(kC)}),
         "sound\t" + setLoads + "; 2 more sets after the data", "sound\t" + setLoads},
        {"messages stepped over after the last", Joined({a, b, fixtures::GsReset()}),
         "sound\t" + setLoads + "; 1 more set after the data", "sound\t" + setLoads},
        {"second set cut off at 10,000 bytes", Joined({a, fixtures::TruncatedTo(b, 10000)}),
         "unsound\t" + setLoads + "; unsound: cut off inside a message",
         "unsound\t" + setLoads + "; unsound: cut off inside a message"},
        {"second set cut off between messages", Joined({a, fixtures::TruncatedTo(b, fiveMessages)}),
         "sound\t" + setLoads,
         "unsound\t" + setLoads + "; unsound: 1,280 data bytes after the last set"},
        {"a byte outside any message after two", Joined({a, b, {0x20}}),
         "sound\t" + setLoads + "; 1 more set after the data",
         "unsound\t" + setLoads + "; unsound: a byte outside any message"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = put("c" + std::to_string(n++) + ".syx", c.bytes);
        const ToolRun without = run({"check", file});
        EXPECT_EQ(without.out, file + "\t" + c.withoutAll + "\n");
        EXPECT_EQ(without.status, c.withoutAll.rfind("sound", 0) == 0 ? 0 : 1);
        const ToolRun with = run({"check", "-a", file});
        EXPECT_EQ(with.out, file + "\t" + c.withAll + "\n");
        EXPECT_EQ(with.status, c.withAll.rfind("sound", 0) == 0 ? 0 : 1);
    }
}

// A file that ends inside a message is unsound whichever load gives the verdict; a set dump cut
// off between messages, which Load Patch still reads, is too; and raw data is D-50 data only
// when its name codes lie in the character table.
TEST_F(AllSets, CheckMends) {
    const Bytes set = SetFileOf(kA);
    const std::size_t twentyMessages = fixtures::MessageStart(fixtures::SetFileLayout(), 20);
    const std::string patchLoads =
        "Load Patch reads it as System Exclusive; Load Patch Set fails: file ends before the data "
        "is complete";
    std::string text;
    while (text.size() < 600) text += "A text file, not a dump of any kind.\n";
    std::string longText;
    while (longText.size() < 29000) longText += text;
    PatchData oddName = fixtures::SamplePatch(3);
    oddName[kNameFirstCell + 5] = 64;
    SetStream oddSetName = kA;
    oddSetName[63 * kPatchBytes + kNameFirstCell + 17] = 100;
    const struct {
        const char* name;
        Bytes bytes;
        std::string line;  // after FILE TAB
    } cases[] = {
        {"set cut off at 10,000 bytes", fixtures::TruncatedTo(set, 10000),
         "unsound\t" + patchLoads + "; unsound: cut off inside a message"},
        {"set cut off between messages", fixtures::TruncatedTo(set, twentyMessages),
         "unsound\t" + patchLoads + "; unsound: cut off, 5,120 of 28,672 data bytes"},
        {"a patch dump is whole", PatchFileOf(fixtures::SamplePatch(3)), "sound\t" + patchLoads},
        {"text of 448 bytes or more", Bytes(text.begin(), text.end()),
         "unsound\tLoad Patch reads it as raw data; Load Patch Set fails: file ends before the "
         "data is complete; unsound: raw data with name codes outside the D-50 table"},
        {"text of a set's size or more", Bytes(longText.begin(), longText.end()),
         "unsound\tLoad Patch Set reads it as raw data; unsound: raw data with name codes outside "
         "the D-50 table"},
        {"raw patch with a name code of 64", fixtures::RawDump(oddName),
         "unsound\tLoad Patch reads it as raw data; Load Patch Set fails: file ends before the "
         "data is complete; unsound: raw data with name codes outside the D-50 table"},
        {"raw set whose last patch has a name code of 100", fixtures::RawDump(oddSetName),
         "unsound\tLoad Patch Set reads it as raw data; unsound: raw data with name codes "
         "outside the D-50 table"},
        {"raw set of D-50 data", fixtures::RawDump(kA),
         "sound\tLoad Patch Set reads it as raw data"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = put("m" + std::to_string(n++) + ".syx", c.bytes);
        const ToolRun r = run({"check", file});
        EXPECT_EQ(r.out, file + "\t" + c.line + "\n");
        EXPECT_EQ(r.status, c.line.rfind("sound", 0) == 0 ? 0 : 1);
        EXPECT_EQ(r.err, "");
    }
    // Through a pipe alike.
    const ToolRun piped = run({"check", "-"}, Piped(fixtures::TruncatedTo(set, 10000)));
    EXPECT_EQ(piped.out, "-\tunsound\t" + patchLoads + "; unsound: cut off inside a message\n");
}

}  // namespace
}  // namespace bw::tool_test
