// The one way a load opens a dump: what the walk is handed for each kind of file and reading.
#include "files/access/dump_open.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "support/files/scratch_folder.h"

namespace bw {
namespace {

using namespace fixtures;

// What one walk saw: the form it was told and every byte its source gave.
struct Walked {
    int walks = 0;
    std::optional<FileForm> form;
    bool throughMidi = false;
    bool unreadable = false;
    std::vector<std::uint8_t> bytes;
};

DumpOpened OpenAndDrain(const DumpInput& input, MidiFileReading reading, Walked& walked) {
    return OpenDump(input, reading, [&](ByteSource& source, const DumpPass& pass) {
        ++walked.walks;
        walked.form = pass.form;
        walked.throughMidi = pass.midi != nullptr;
        walked.unreadable = pass.unreadable;
        walked.bytes.clear();
        std::uint8_t chunk[4096];
        while (const auto n = source.read(chunk)) {
            if (*n == 0) break;
            walked.bytes.insert(walked.bytes.end(), chunk, chunk + *n);
        }
    });
}

// Each form is told from the first bytes, which the walk gets again; a MIDI file is unwrapped
// only when asked, and the window's reading looks at nothing.
TEST(DumpOpen, TellsTheFormAndHandsOnEveryByte) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.isValid());
    const std::vector<std::uint8_t> sysex = SysExDump(SamplePatch(1), PatchFileLayout());
    const std::vector<std::uint8_t> midi = MidiFile(sysex, MidiLayout{});
    const std::vector<std::uint8_t> raw = RawDump(SamplePatch(2));
    const std::vector<std::uint8_t> tiny = {0x4D, 0x54};  // shorter than a MIDI header
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& bytes;
        MidiFileReading reading;
        std::optional<FileForm> form;
        bool throughMidi;
        const std::vector<std::uint8_t>& walkedBytes;
    };
    const Case cases[] = {
        {"sysex", sysex, MidiFileReading::AsRawBytes, FileForm::SystemExclusive, false, sysex},
        {"raw", raw, MidiFileReading::AsRecordedStream, FileForm::Raw, false, raw},
        {"tiny", tiny, MidiFileReading::AsRecordedStream, FileForm::Raw, false, tiny},
        {"midi-raw", midi, MidiFileReading::AsRawBytes, FileForm::MidiFile, false, midi},
        {"midi", midi, MidiFileReading::AsRecordedStream, FileForm::MidiFile, true, sysex},
        {"window", midi, MidiFileReading::NotLookedFor, std::nullopt, false, midi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / c.name;
        ASSERT_TRUE(testing::WriteFileBytes(path, c.bytes));
        Walked walked;
        const DumpOpened opened = OpenAndDrain(DumpInput{path}, c.reading, walked);
        EXPECT_EQ(opened.error, FileError::None);
        EXPECT_EQ(walked.walks, 1);
        EXPECT_EQ(walked.form, c.form);
        EXPECT_EQ(walked.throughMidi, c.throughMidi);
        EXPECT_FALSE(walked.unreadable);
        EXPECT_EQ(walked.bytes, c.walkedBytes);
    }
}

// Standard input is read once, into its copy, and every opening of it reads that copy.
TEST(DumpOpen, ReadsStandardInputsCopy) {
    const std::vector<std::uint8_t> sysex = SysExDump(SamplePatch(3), PatchFileLayout());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], sysex.data(), sysex.size()), static_cast<ssize_t>(sysex.size()));
    ::close(fds[1]);
    StandardInput input(fds[0]);
    for (int time = 0; time < 2; ++time) {
        Walked walked;
        const DumpOpened opened =
            OpenAndDrain(DumpInput{"-", &input}, MidiFileReading::AsRawBytes, walked);
        EXPECT_EQ(opened.error, FileError::None);
        EXPECT_EQ(walked.form, FileForm::SystemExclusive);
        EXPECT_EQ(walked.bytes, sysex);
    }
    ::close(fds[0]);
}

// A failed open reports itself and walks nothing.
TEST(DumpOpen, AFailedOpenWalksNothing) {
    testing::ScratchFolder folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        std::filesystem::path path;
        FileError error;
        int systemError;
        bool folder;
    };
    const Case cases[] = {
        {folder / "missing.syx", FileError::CannotOpen, ENOENT, false},
        {folder.path(), FileError::NotRegularFile, 0, true},
        {"/dev/null", FileError::NotRegularFile, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        Walked walked;
        const DumpOpened opened =
            OpenAndDrain(DumpInput{c.path}, MidiFileReading::AsRawBytes, walked);
        EXPECT_EQ(opened.error, c.error);
        EXPECT_EQ(opened.systemError, c.systemError);
        EXPECT_EQ(opened.folder, c.folder);
        EXPECT_EQ(walked.walks, 0);
    }
}

}  // namespace
}  // namespace bw
