// "-" as standard input and standard output, through real pipes, and the refusal of an OUT that
// is the file being read.
#include <sys/stat.h>
#include <unistd.h>

#include "files/codecs/dump_walk.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using StandardStreams = DumpToolTest;

Streams Piped(const Bytes& input) {
    Streams s;
    s.input = input;
    s.outputPipe = true;
    return s;
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Every command reads "-" from a pipe as it reads a file holding the same bytes, and shows it
// as "-"; check's several readings of one input all read the one copy.
TEST_F(StandardStreams, InputThroughAPipe) {
    const SetStream set = fixtures::SampleSet(4);
    const PatchData patch = fixtures::SamplePatch(6);
    const Bytes syx = SetFileOf(set);
    const Bytes one = PatchFileOf(patch);
    const Bytes midi = fixtures::MidiFile(syx, fixtures::MidiLayout{});
    const std::string file = put("same.syx", syx);
    const struct {
        const char* name;
        std::vector<std::string> args;
        Bytes input;
        std::string out;
        int status;
    } cases[] = {
        {"names of a set", {"names", "-"}, syx, SetNameLines("-", set), 0},
        {"names of a single patch", {"names", "-"}, one, "-\t-\tPatch 6\n", 0},
        {"names of a MIDI file", {"names", "-"}, midi, SetNameLines("-", set), 0},
        {"among files, in its place",
         {"names", file, "-", file},
         one,
         SetNameLines(file, set) + "-\t-\tPatch 6\n" + SetNameLines(file, set),
         0},
        {"check of a single patch",
         {"check", "-"},
         one,
         "-\tsound\tLoad Patch reads it as System Exclusive; Load Patch Set fails: file ends "
         "before the "
         "data is complete\n",
         0},
        {"check of a MIDI file",
         {"check", "-"},
         midi,
         "-\tsound\tLoad Patch Set reads it as raw data; a Standard MIDI File, from which convert "
         "reads "
         "a set\n",
         0},
        {"dups of standard input and a file",
         {"dups", "--exact", "-", file},
         syx,
         [&] {
             std::string out;
             for (int p = 0; p < kSetPatches; ++p) {
                 if (p > 0) out += "\n";
                 const std::string tail = "\t" + std::to_string(p / 8 + 1) + "-" +
                                          std::to_string(p % 8 + 1) + "\tPatch " +
                                          std::to_string(4 + p) + "\n";
                 out += "-" + tail + file + tail;
             }
             return out;
         }(),
         0},
        {"nothing on standard input", {"names", "-"}, {}, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args, Piped(c.input));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // The detail of every reading is there: the set's and the single patch's, of the same copy.
    const ToolRun v = run({"check", "--verbose", "-"}, Piped(syx));
    EXPECT_EQ(v.status, 0) << v.err;
    for (const char* want : {"  as a set: loads\n", "  as a single patch: loads\n",
                             "  bytes read: 29792; after the data: 0\n"}) {
        EXPECT_NE(v.out.find(want), std::string::npos) << want << v.out;
    }
    const ToolRun empty = run({"names", "-"}, Piped({}));
    EXPECT_EQ(empty.err, "bankwright-dump: -: file ends before the data is complete\n");
}

// convert and extract write "-" to standard output, whole, and read "-" from standard input.
TEST_F(StandardStreams, OutputThroughAPipe) {
    const SetStream set = fixtures::SampleSet(9);
    const Bytes raw = fixtures::RawDump(set);
    const std::string in = put("in.d50", raw);
    const PatchData patch = fixtures::SamplePatch(2);
    const struct {
        const char* name;
        std::vector<std::string> args;
        Bytes input;
        Bytes out;
    } cases[] = {
        {"convert to standard output", {"convert", in, "-"}, {}, SetFileOf(set)},
        {"convert from and to the standard streams", {"convert", "-", "-"}, raw, SetFileOf(set)},
        {"convert --patch",
         {"convert", "--patch", "-", "-"},
         PatchFileOf(patch),
         PatchFileOf(patch)},
        {"extract", {"extract", "-", "3-5", "-"}, raw, PatchFileOf(PatchOf(set, 20))},
        {"extract from a file", {"extract", in, "8-8", "-"}, {}, PatchFileOf(PatchOf(set, 63))},
        {"a Bulk Dump stays whole",
         {"convert", "-", "-"},
         fixtures::BulkDump(set, fixtures::SampleReverb(2)),
         fixtures::BulkDump(set, fixtures::SampleReverb(2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args, Piped(c.input));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(fixtures::Mismatch(Bytes(r.out.begin(), r.out.end()), c.out), "");
    }
    // Nothing at all is written when IN fails, or when the data cannot be carried.
    SetStream high = set;
    high[100] = 0x90;
    for (const Bytes& input :
         {fixtures::TruncatedTo(SetFileOf(set), 3000), fixtures::RawDump(high)}) {
        const ToolRun r = run({"convert", "-", "-"}, Piped(input));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("bankwright-dump: -: ", 0), 0u) << r.err;
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.d50"}));
}

// A standard output that cannot take the lines or the dump fails the run, with the reason.
TEST_F(StandardStreams, OutputThatCannotBeWritten) {
    const std::string set = put("set.syx", SetFileOf(fixtures::SampleSet(2)));
    Streams full;
    full.outputFile = "/dev/full";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"names", set},
                                                 {"convert", set, "-"},
                                                 {"extract", set, "1-1", "-"}}) {
        SCOPED_TRACE(args[0]);
        const ToolRun r = run(args, full);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "bankwright-dump: standard output: cannot write: No space left on device\n");
    }
}

// Standard input is read up to the read limit and one byte more, and no further: a dump that
// needs more fails as from a file, and the tool does not wait for the rest of an endless input.
TEST_F(StandardStreams, InputPastTheReadLimit) {
    const Bytes endless = fixtures::DatalessMessages(3 * kReadLimit / 10);
    ASSERT_GT(endless.size(), 2 * kReadLimit);
    const ToolRun r = run({"names", "-"}, Piped(endless));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "bankwright-dump: -: read limit passed before the data is complete\n");
    // A raw set followed by more than the limit still loads: its data comes first.
    const SetStream set = fixtures::SampleSet(3);
    const ToolRun big = run({"names", "-"}, Piped(fixtures::RawDump(set, 3 * kReadLimit)));
    EXPECT_EQ(big.status, 0) << big.err;
    EXPECT_EQ(big.out, SetNameLines("-", set));
}

// "-" stands for standard input once; OUT "-" is standard output and does not count.
TEST_F(StandardStreams, DashOnce) {
    const std::string list = put("list", {'-', 0, '-', 0});
    const std::vector<std::vector<std::string>> cases = {
        {"names", "-", "-"},
        {"check", "-", "x.syx", "-"},
        {"dups", "--exact", "-", "-"},
        {"names", "--files0-from=-", "-"},
        {"names", "--files0-from", list},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1] + " " + args.back());
        const ToolRun r = run(args, Piped({}));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Try 'bankwright-dump " + args[0] + " --help'."), std::string::npos)
            << r.err;
    }
}

// An OUT that is IN, by any name, is refused before anything is read or written, as cp refuses
// it: the file keeps its bytes, no other file appears. OUT "-" is IN when standard output is
// that file (convert a.syx - >> a.syx).
TEST_F(StandardStreams, OutThatIsIn) {
    const SetStream set = fixtures::SampleSet(5);
    const Bytes syx = SetFileOf(set);
    const Bytes raw = fixtures::RawDump(set);
    const std::string a = put("set1.syx", syx);
    const std::string r = put("raw.d50", raw);
    ASSERT_EQ(::link(a.c_str(), path("hard.syx").c_str()), 0);
    ASSERT_EQ(::symlink("set1.syx", path("soft.syx").c_str()), 0);
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0700), 0);
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string inputFile;  // standard input opened from this file
        std::string shownIn;
        std::string outputFile = {};  // standard output opened as this file
    } cases[] = {
        {"extract over its set", {"extract", a, "1-1", a}, "", a},
        {"convert --patch over its input", {"convert", "--patch", a, a}, "", a},
        {"convert in place", {"convert", a, a}, "", a},
        {"convert of a raw file in place", {"convert", r, r}, "", r},
        {"a hard link", {"convert", a, path("hard.syx")}, "", a},
        {"a link", {"convert", path("soft.syx"), a}, "", path("soft.syx")},
        {"another path",
         {"extract", path("sub/../set1.syx"), "2-2", path("soft.syx")},
         "",
         path("sub/../set1.syx")},
        {"standard input from the file", {"convert", "-", path("hard.syx")}, a, "-"},
        {"standard output onto the input", {"convert", a, "-"}, "", a, a},
        {"standard output onto a hard link of it",
         {"extract", a, "3-1", "-"},
         "",
         a,
         path("hard.syx")},
        {"standard input and output the file", {"convert", "-", "-"}, a, "-", a},
        {"standard output by a name", {"convert", r, "/dev/stdout"}, "", r, r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Streams streams;
        streams.inputFile = c.inputFile;
        streams.outputFile = c.outputFile;
        const ToolRun run1 = run(c.args, streams);
        EXPECT_EQ(run1.status, 1);
        EXPECT_EQ(run1.out, "");
        EXPECT_EQ(run1.err, "bankwright-dump: " + c.args.back() + ": is the same file as " +
                                c.shownIn + "; nothing written\n");
        EXPECT_EQ(get(a), syx);
        EXPECT_EQ(get(r), raw);
        EXPECT_EQ(entries(),
                  (std::vector<std::string>{"hard.syx", "raw.d50", "set1.syx", "soft.syx", "sub"}));
    }
    // Standard input from the file, written to standard output: not the same file.
    Streams fromFile;
    fromFile.inputFile = a;
    fromFile.outputPipe = true;
    const ToolRun out = run({"convert", "-", "-"}, fromFile);
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, Text(syx));
    // A file of the same content under another inode is another file.
    const std::string copy = put("copy.syx", syx);
    EXPECT_EQ(run({"convert", a, copy}).status, 0);
}

}  // namespace
}  // namespace bw::tool_test
