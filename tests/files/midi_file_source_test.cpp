/*
 * Drives MidiFileSource over MIDI files held in memory and checks both the byte stream it extracts
 * and the error it ends with. Most tests go through Drain, which reads to the end or to a failure;
 * several also put the source under ReadSetFile, to show that a recorded dump loads like a plain
 * one. Expected streams are the very dumps the fixtures wrapped into a file, while the faulty
 * files are cut, patched or built byte by byte with Track. Limits and laziness are checked
 * separately, since both depend on how far the source goes into the file.
 */
#include "files/codecs/midi_file_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "files/codecs/set_file.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "support/codecs/trickle_source.h"

namespace bw {
namespace {

using fixtures::MidiLayout;

using fixtures::TrickleSource;

// What one full read of a source left behind. The stream keeps the bytes that came out before a
// failure, so the error has to be checked as well to know that the stream is complete.
struct Drained {
    std::vector<std::uint8_t> stream;
    MidiError error;
};

// Everything the source yields, read `request` bytes at a time.
Drained Drain(std::span<const std::uint8_t> file, std::size_t request,
              std::size_t fileMost = 1 << 20, std::size_t limit = kReadLimit) {
    // Two piece sizes are in play: fileMost bounds what the file hands to the source in one read,
    // request bounds what the source may hand on.
    TrickleSource trickle(file, fileMost);
    MidiFileSource source(trickle, limit);
    Drained result;
    std::vector<std::uint8_t> buffer(request);
    for (;;) {
        const auto got = source.read(buffer);
        // A failed read and a read of zero bytes both end the loop; only source.error() below
        // tells a fault from a normal end.
        if (!got || *got == 0) break;
        EXPECT_LE(*got, buffer.size());
        // Only the first *got bytes belong to this read; the rest of the buffer may still hold
        // bytes of an earlier one.
        result.stream.insert(result.stream.end(), buffer.begin(), buffer.begin() + *got);
    }
    result.error = source.error();
    return result;
}

// The sample and its seed, 8, are fixed, so tests can compare what they read back with
// SampleSet(8) whatever perMessage is. That value changes only how the cells are split into
// messages.
std::vector<std::uint8_t> SetDump(std::size_t perMessage = 256) {
    auto layout = fixtures::SetFileLayout();
    layout.dataPerMessage = perMessage;
    return fixtures::SysExDump(fixtures::SampleSet(8), layout);
}

// Lets a table row state just the fields that differ from the default layout. The parameter is a
// plain function pointer, so the lambdas passed in cannot capture anything.
MidiLayout With(void (*change)(MidiLayout&)) {
    MidiLayout layout;
    change(layout);
    return layout;
}

// Every way of recording the dump yields exactly the dump's bytes, whatever the read sizes.
TEST(MidiFileSource, YieldsTheRecordedStream) {
    const struct {
        const char* name;
        std::size_t perMessage;
        MidiLayout layout;
    } cases[] = {
        {"format 0, 128-byte messages", 128, MidiLayout{}},
        {"format 0, 256-byte messages", 256, MidiLayout{}},
        {"format 1, conductor track first", 256, With([](MidiLayout& l) {
             l.format = 1;
             l.conductorTrack = true;
         })},
        {"F0h packets and F7h continuations", 128,
         With([](MidiLayout& l) { l.splitMessages = true; })},
        {"channel and meta events between", 256,
         With([](MidiLayout& l) { l.channelEvents = true; })},
        {"an unknown chunk", 256, With([](MidiLayout& l) { l.unknownChunk = true; })},
        {"all of it", 128, With([](MidiLayout& l) {
             l.format = 1;
             l.conductorTrack = true;
             l.splitMessages = true;
             l.channelEvents = true;
             l.unknownChunk = true;
         })},
    };
    for (const auto& c : cases) {
        // The same dump is both the input of the file builder and the expected stream, so it must
        // be built with the row's own message size.
        const auto dump = SetDump(c.perMessage);
        const auto file = fixtures::MidiFile(dump, c.layout);
        // The sizes run from one byte, which splits every multi-byte field and message, to 100000,
        // which is more than the whole dump: 112 messages of 266 bytes make 29792.
        for (const std::size_t request : {1u, 7u, 4096u, 100000u}) {
            for (const std::size_t fileMost : {1u, 13u, 1u << 20}) {
                SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(request) +
                             ", file in pieces of " + std::to_string(fileMost));
                const Drained d = Drain(file, request, fileMost);
                EXPECT_EQ(d.error, MidiError::None) << DescribeMidiError(d.error);
                EXPECT_EQ(fixtures::Mismatch(d.stream, dump), "");
            }
        }
        // And the set reader takes it as it takes the .syx.
        MemorySource memory(file);
        // A second source over the same file, as a source is used up by one pass through it.
        MidiFileSource source(memory);
        const SetFileRead read = ReadSetFile(source);
        ASSERT_EQ(read.error, FileError::None) << c.name;
        EXPECT_EQ(fixtures::Mismatch(read.stream, fixtures::SampleSet(8)), "") << c.name;
    }
}

// Sequencers put a GS reset at the start of a recording: its event is stepped over as a message
// of another model, and the set reader takes the dump after it.
TEST(MidiFileSource, RecordingThatOpensWithAGsReset) {
    // The reset goes in at offset 0, ahead of the first dump message. It is part of the expected
    // stream too: the MIDI source passes it through, and stepping over it is left to ReadSetFile.
    const auto dump = fixtures::InsertedAt(SetDump(), 0, fixtures::GsReset());
    const auto file = fixtures::MidiFile(dump, MidiLayout{});
    const Drained d = Drain(file, 4096, 1u << 20);
    EXPECT_EQ(d.error, MidiError::None) << DescribeMidiError(d.error);
    EXPECT_EQ(fixtures::Mismatch(d.stream, dump), "");
    MemorySource memory(file);
    MidiFileSource source(memory);
    const SetFileRead read = ReadSetFile(source);
    ASSERT_EQ(read.error, FileError::None) << DescribeFileError(read.error);
    EXPECT_EQ(fixtures::Mismatch(read.stream, fixtures::SampleSet(8)), "");
}

// Overwrites the four bytes at offset with length, high byte first: the shifts are 24, 16, 8 and
// 0, so 0x7FFFFFFF is stored as 7F FF FF FF. The file is taken by value, which leaves the caller's
// copy as it was, and at() throws if the field would lie outside it.
std::vector<std::uint8_t> WithLength(std::vector<std::uint8_t> file, std::size_t offset,
                                     std::uint32_t length) {
    for (int i = 0; i < 4; ++i)
        file.at(offset + i) = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    return file;
}

// Wraps raw events in a file with one track: a 14-byte header, the 8-byte chunk header, then the
// events from offset 22. The chunk length is always right for the events given and no end-of-track
// event is added, so a fault in a row comes from the events or the format alone.
std::vector<std::uint8_t> Track(std::vector<std::uint8_t> events, int format = 0) {
    std::vector<std::uint8_t> file = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format), 0, 1, 0, 96};
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    const auto n = static_cast<std::uint32_t>(events.size());
    file.insert(file.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

// Each row holds one fault and the exact error it must give. Where a length is too great, the row
// tells which boundary is met first: a cut file gives PastFile even if the chunk claims far more,
// whereas an event that overruns its chunk gives PastChunk.
TEST(MidiFileSource, Failures) {
    const auto dump = SetDump();
    const auto file = fixtures::MidiFile(dump, MidiLayout{});
    const std::size_t trackLength = fixtures::TrackLengthOffset(MidiLayout{});
    // A sound event of one short message: delta 0, F0h, length 3, then 41 10 F7. Used in the rows
    // whose fault lies elsewhere, in the format number or in a cut chunk header.
    const std::vector<std::uint8_t> sysex = {0x00, 0xF0, 0x03, 0x41, 0x10, 0xF7};
    // In the byte rows the first 00 is a delta time. The 5-byte length is 81 80 80 80 00: four
    // bytes with the high bit set ask for a fifth, one more than a MIDI length may have. In the
    // meta event row, 3C after FF 01 00 fails although a 90h status came earlier, because the meta
    // event cancels running status.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        MidiError error;
    } cases[] = {
        {"cut file", fixtures::TruncatedTo(file, file.size() / 2), MidiError::PastFile},
        {"cut chunk",
         fixtures::MidiFile(dump, With([](MidiLayout& l) { l.trackLengthChange = -5000; })),
         MidiError::PastChunk},
        {"track longer than the cut file",
         WithLength(fixtures::TruncatedTo(file, 9000), trackLength, 0x7FFFFFFF),
         MidiError::PastFile},
        {"5-byte delta", fixtures::MidiFile(dump, With([](MidiLayout& l) { l.longDeltaAt = 3; })),
         MidiError::LongDelta},
        {"no System Exclusive", Track({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}),
         MidiError::NoSysEx},
        {"only a header", Track({}), MidiError::NoSysEx},
        {"format 2", Track(sysex, 2), MidiError::UnsupportedFormat},
        {"running status with no status", Track({0x00, 0x3C, 0x64}), MidiError::NoRunningStatus},
        {"running status after a meta event",
         Track({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00}),
         MidiError::NoRunningStatus},
        {"F1h status", Track({0x00, 0xF1, 0x00}), MidiError::BadStatus},
        {"F8h status", Track({0x00, 0xF8}), MidiError::BadStatus},
        {"status among channel data", Track({0x00, 0x90, 0x3C, 0x90}), MidiError::BadStatus},
        {"5-byte length", Track({0x00, 0xF0, 0x81, 0x80, 0x80, 0x80, 0x00}), MidiError::LongLength},
        {"event length past its chunk", Track({0x00, 0xF0, 0x10, 0x41}), MidiError::PastChunk},
        {"meta length past its chunk", Track({0x00, 0xFF, 0x01, 0x10, 0x41}), MidiError::PastChunk},
        {"delta cut by its chunk", Track({0x00, 0xF0, 0x00, 0x81}), MidiError::PastChunk},
        {"cut header", fixtures::TruncatedTo(file, 10), MidiError::PastFile},
        {"cut chunk header", fixtures::TruncatedTo(Track(sysex), 20), MidiError::PastFile},
        {"not a header",
         std::vector<std::uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 5, 0, 0, 0, 1, 0, 96},
         MidiError::BadHeader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Drain(c.file, 4096).error, c.error)
            << DescribeMidiError(Drain(c.file, 4096).error);
        // One byte at a time on both sides must give the same error, so the verdict cannot depend
        // on where a read happens to end.
        EXPECT_EQ(Drain(c.file, 1, 1).error, c.error);
        // The set reader fails on every one of them, as a read error.
        MemorySource memory(c.file);
        MidiFileSource source(memory);
        // The set reader knows only that its source failed; the precise reason stays in the MIDI
        // source and has to be asked for there.
        EXPECT_EQ(ReadSetFile(source).error, FileError::ReadFailed);
        EXPECT_EQ(source.error(), c.error);
    }
}

// Lazy as the readers are: a fault after the data the reader needs is never reached.
TEST(MidiFileSource, FaultsAfterTheDataAreNotRead) {
    const auto dump = SetDump();
    auto file = fixtures::MidiFile(dump, MidiLayout{});
    // The last four bytes are the end-of-track event, 00 FF 2F 00. F1h is a status the source
    // refuses, as the Failures rows show.
    file.insert(file.end() - 4, {0x00, 0xF1});  // before the end of track, past the last message
    // 22 is the 14-byte file header plus the 8-byte chunk header, so the rest is the track. Its
    // length must grow by the two inserted bytes, or the chunk would end inside the end-of-track
    // event.
    const auto n = static_cast<std::uint32_t>(file.size() - 22);
    file = WithLength(file, fixtures::TrackLengthOffset(MidiLayout{}), n);
    MemorySource memory(file);
    MidiFileSource source(memory);
    EXPECT_EQ(ReadSetFile(source).error, FileError::None);
    // Draining the same file to its end does meet the fault, which proves that the set reader
    // succeeded by stopping early.
    EXPECT_EQ(Drain(file, 4096).error, MidiError::BadStatus);
}

TEST(MidiFileSource, EscapesAndContinuations) {
    // An F7h event outside a message is an escape, skipped; inside one it continues the message;
    // an F0h packet that ends in F7h closes it, so a following F7h event is an escape again.
    const auto file = Track({0x00, 0xF7, 0x02, 0xF8, 0xFA,  // escape
                             0x00, 0xF0, 0x02, 0x41, 0x10,  // F0 41 10
                             0x00, 0xF7, 0x00,              // empty continuation
                             0x00, 0xF7, 0x02, 0x14, 0xF7,  // 14 F7
                             0x00, 0xF7, 0x01, 0x7E,        // escape again
                             0x00, 0xF0, 0x02, 0x01, 0xF7, 0x00, 0xF7, 0x01, 0x55});
    // Reads of three bytes cut across the messages. Of the escapes nothing comes out, neither F8
    // FA nor 7E nor 55, and the empty continuation leaves its message open for 14 F7.
    const Drained d = Drain(file, 3);
    EXPECT_EQ(d.error, MidiError::None);
    EXPECT_EQ(d.stream,
              (std::vector<std::uint8_t>{0xF0, 0x41, 0x10, 0x14, 0xF7, 0xF0, 0x01, 0xF7}));
}

TEST(MidiFileSource, ReadLimitCountsTheFileBytes) {
    // A huge unknown chunk yields no stream bytes but must still stop the read at the limit.
    auto file = Track({0x00, 0xF0, 0x02, 0x41, 0xF7});
    std::vector<std::uint8_t> big = {'J', 'U', 'N', 'K', 0, 0, 0x40, 0};
    big.resize(big.size() + 0x4000, 0x00);
    // Offset 14 is just behind the file header, so the unknown chunk must be passed before the
    // track is reached. Its length field, 00 00 40 00, is 0x4000 and matches the zeros appended.
    // The file comes to 14 + 8 + 16384 + 13 = 16419 bytes.
    file.insert(file.begin() + 14, big.begin(), big.end());
    const struct {
        std::size_t limit;
        MidiError error;
    } cases[] = {{1000, MidiError::OverReadLimit},
                 {file.size() - 1, MidiError::OverReadLimit},
                 {file.size(), MidiError::None},
                 {file.size() + 1, MidiError::None}};
    // A limit equal to the file size still lets the file through; one byte less, 16418, fails. The
    // count of file bytes taken must not pass the limit in either case.
    for (const auto& c : cases) {
        TrickleSource trickle(file, 1 << 20);
        MidiFileSource source(trickle, c.limit);
        std::vector<std::uint8_t> buffer(64);
        while (true) {
            const auto got = source.read(buffer);
            if (!got || *got == 0) break;
        }
        EXPECT_EQ(source.error(), c.error) << c.limit;
        EXPECT_LE(source.fileBytes(), c.limit);
    }
}

// The check needs all eight bytes, the MThd tag and a length of at least 6. A longer header, here
// 00 00 01 00 or 256, is accepted; a length of 5, a seven-byte start or another tag is not.
TEST(MidiFileSource, Header) {
    const struct {
        std::vector<std::uint8_t> head;
        bool midi;
    } cases[] = {
        {{'M', 'T', 'h', 'd', 0, 0, 0, 6}, true},  {{'M', 'T', 'h', 'd', 0, 0, 1, 0}, true},
        {{'M', 'T', 'h', 'd', 0, 0, 0, 5}, false}, {{'M', 'T', 'h', 'd', 0, 0, 0}, false},
        {{'M', 'T', 'r', 'k', 0, 0, 0, 6}, false}, {{0xF0, 'T', 'h', 'd', 0, 0, 0, 6}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsMidiFileHeader(c.head), c.midi);
}

}  // namespace
}  // namespace bw
