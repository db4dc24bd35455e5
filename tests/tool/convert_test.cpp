#include <sys/stat.h>

#include "core/patch_names.h"
#include "files/codecs/data_set.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using Convert = DumpToolTest;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// convert --patches-only writes, byte for byte, what Save Patch Set (Save Patch) writes after the
// window's Load Patch Set (Load Patch) of the same file; a file the window cannot load gives no
// OUT, and raw data the window loads with bytes of 80h and above is refused as its save refuses
// it. Plain convert writes the same patches, with at most a reverb area after them.
TEST_F(Convert, RoundTripOverTheDumpVariants) {
    int n = 0;
    for (const auto& v : SetAndPatchVariants()) {
        SCOPED_TRACE(v.name);
        const std::string in = put("in" + std::to_string(n) + ".syx", v.bytes);
        const std::string out = path("out" + std::to_string(n++) + ".syx");
        const std::string whole = out + ".w";
        const std::string patchOut = out + ".p";
        const SetFileRead set = WindowSet(v.bytes);
        const PatchFileRead patch = WindowPatch(v.bytes);

        const ToolRun r = run({"convert", "--patches-only", in, out});
        const ToolRun w = run({"convert", in, whole});
        if (set.error == FileError::None && IsSevenBit(set.stream)) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(fixtures::Mismatch(get(out), SetFileOf(set.stream)), "");
            EXPECT_EQ(w.status, 0) << w.err;
            const auto bytes = get(whole);
            EXPECT_TRUE(bytes.size() == 29792 || bytes.size() == 36048) << bytes.size();
            EXPECT_EQ(
                fixtures::Mismatch(fixtures::TruncatedTo(bytes, 29792), SetFileOf(set.stream)), "");
            EXPECT_TRUE(w.err.empty() ||
                        w.err.find("the reverb area was incomplete") != std::string::npos)
                << w.err;
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, set.error == FileError::None
                                 ? "bankwright-dump: " + in + ": data byte of 80h or above\n"
                                 : "bankwright-dump: " + in + ": " +
                                       std::string(DescribeFileError(set.error)) + "\n");
            EXPECT_FALSE(exists(out));
            EXPECT_EQ(w.status, 1);
            EXPECT_EQ(Replaced(w.err, whole, out), r.err);
            EXPECT_FALSE(exists(whole));
        }
        const ToolRun p = run({"convert", "--patch", in, patchOut});
        if (patch.error == FileError::None && IsSevenBit(patch.data)) {
            EXPECT_EQ(p.status, 0) << p.err;
            EXPECT_EQ(fixtures::Mismatch(get(patchOut), PatchFileOf(patch.data)), "");
        } else {
            EXPECT_EQ(p.status, 1);
            EXPECT_FALSE(exists(patchOut));
        }
        EXPECT_EQ(r.out + w.out + p.out, "");
    }
}

// A Bulk Dump stays whole: however it came (other device IDs, checksums and message sizes, a
// handshake transfer, what sequencers put first, a MIDI file), convert writes the canonical
// 36,048 bytes; --patches-only writes what Save Patch Set writes. A reverb area that is cut off
// or broken leaves the 112 messages and a word on standard error; data that go on elsewhere
// than 03-60-00 are no reverb area.
TEST_F(Convert, BulkDump) {
    const SetStream set = fixtures::SampleSet(21);
    const auto reverb = fixtures::SampleReverb(4);
    const auto canonical = fixtures::BulkDump(set, reverb);
    ASSERT_EQ(canonical.size(), 36048u);
    std::vector<std::uint8_t> data(set.begin(), set.end());
    data.insert(data.end(), reverb.begin(), reverb.end());
    auto lax = fixtures::SetFileLayout();
    lax.device = 0x10;
    lax.wrongChecksums = true;
    lax.dataPerMessage = 200;  // the area starts inside a message
    auto elsewhere = fixtures::SetFileLayout();
    elsewhere.firstAddress = 0x02 * 16384 + 0x40;  // the patches end 64 units on from 03-60-00
    const auto gs = fixtures::GsReset();
    const auto patchesOnly = SetFileOf(set);
    const std::string cutNote = "the reverb area was incomplete and not written (";
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> out;
        std::string note;  // after "IN: " on standard error
    } cases[] = {
        {"canonical", canonical, canonical, ""},
        {"device 10h, wrong checksums, 200 per message", fixtures::SysExDump(data, lax), canonical,
         ""},
        {"handshake transfer after a GS reset",
         fixtures::InsertedAt(fixtures::HandshakeCapture(data, fixtures::SetFileLayout()), 0, gs),
         canonical, ""},
        {"MIDI file opening with a GS reset",
         fixtures::MidiFile(fixtures::InsertedAt(canonical, 0, gs), fixtures::MidiLayout{}),
         canonical, ""},
        {"cut inside the reverb area", fixtures::TruncatedTo(canonical, 33000), patchesOnly,
         cutNote + "file ends before the data is complete)"},
        {"a note-on inside the reverb area", fixtures::WithByte(canonical, 32000, 0x90),
         patchesOnly, cutNote + "a status byte inside a message)"},
        {"data going on elsewhere", fixtures::SysExDump(data, elsewhere), patchesOnly, ""},
        {"set file", patchesOnly, patchesOnly, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = put("in" + std::to_string(n) + ".syx", c.bytes);
        const std::string out = path("out" + std::to_string(n++) + ".syx");
        const ToolRun r = run({"convert", in, out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.note.empty() ? "" : "bankwright-dump: " + in + ": " + c.note + "\n");
        EXPECT_EQ(fixtures::Mismatch(get(out), c.out), "");
        const ToolRun p = run({"convert", "--patches-only", in, out});
        EXPECT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(fixtures::Mismatch(get(out), patchesOnly), "");
    }
    // The window: Load Patch Set takes the patches, and Save Patch Set writes them alone.
    EXPECT_EQ(fixtures::Mismatch(WindowSet(canonical).stream, set), "");
}

// Every command that writes a set read from a file writes a Bulk Dump whole, and a set whose
// reverb area is cut off as its patches alone with the same note under the file read.
TEST_F(Convert, EveryWriterOfASetKeepsTheReverbAreaAlike) {
    const SetStream set = fixtures::SampleSet(23);
    const auto reverb = fixtures::SampleReverb(5);
    const auto bulk = fixtures::BulkDump(set, reverb);
    SetStream renamed = set;
    const EncodedName name = EncodePatchName("Glass Mist");
    ASSERT_EQ(name.error, NameTextError::None);
    SetPatchNameCodes(std::span(renamed).first(kPatchBytes), name.codes);
    const std::string whole = put("whole.syx", bulk);
    const std::string cut = put("cut.syx", fixtures::TruncatedTo(bulk, 33000));
    const std::string out = path("out.syx");
    using Args = std::vector<std::string> (*)(const std::string& in, const std::string& out);
    const struct {
        const char* name;
        Args args;
        SetStream written;
    } cases[] = {
        {"convert",
         [](const std::string& in, const std::string& o) -> std::vector<std::string> {
             return {"convert", in, o};
         },
         set},
        {"rename -o",
         [](const std::string& in, const std::string& o) -> std::vector<std::string> {
             return {"rename", "-o", o, in, "1-1", "Glass Mist"};
         },
         renamed},
        {"compose --base",
         [](const std::string& in, const std::string& o) -> std::vector<std::string> {
             return {"compose", "--base=" + in, o, "1-1=" + in + ":1-1"};
         },
         set},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& in : {whole, cut}) {
            const ToolRun r = run(c.args(in, out));
            EXPECT_EQ(r.status, 0) << r.err;
            if (in == whole) {
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(fixtures::Mismatch(get(out), fixtures::BulkDump(c.written, reverb)), "");
            } else {
                EXPECT_EQ(r.err, "bankwright-dump: " + in +
                                     ": the reverb area was incomplete and not written (file "
                                     "ends before the data is complete)\n");
                EXPECT_EQ(fixtures::Mismatch(get(out), SetFileOf(c.written)), "");
            }
        }
    }
}

// Data of 80h and above cannot travel as System Exclusive: refused as the window's save refuses
// it, under the name of the file that holds it, and OUT keeps what it held.
TEST_F(Convert, RefusesDataOf80hAndAbove) {
    SetStream high = fixtures::SampleSet(1);
    high[44 * kPatchBytes + 100] = 0x80;  // in patch 6-5
    const std::string in = put("high.d50", fixtures::RawDump(high));
    const std::string out = put("out.syx", {1, 2, 3});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", in, out}, {"extract", in, "6-5", out}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "bankwright-dump: " + in + ": data byte of 80h or above\n");
        EXPECT_EQ(get(out), (std::vector<std::uint8_t>{1, 2, 3}));
    }
    // Other patches of the same set extract fine.
    EXPECT_EQ(run({"extract", in, "1-1", out}).status, 0);
    EXPECT_EQ(get(out), PatchFileOf(PatchOf(high, 0)));
}

TEST_F(Convert, ReplacesOutAndLeavesNothingElse) {
    const SetStream set = fixtures::SampleSet(6);
    const std::string in = put("in.d50", fixtures::RawDump(set));
    const std::string out = put("out.syx", std::vector<std::uint8_t>(50000, 0x42));
    ASSERT_EQ(run({"convert", in, out}).status, 0);
    EXPECT_EQ(get(out), SetFileOf(set));
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.d50", "out.syx"}));
    EXPECT_EQ(get(in), fixtures::RawDump(set));  // IN is only read

    // An OUT that cannot be made fails with the system's reason, and nothing appears.
    const struct {
        std::string out;
        std::string reason;
    } failing[] = {
        {path("no/such/folder.syx"), "cannot create the file: No such file or directory"},
        {dir_, "cannot create the file: Is a directory"},
        {path("out.syx/x.syx"), "cannot create the file: Not a directory"},
    };
    for (const auto& f : failing) {
        const ToolRun r = run({"convert", in, f.out});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "bankwright-dump: " + f.out + ": " + f.reason + "\n");
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.d50", "out.syx"}));
}

// Names are bytes both ways: IN and OUT need not be UTF-8, and OUT is written under exactly the
// name given.
TEST_F(Convert, NamesThatAreNotUtf8) {
    const SetStream set = fixtures::SampleSet(7);
    const std::string in = put("caf\xe9.d50", fixtures::RawDump(set));
    for (const char* name : {"out.syx", "\xff.syx", "caf\xe9 \x80.syx"}) {
        SCOPED_TRACE(name);
        const ToolRun r = run({"convert", in, path(name)});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(get(path(name)), SetFileOf(set));
    }
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"caf\xe9 \x80.syx", "caf\xe9.d50", "out.syx", "\xff.syx"}));
}

// OUT is replaced only when it is a regular file: a FIFO is refused at once, never opened for
// writing (which would wait for a reader), and stays what it was.
TEST_F(Convert, OutThatIsNotARegularFile) {
    const std::string in = put("in.syx", SetFileOf(fixtures::SampleSet(8)));
    ASSERT_EQ(::mkfifo(path("fifo.syx").c_str(), 0600), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", in, path("fifo.syx")},
          {"extract", in, "2-2", path("fifo.syx")}}) {
        SCOPED_TRACE(args[0]);
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "bankwright-dump: " + path("fifo.syx") +
                             ": the file to replace is not a regular file\n");
    }
    struct stat st {};
    ASSERT_EQ(::lstat(path("fifo.syx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(entries(), (std::vector<std::string>{"fifo.syx", "in.syx"}));
}

// extract gives what Save Patch writes after Load Patch Set and a click on the patch.
TEST_F(Convert, Extract) {
    const SetStream set = fixtures::SampleSet(12);
    const std::string in = put("set.syx", SetFileOf(set));
    const struct {
        const char* place;
        int index;
    } cases[] = {{"1-1", 0}, {"3-5", 20}, {"5-1", 32}, {"8-8", 63}};
    for (const auto& c : cases) {
        const std::string out = path(std::string("p") + c.place + ".syx");
        const ToolRun r = run({"extract", in, c.place, out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fixtures::Mismatch(get(out), PatchFileOf(PatchOf(set, c.index))), "") << c.place;
    }
    // A set cut short says so; a file of one patch is no set at all.
    const PatchData patch = fixtures::SamplePatch(3);
    const struct {
        std::string file;
        std::string reason;
    } failing[] = {
        {put("cut.syx", fixtures::TruncatedTo(SetFileOf(set), 5000)),
         "file ends before the data is complete"},
        {put("one.syx", PatchFileOf(patch)), "holds a single patch, not a set"},
        {put("one.p50", fixtures::RawDump(patch)), "holds a single patch, not a set"},
    };
    for (const auto& f : failing) {
        const ToolRun r = run({"extract", f.file, "1-1", path("x.syx")});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "bankwright-dump: " + f.file + ": " + f.reason + "\n");
        EXPECT_FALSE(exists(path("x.syx")));
    }
}

}  // namespace
}  // namespace bw::tool_test
