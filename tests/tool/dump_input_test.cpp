// The tool's reading of a file another program rewrites meanwhile. The survey's callback, called
// as each read of the file ends, stands in for the other program.
#include "tool/dump_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool/dump_tool.h"
#include "tool/tool_output.h"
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
        MidiFileReading reading;
        Bytes first;
        Bytes rewritten;
        bool everyRead;  // rewritten after every read, or after the first only
    } cases[] = {
        {"set rewritten once", MidiFileReading::AsRawBytes, syx, newSyx, false},
        {"set rewritten on every read", MidiFileReading::AsRawBytes, syx, newSyx, true},
        {"MIDI file rewritten once", MidiFileReading::AsRecordedStream,
         fixtures::MidiFile(syx, midi), fixtures::MidiFile(newSyx, midi), false},
        {"MIDI file rewritten on every read", MidiFileReading::AsRecordedStream,
         fixtures::MidiFile(syx, midi), fixtures::MidiFile(newSyx, midi), true},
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
            EXPECT_EQ(read.failure.error, FileError::ChangedWhileRead);
            EXPECT_EQ(DescribeReadFailure(read.failure), "file changed while it was read");
        } else {
            ASSERT_EQ(read.failure.error, FileError::None) << DescribeReadFailure(read.failure);
            EXPECT_EQ(fixtures::Mismatch(stream, after), "");  // only the new content
            EXPECT_EQ(read.fileSize, Grown(c.rewritten, 1).size());
        }
    }
    // The single-patch read alike.
    const std::string file = put("one.syx", PatchFileOf(fixtures::SamplePatch(2)));
    int reads = 0;
    PatchData data{};
    const InputRead read =
        ReadPatchInput(file, MidiFileReading::AsRawBytes, data, [&](const DumpSurvey&) {
            Rewrite(file, Grown(PatchFileOf(fixtures::SamplePatch(3)), ++reads));
        });
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(read.failure.error, FileError::ChangedWhileRead);
}

// Only a failure of what the file holds lets the single-patch reading try; one of how it could be
// read (it changed, it could not be opened) fails the file, with the system's reason where a
// system call failed.
TEST_F(DumpInput, WhatAFailureSaysAboutTheFile) {
    const std::string changing = put("changing.syx", SetFileOf(fixtures::SampleSet(1)));
    SetStream stream{};
    int reads = 0;
    const InputRead changed =
        ReadSetInput(changing, MidiFileReading::AsRawBytes, stream, [&](const DumpSurvey&) {
            Rewrite(changing, Grown(SetFileOf(fixtures::SampleSet(2)), ++reads));
        });
    ASSERT_EQ(changed.failure.error, FileError::ChangedWhileRead);
    EXPECT_FALSE(changed.contentFailed());

    fixtures::MidiLayout layout;
    layout.longDeltaAt = 3;
    const auto badMidi = fixtures::MidiFile(SetFileOf(fixtures::SampleSet(1)), layout);
    const struct {
        const char* name;
        std::string path;
        MidiFileReading reading;
        bool content;
        std::string reason;
    } cases[] = {
        {"cut short", put("cut.syx", fixtures::TruncatedTo(SetFileOf(fixtures::SampleSet(1)), 900)),
         MidiFileReading::AsRawBytes, true, "file ends before the data is complete"},
        {"a MIDI file's fault", put("bad.mid", badMidi), MidiFileReading::AsRecordedStream, true,
         "MIDI delta time of more than 4 bytes"},
        {"missing", path("none.syx"), MidiFileReading::AsRawBytes, false,
         "cannot open the file for reading: No such file or directory"},
        {"a folder", dir_, MidiFileReading::AsRawBytes, false, "is a folder"},
        {"below a file", put("file", {1}) + "/x.syx", MidiFileReading::AsRawBytes, false,
         "cannot open the file for reading: Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InputRead read = ReadSetInput(c.path, c.reading, stream);
        EXPECT_FALSE(read.ok());
        EXPECT_EQ(read.contentFailed(), c.content);
        if (!c.reason.empty()) {
            EXPECT_EQ(DescribeReadFailure(read.failure), c.reason);
        }
    }
}

// A set file rewritten again and again while names, check and dups read it: it is never quiet, so
// every reading fails the file as changed; the file never passes for a single patch. Each rewrite
// puts a whole set in place, so that whatever a reading sees is a set.
TEST_F(DumpInput, SetChangingUnderTheCommands) {
    const Bytes a = SetFileOf(fixtures::SampleSet(1));
    const Bytes b = SetFileOf(fixtures::SampleSet(60));
    ASSERT_EQ(a.size(), b.size());
    const std::string file = put("changing.syx", a);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Written once before the first command runs, whenever the writer starts.
    ASSERT_EQ(::pwrite(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        for (int n = 0; !stop; ++n) {
            const Bytes& bytes = n % 2 ? a : b;
            if (::pwrite(fd, bytes.data(), bytes.size(), 0) < 0) break;
        }
    });
    // A file that never stays alone for long is never read: each command refuses it.
    for (const char* command : {"names", "check", "dups"}) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        const std::vector<std::string> args = std::string(command) == "dups"
                                                  ? std::vector<std::string>{"dups", file, file}
                                                  : std::vector<std::string>{command, file};
        const int status = RunDumpTool(args, out, err);
        const auto text = [](std::FILE* f) {
            std::string all(static_cast<std::size_t>(std::ftell(f)), '\0');
            std::rewind(f);
            EXPECT_EQ(std::fread(all.data(), 1, all.size(), f), all.size());
            std::fclose(f);
            return all;
        };
        const std::string said = text(out) + text(err);
        SCOPED_TRACE(std::string(command) + ": " + said);
        EXPECT_EQ(said.find("\t-\t"), std::string::npos);
        EXPECT_EQ(said.find("Load Patch reads it"), std::string::npos);
        EXPECT_NE(said.find("changed while it was read"), std::string::npos);
        EXPECT_EQ(status, 1);
    }
    stop = true;
    writer.join();
    ::close(fd);
}

// One description for every part of a read: where a part stopped shows only for the reading on
// to the end, a folder and the system's reason only where they were found.
TEST(ReadFailureText, SaysWhatFailedAndWhere) {
    struct Case {
        ReadFailure failure;
        std::string reason;
    };
    const std::string truncated(DescribeFileError(FileError::Truncated));
    const std::string pastFile(DescribeMidiError(MidiError::PastFile));
    const Case cases[] = {
        {{}, ""},
        {{.part = ReadPart::Ending}, ""},
        {{.error = FileError::Truncated, .insideMessage = true}, truncated},
        {{.part = ReadPart::ReverbArea, .error = FileError::Truncated}, truncated},
        {{.part = ReadPart::Ending, .error = FileError::Truncated, .insideMessage = true},
         "cut off inside a message"},
        {{.part = ReadPart::Ending, .error = FileError::Truncated}, "cut off between messages"},
        {{.error = FileError::ReadFailed, .midiError = MidiError::PastFile}, pastFile},
        {{.part = ReadPart::Ending,
          .error = FileError::ReadFailed,
          .midiError = MidiError::PastFile},
         "cut off inside a MIDI chunk"},
        {{.error = FileError::NotRegularFile, .folder = true}, "is a folder"},
        {{.error = FileError::CannotOpen, .systemError = ENOENT},
         std::string(DescribeFileError(FileError::CannotOpen)) + ": " + SystemReason(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(DescribeReadFailure(c.failure), c.reason);
    }
}

}  // namespace
}  // namespace bw::tool_test
