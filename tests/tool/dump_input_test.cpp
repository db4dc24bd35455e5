// The tool's reading of a file another program rewrites meanwhile. The survey's callback, called
// as each read of the file ends, stands in for the other program.
#include "tool/dump_input.h"

#include <fstream>

#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using DumpInput = DumpToolTest;
using Bytes = std::vector<std::uint8_t>;

// Rewrites the file in place (the same file, as an editor saving without a new file does).
void Rewrite(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

// `bytes` and `extra` bytes of 00h after them: nothing a reader reads, but a size of its own,
// so each rewrite shows however coarse the file system's clock is.
Bytes Grown(Bytes bytes, std::size_t extra) {
    bytes.insert(bytes.end(), extra, 0x00);
    return bytes;
}

TEST_F(DumpInput, FileRewrittenWhileRead) {
    const SetStream before = fixtures::SampleSet(1);
    const SetStream after = fixtures::SampleSet(40);
    const Bytes syx = SetFileOf(before);
    const Bytes newSyx = SetFileOf(after);
    const fixtures::MidiLayout midi;
    const struct {
        const char* name;
        Reading reading;
        Bytes first;
        Bytes rewritten;
        bool everyRead;  // rewritten after every read, or after the first only
    } cases[] = {
        {"set rewritten once", Reading::Window, syx, newSyx, false},
        {"set rewritten on every read", Reading::Window, syx, newSyx, true},
        {"MIDI file rewritten once", Reading::Convert, fixtures::MidiFile(syx, midi),
         fixtures::MidiFile(newSyx, midi), false},
        {"MIDI file rewritten on every read", Reading::Convert, fixtures::MidiFile(syx, midi),
         fixtures::MidiFile(newSyx, midi), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = put("f" + std::to_string(n++), c.first);
        int reads = 0;
        const Surveyed rewrite = [&](const DumpSurvey&) {
            ++reads;
            if (c.everyRead || reads == 1) Rewrite(file, Grown(c.rewritten, reads));
        };
        SetStream stream{};
        const InputRead read = ReadSetInput(file, c.reading, stream, rewrite);
        EXPECT_EQ(reads, 2);
        if (c.everyRead) {
            EXPECT_EQ(read.error, FileError::ChangedWhileRead);
            EXPECT_EQ(InputReason(read), "file changed while it was read");
        } else {
            ASSERT_EQ(read.error, FileError::None) << InputReason(read);
            EXPECT_EQ(fixtures::Mismatch(stream, after), "");  // only the new content
            EXPECT_EQ(read.fileSize, Grown(c.rewritten, 1).size());
        }
    }
    // The single-patch read alike.
    const std::string file = put("one.syx", PatchFileOf(fixtures::SamplePatch(2)));
    int reads = 0;
    PatchData data{};
    const InputRead read = ReadPatchInput(file, Reading::Window, data, [&](const DumpSurvey&) {
        Rewrite(file, Grown(PatchFileOf(fixtures::SamplePatch(3)), ++reads));
    });
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(read.error, FileError::ChangedWhileRead);
}

}  // namespace
}  // namespace bw::tool_test
