#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "support/codecs/dump_fixtures.h"
#include "support/core/printout_expectations.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

// Keeps the bytes beside the path they were written to, so a test can put the same content to the
// window's readers without reading the file back.
struct Written {
    std::string path;
    std::vector<std::uint8_t> bytes;
};

class NamesAndCheck : public DumpToolTest {
  protected:
    // Every set and patch variant as a file of its own.
    std::vector<Written> writeVariants() const {
        std::vector<Written> files;
        int n = 0;
        for (const auto& v : SetAndPatchVariants()) {
            // Numbered names keep the files apart, and the order of the table is kept, which the
            // tests rely on when they compare output line by line.
            files.push_back({put("v" + std::to_string(n++) + ".syx", v.bytes), v.bytes});
        }
        return files;
    }
};

// Any form other than System Exclusive comes out as raw data, so a new FileForm value needs a case
// of its own here.
std::string FormName(FileForm form) {
    return form == FileForm::SystemExclusive ? "System Exclusive" : "raw data";
}

// names gives, for every file, what the window would show for it.
TEST_F(NamesAndCheck, NamesOverTheDumpVariants) {
    const auto files = writeVariants();
    std::vector<std::string> args = {"names"};
    // Output and errors are gathered apart, each in argument order. How lines of the two streams
    // interleave is not part of the expectation.
    std::string expectedOut;
    std::string expectedErr;
    for (const Written& f : files) {
        args.push_back(f.path);
        const SetFileRead set = WindowSet(f.bytes);
        const PatchFileRead patch = WindowPatch(f.bytes);
        // The set has to be asked before the patch: a whole set also loads as a single patch, its
        // first, and would otherwise be expected as one line instead of 64.
        if (set.error == FileError::None) {
            expectedOut += SetNameLines(f.path, set.stream);
        } else if (patch.error == FileError::None) {
            expectedOut += f.path + "\t-\t" + ShownName(patch.data) + "\n";
        } else {
            // When neither load works, the set reader's reason is the one shown, and the patch
            // reader's is dropped.
            expectedErr += "bankwright-dump: " + f.path + ": " +
                           std::string(DescribeFileError(set.error)) + "\n";
        }
    }
    // Without such a file the status expected below would be 0 and the stderr comparison would
    // show nothing.
    ASSERT_FALSE(expectedErr.empty());  // the table holds files that load as neither
    const ToolRun r = run(args);
    // One refused file is enough for status 1; the names of the files that load are printed all
    // the same.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, expectedOut);
    EXPECT_EQ(r.err, expectedErr);
}

// check's verdict on every file is the window's own; what it adds about a file that loads comes
// after "; unsound: " (its own cases are in CheckVerdicts).
TEST_F(NamesAndCheck, CheckOverTheDumpVariants) {
    const auto files = writeVariants();
    std::vector<std::string> args = {"check"};
    struct Expected {
        std::string path;
        std::string text;
        bool loads = false;
    };
    std::vector<Expected> expected;
    for (const Written& f : files) {
        args.push_back(f.path);
        const SetFileRead set = WindowSet(f.bytes);
        const PatchFileRead patch = WindowPatch(f.bytes);
        const std::string reason(DescribeFileError(set.error));
        if (set.error == FileError::None) {
            expected.push_back({f.path, "Load Patch Set reads it as " + FormName(set.form), true});
        } else if (patch.error == FileError::None) {
            expected.push_back({f.path,
                                "Load Patch reads it as " + FormName(patch.form) +
                                    "; Load Patch Set fails: " + reason,
                                true});
        } else {
            expected.push_back({f.path, "no load reads it: " + reason});
        }
    }
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), expected.size()) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const Expected& want = expected[i];
        if (!want.loads) {
            EXPECT_EQ(line, want.path + "\tunreadable\t" + want.text);
            continue;
        }
        EXPECT_TRUE(line == want.path + "\tsound\t" + want.text ||
                    line.rfind(want.path + "\tunsound\t" + want.text + "; unsound: ", 0) == 0)
            << line << "\nnot\n"
            << want.text;
    }
}

TEST_F(NamesAndCheck, CheckOfFilesThatAllLoad) {
    const std::string set = put("set.syx", SetFileOf(fixtures::SampleSet(1)));
    const std::string one = put("one.syx", PatchFileOf(fixtures::SamplePatch(1)));
    const ToolRun r = run({"check", set, one});
    EXPECT_EQ(r.status, 0);
    // A set and a single patch each get one line, however many patches they hold.
    EXPECT_EQ(Lines(r.out).size(), 2u);
}

// Nothing but a regular file is opened; a FIFO or a device is skipped at once, never read. Each
// refusal of the readers is named as the window's message names it.
TEST_F(NamesAndCheck, OddFiles) {
    const auto setBytes = SetFileOf(fixtures::SampleSet(5));
    auto statusBytes = setBytes;
    statusBytes[fixtures::DataOffset(10)] = 0x90;  // a note-on where data belongs
    const std::string good = put("good.syx", setBytes);
    ASSERT_EQ(::mkfifo(path("fifo.syx").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(path("folder.syx").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/dev/null", path("null.syx").c_str()), 0);
    ASSERT_EQ(::symlink("fifo.syx", path("tofifo.syx").c_str()), 0);
    ASSERT_EQ(::symlink("good.syx", path("togood.syx").c_str()), 0);
    const struct {
        std::string path;
        std::string reason;  // empty: loads
    } files[] = {
        {path("fifo.syx"), "not a regular file"},
        {path("folder.syx"), "is a folder"},
        {path("null.syx"), "not a regular file"},
        {path("tofifo.syx"), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {path("missing.syx"), "cannot open the file for reading: No such file or directory"},
        {path("missing/x.syx"), "cannot open the file for reading: No such file or directory"},
        {path("good.syx/x.syx"), "cannot open the file for reading: Not a directory"},
        {put("empty.syx", {}), "file ends before the data is complete"},
        {put("cut.syx", fixtures::TruncatedTo(setBytes, 400)),
         "file ends before the data is complete"},
        {put("status.syx", statusBytes), "a status byte inside a message"},
        {put("outside.syx", fixtures::InsertedAt(setBytes, 266, std::vector<std::uint8_t>{0x05})),
         "a byte outside any message"},
        {put("endless.syx", fixtures::DatalessMessages(2 * kReadLimit / 10)),
         "read limit passed before the data is complete"},
        // The kernel answers a read of this process's memory at address 0 with EIO.
        {"/proc/self/mem", "read error: Input/output error"},
        {path("togood.syx"), ""},
    };
    std::vector<std::string> paths;
    std::string namesErr;
    std::string checkOut;
    for (const auto& f : files) {
        paths.push_back(f.path);
        if (!f.reason.empty()) namesErr += "bankwright-dump: " + f.path + ": " + f.reason + "\n";
        const bool skipped = f.reason == "not a regular file" || f.reason == "is a folder" ||
                             f.reason.rfind("cannot", 0) == 0;
        const bool readFailed = f.reason.rfind("read error", 0) == 0;
        checkOut += f.path + (f.reason.empty() ? "\tsound\t" : "\tunreadable\t") +
                    (f.reason.empty() ? "Load Patch Set reads it as System Exclusive"
                     : readFailed     ? "failed: " + f.reason
                                      : (skipped ? "skipped: " : "no load reads it: ") + f.reason) +
                    "\n";
    }
    for (const char* command : {"names", "dups"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command};
        args.insert(args.end(), paths.begin(), paths.end());
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, namesErr);
        if (std::string(command) == "names") {
            EXPECT_EQ(r.out, SetNameLines(path("togood.syx"), fixtures::SampleSet(5)));
        } else {
            EXPECT_EQ(r.out, "");
        }
    }
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), paths.begin(), paths.end());
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, checkOut);
    EXPECT_EQ(r.err, "");
    for (const auto& f : files) {
        if (f.reason.empty()) continue;
        const ToolRun c = run({"convert", f.path, path("out.syx")});
        EXPECT_EQ(c.status, 1) << f.path;
        EXPECT_EQ(c.err, "bankwright-dump: " + f.path + ": " + f.reason + "\n");
        EXPECT_FALSE(exists(path("out.syx")));
    }
}

// Opening a FIFO or a device can have effects of its own (a watchdog arms on open), so what is
// not a regular file must be refused from its stat, before any open. inotify reports every open
// of the watched FIFO and folder, also through a link, and nothing for a stat.
TEST_F(NamesAndCheck, WhatIsNotARegularFileIsNeverOpened) {
    ASSERT_EQ(::mkfifo(path("fifo.syx").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(path("folder.syx").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("fifo.syx", path("link.syx").c_str()), 0);
    // The descriptor must not block: with no event queued, read then returns -1 at once, which is
    // the result wanted below. A blocking one would wait forever in the passing case.
    const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    // The watches need the FIFO and the folder to exist already. The link needs none of its own,
    // since a watch belongs to the file itself and an open through the link is reported there too.
    for (const char* name : {"fifo.syx", "folder.syx"}) {
        ASSERT_GE(::inotify_add_watch(events, path(name).c_str(), IN_OPEN), 0) << name;
    }
    const std::vector<std::string> odd = {path("fifo.syx"), path("folder.syx"), path("link.syx")};
    // The runs cover each command with the options that change how it reads or reports, so a path
    // to the file that skips the check on its kind shows up under its own trace.
    const std::vector<std::vector<std::string>> runs = {
        {"check", "--verbose"}, {"names"},   {"names", "--printout"}, {"dups"}, {"convert"},
        {"convert", "--patch"}, {"extract"},
    };
    for (const auto& command : runs) {
        for (const std::string& file : odd) {
            std::vector<std::string> args = command;
            args.push_back(file);
            // Arguments go in the order file, patch, output: extract takes a patch number between
            // the two paths, and convert goes straight to the output.
            if (command[0] == "extract") args.push_back("1-1");
            if (command[0] == "convert" || command[0] == "extract") args.push_back(path("out.syx"));
            SCOPED_TRACE(args[0] + " " + file);
            const ToolRun r = run(args);
            EXPECT_EQ(r.status, 1);
            // check gives its refusal on stdout and the other commands on stderr, so the two are
            // searched together.
            const std::string said = r.out + r.err;
            EXPECT_TRUE(said.find("not a regular file") != std::string::npos ||
                        said.find("is a folder") != std::string::npos)
                << said;
            // A buffer too small for the next event would make read fail as well and look like an
            // empty queue. One event needs at most 16 bytes and a name of 256 with its end, so
            // 4096 is ample. Reading after each run ties an open to the command that made it.
            std::array<char, 4096> buffer{};
            EXPECT_LT(::read(events, buffer.data(), buffer.size()), 0) << "opened";
        }
    }
    EXPECT_FALSE(exists(path("out.syx")));
    ::close(events);
}

// Paths are bytes as given; a tab, a line end or a backslash is written escaped, and so is every
// byte a terminal takes as a command (C0 controls, DEL, C1 controls as UTF-8 has them) and every
// byte outside well-formed UTF-8, in the lines, in the reasons and in the printout's heading
// alike. UTF-8 letters stay.
TEST_F(NamesAndCheck, PathsAsGiven) {
    const PatchData patch = fixtures::SamplePatch(3);
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"tab\there.syx", "tab\\there.syx"},
        {"line\nend\r.syx", "line\\nend\\r.syx"},
        {"back\\slash.syx", "back\\\\slash.syx"},
        {"caf\xe9 \xff.syx", "caf\\xE9 \\xFF.syx"},
        // CSI of an 8-bit terminal.
        {"csi\x9b"
         "31m.syx",
         "csi\\x9B31m.syx"},
        {"\x1b]0;owned\x07.syx", "\\x1B]0;owned\\x07.syx"},
        {"\x1b[31mred.syx", "\\x1B[31mred.syx"},
        {"\x01\x1f\x7f.syx", "\\x01\\x1F\\x7F.syx"},
        {"csi\xc2\x9b"
         "31m.syx",
         "csi\\xC2\\x9B31m.syx"},
        {"c1\xc2\x80\xc2\x9f.syx", "c1\\xC2\\x80\\xC2\\x9F.syx"},
        // UTF-8 letters whose second byte lies in 80h..9Fh stay; a lone C2h does not.
        {"\xc3\x89t\xc3\xa9 \xd0\x90 \xc2\xa9 \xc2.syx",
         "\xc3\x89t\xc3\xa9 \xd0\x90 \xc2\xa9 \\xC2.syx"},
        // The longest forms at the edges of the table stay: U+FFFD, U+1F3B9, U+10FFFF.
        {"\xef\xbf\xbd \xf0\x9f\x8e\xb9 \xf4\x8f\xbf\xbf.syx",
         "\xef\xbf\xbd \xf0\x9f\x8e\xb9 \xf4\x8f\xbf\xbf.syx"},
        // Overlong forms of '/' and of U+07FF, a surrogate, past U+10FFFF, a lead byte cut
        // short and continuation bytes alone: each byte on its own.
        {"\xc0\xaf \xe0\x9f\xbf.syx", "\\xC0\\xAF \\xE0\\x9F\\xBF.syx"},
        {"\xed\xa0\x80 \xf4\x90\x80\x80.syx", "\\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80.syx"},
        {"\xe2\x82x \x80\xbf \xf8\x88.syx", "\\xE2\\x82x \\x80\\xBF \\xF8\\x88.syx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string p = put(c.name, PatchFileOf(patch));
        const ToolRun r = run({"names", p});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, dir_ + "/" + c.shown + "\t-\tPatch 3\n");
        const ToolRun missing = run({"names", p + "x"});
        EXPECT_EQ(missing.err,
                  "bankwright-dump: " + dir_ + "/" + c.shown +
                      "x: cannot open the file for reading: No such file or directory\n");
        const ToolRun check = run({"check", p});
        EXPECT_EQ(check.out.substr(0, check.out.find('\t')), dir_ + "/" + c.shown);
        const std::string set = put(c.name + ".set", SetFileOf(fixtures::SampleSet(1)));
        const ToolRun printout = run({"names", "--printout", set});
        EXPECT_EQ(printout.status, 0) << printout.err;
        EXPECT_NE(printout.out.find(dir_ + "/" + c.shown + ".set"), std::string::npos)
            << printout.out;
        const ToolRun usage = run({"names", "--" + c.name});
        EXPECT_EQ(usage.status, 2);
        EXPECT_NE(usage.err.find("'--" + c.shown + "'"), std::string::npos) << usage.err;
    }
}

TEST_F(NamesAndCheck, NamesAsTheWindowShowsThem) {
    // Codes of 64 and above give no character; trailing spaces go, inner and leading ones stay.
    SetStream set = fixtures::SampleSet(0);
    // Traced to the expected " Soft Pad": the leading 0 stays as a space, 19 and 41 give "So", 100
    // gives nothing at all, not even a space, 32 and 46 give "ft", the inner 0 stays, and 16, 27,
    // 30 give "Pad". The eight zeros at the end are trimmed.
    const std::uint8_t codes[18] = {0, 19, 41, 100, 32, 46, 0, 16, 27, 30, 0, 0, 0, 0, 0, 0, 0, 0};
    std::copy(std::begin(codes), std::end(codes), set.begin() + kNameFirstCell);
    // One patch further on, so this is the name of 1-2. Trimming leaves it empty, yet its line
    // must still be there and end in the tab.
    std::fill_n(set.begin() + kPatchBytes + kNameFirstCell, 18, 0);  // all spaces
    const std::string p = put("set.syx", SetFileOf(set));
    const auto lines = Lines(run({"names", p}).out);
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines[0], p + "\t1-1\t Soft Pad");
    EXPECT_EQ(lines[1], p + "\t1-2\t");
    // The last patch was not touched: it is number 63 counted from 0, and 8-8 counted in banks of
    // eight from 1.
    EXPECT_EQ(lines[63], p + "\t8-8\tPatch 63");
}

TEST_F(NamesAndCheck, Printout) {
    const std::string set = put("set.syx", SetFileOf(fixtures::SampleSet(0)));
    const std::string one = put("one.syx", PatchFileOf(fixtures::SamplePatch(1)));
    const ToolRun r = run({"names", "--printout", set, one});
    // The single patch is refused for want of a whole set and makes the status 1, but the set
    // named before it is still printed in full.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "bankwright-dump: " + one + ": file ends before the data is complete\n");
    std::vector<std::string> names;
    // The printout sets names in fixed columns, so the expected ones are padded, unlike those in
    // the plain names lines.
    for (int p = 0; p < kSetPatches; ++p) names.push_back(Padded("Patch " + std::to_string(p)));
    std::string expected;
    for (const std::string& line : ExpectedPrintout(set, names)) expected += line + "\n";
    EXPECT_EQ(r.out, expected);
    const auto lines = Lines(r.out);
    // The counts are written as numbers, apart from the helper that built the expected text, so a
    // change of layout in both the helper and the tool would still be noticed.
    ASSERT_EQ(lines.size(), 34u);
    EXPECT_EQ(lines[2].size(), 47u);
    EXPECT_EQ(lines[33].size(), 48u);
}

// A Bulk Dump of `set` with its reverb area, and the same capture with what sequencers put first
// and the instrument's handshake around the data.
std::vector<std::uint8_t> BulkOf(const SetStream& set) {
    return fixtures::BulkDump(set, fixtures::SampleReverb(1));
}
// The leading messages go in at offset 0, ahead of the handshake. check --verbose counts them as
// stepped over: the GS reset as another Roland model, and the other three as other makers or
// universal.
std::vector<std::uint8_t> CaptureOf(const SetStream& set) {
    std::vector<std::uint8_t> leading = fixtures::GsReset();
    for (const auto& m :
         {fixtures::GmSystemOn(), fixtures::IdentityReply(), fixtures::OtherMakerMessage()}) {
        leading.insert(leading.end(), m.begin(), m.end());
    }
    return fixtures::InsertedAt(fixtures::HandshakeCapture(set, fixtures::SetFileLayout()), 0,
                                leading);
}

TEST_F(NamesAndCheck, CheckVerbose) {
    const SetStream sample = fixtures::SampleSet(2);
    auto layout = fixtures::SetFileLayout();
    layout.device = 0x10;
    layout.wrongChecksums = true;
    layout.extraMessages = 3;  // from 03-60-00 on: the start of a reverb area, and no more
    const auto odd = fixtures::SysExDump(sample, layout);
    const auto bulk = BulkOf(sample);
    const auto capture = CaptureOf(sample);
    const struct {
        std::string name;
        std::vector<std::uint8_t> bytes;
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"own.syx",
         SetFileOf(sample),
         0,
         {"  form: System Exclusive", "  as a set: loads", "  as a single patch: loads",
          "  data messages: 112 (112 read to their F7h)", "  device IDs: 00h; commands: 12h",
          "  addresses: follow on from 02-00-00, as in a set dump", "  wrong checksums: 0",
          "  bytes read: 29792; after the data: 0"}},
        {"odd.syx",
         odd,
         1,
         {"  data messages: 115 (115 read to their F7h)", "  device IDs: 10h; commands: 12h",
          "  wrong checksums: 115",
          "  besides the patches: the reverb types 17 to 32, from 03-60-00, incomplete: file ends "
          "before the data is complete (convert writes the patches only)",
          "  bytes read: " + std::to_string(odd.size()) + "; after the data: 0"}},
        {"one.syx",
         PatchFileOf(fixtures::SamplePatch(4)),
         0,
         {"  as a set: fails: file ends before the data is complete", "  as a single patch: loads",
          "  data messages: 2 (2 read to their F7h)",
          "  addresses: follow on from 00-00-00, as in a patch dump",
          "  bytes read: 468; after the data: 0"}},
        {"raw.d50",
         fixtures::RawDump(sample, 100),
         0,
         {"  form: raw data", "  bytes read: 28672; after the data: 100"}},
        // Load Patch reads its first patch whole, but the file ends inside a message.
        {"cut.syx",
         fixtures::TruncatedTo(SetFileOf(sample), 1000),
         1,
         {"  as a set: fails: file ends before the data is complete", "  as a single patch: loads",
          "  bytes read: 532; after the data: 468"}},
        {"capture.syx",
         capture,
         0,
         {"  data messages: 112 (112 read to their F7h)", "  device IDs: 00h; commands: 42h",
          "  stepped over: 2 handshake, 1 other Roland models, 3 other makers or universal",
          "  bytes read: " + std::to_string(capture.size()) + "; after the data: 0"}},
        {"bulk.syx",
         bulk,
         0,
         {"  data messages: 136 (136 read to their F7h)",
          "  besides the patches: the reverb types 17 to 32, from 03-60-00 (Save Patch Set does "
          "not write them; convert does)",
          "  bytes read: 36048; after the data: 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = put(c.name, c.bytes);
        const ToolRun r = run({"check", "--verbose", p});
        EXPECT_EQ(r.status, c.status);
        const auto lines = Lines(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind(p + "\t", 0), 0u);
        for (const std::string& want : c.lines) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << "\n"
                                                                                << r.out;
        }
    }
}

// Sound or not: a file the window loads is no sound D-50 file when it is cut off before the
// F7h of the message holding the last data byte (of a Bulk Dump, the last reverb byte), or when
// its raw data hold a byte no patch holds. What the window does with it stays as it was.
TEST_F(NamesAndCheck, CheckVerdicts) {
    const SetStream set = fixtures::SampleSet(6);
    const auto own = SetFileOf(set);
    const auto bulk = BulkOf(set);
    const auto patch = PatchFileOf(fixtures::SamplePatch(6));
    auto lax = fixtures::SetFileLayout();
    lax.device = 0x10;
    lax.wrongChecksums = true;
    lax.dataPerMessage = 128;
    const auto laxDump =
        fixtures::InsertedAt(fixtures::SysExDump(set, lax), 138, fixtures::OtherMakerMessage());
    // The last checksum, then an F0h where its F7h belongs.
    auto noEnd = fixtures::TruncatedTo(own, own.size() - 1);
    const auto next = fixtures::DatalessMessages(1);
    noEnd.insert(noEnd.end(), next.begin(), next.end());
    SetStream high = set;
    high[20000] = 0x80;
    PatchData highPatch = fixtures::SamplePatch(6);
    highPatch[447] = 0xFF;
    auto trailingHigh = fixtures::RawDump(set);
    trailingHigh.push_back(0xFF);
    auto cutTrailer = own;
    cutTrailer.insert(cutTrailer.end(), {0xF0, 0x43, 0x10});
    const std::size_t reverbStart = own.size();  // the Bulk Dump's first reverb message

    const std::string setLoads = "Load Patch Set reads it as System Exclusive";
    const std::string patchLoads =
        "Load Patch reads it as System Exclusive; Load Patch Set fails: file ends before the data "
        "is complete";
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string verdict;
        int status;
    } cases[] = {
        {"own set", own, setLoads, 0},
        {"Bulk Dump", bulk, setLoads, 0},
        {"handshake capture", CaptureOf(set), setLoads, 0},
        {"other device, wrong checksums, 128 per message, a message stepped over", laxDump,
         setLoads, 0},
        {"set cut right after its last data byte", fixtures::TruncatedTo(own, own.size() - 2),
         setLoads + "; unsound: cut off inside a message", 1},
        {"set whose last message ends with a new one", noEnd,
         setLoads + "; unsound: a status byte inside a message", 1},
        {"set and a cut message after it", cutTrailer,
         setLoads + "; unsound: cut off inside a message", 1},
        {"patch cut right after its last data byte", fixtures::TruncatedTo(patch, patch.size() - 2),
         patchLoads + "; unsound: cut off inside a message", 1},
        {"Bulk Dump cut inside a reverb message",
         fixtures::TruncatedTo(bulk, reverbStart + 3 * 266 + 100),
         setLoads + "; unsound: cut off inside a message", 1},
        {"Bulk Dump cut between reverb messages",
         fixtures::TruncatedTo(bulk, reverbStart + 3 * 266),
         setLoads + "; unsound: cut off between messages", 1},
        {"Bulk Dump cut right after its last reverb byte",
         fixtures::TruncatedTo(bulk, bulk.size() - 2),
         setLoads + "; unsound: cut off inside a message", 1},
        {"raw set with a byte of 80h", fixtures::RawDump(high),
         "Load Patch Set reads it as raw data; unsound: raw data with a byte of 80h or above", 1},
        {"raw patch with a byte of FFh", fixtures::RawDump(highPatch),
         "Load Patch reads it as raw data; Load Patch Set fails: file ends before the data is "
         "complete; unsound: raw data with a byte of 80h or above",
         1},
        {"raw set with FFh after its data", trailingHigh, "Load Patch Set reads it as raw data", 0},
        {"cut before any load's data", fixtures::TruncatedTo(own, 300),
         "no load reads it: file ends before the data is complete", 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = put("v" + std::to_string(n++) + ".syx", c.bytes);
        const ToolRun r = run({"check", p});
        // The keyword: sound when the file loads and nothing is wrong, unsound when its line says
        // why, unreadable when no load reads it.
        const std::string keyword = c.status == 0 ? "sound"
                                    : c.verdict.find("; unsound: ") != std::string::npos
                                        ? "unsound"
                                        : "unreadable";
        EXPECT_EQ(r.out, p + "\t" + keyword + "\t" + c.verdict + "\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
}  // namespace bw::tool_test
