// Reading every set of a file: sets one after another in System Exclusive, a Bulk Dump's reverb
// area between them, what ends the reading after the last whole set, and the read limit counted
// per set.
#include <cstdint>
#include <string>
#include <vector>

#include "files/codecs/bulk_dump.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool/dump_input.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using EverySet = DumpToolTest;
using Bytes = std::vector<std::uint8_t>;

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes SetFile(int seed) {
    return SetFileOf(fixtures::SampleSet(seed));
}

TEST_F(EverySet, FindsEachSetAndWhatFollowsTheLast) {
    const Bytes reverb = fixtures::SampleReverb(7);
    const SetStream b = fixtures::SampleSet(2);
    // Two sets as one stream of data in messages of 256 bytes that run across the sets' border.
    const SetStream a = fixtures::SampleSet(1);
    Bytes twoStreams(a.begin(), a.end());
    twoStreams.insert(twoStreams.end(), b.begin(), b.end());
    fixtures::DumpLayout odd = fixtures::SetFileLayout();
    odd.dataPerMessage = 200;
    // From 00-00-00, so that the second set's data do not go on at 03-60-00 as a reverb area does.
    odd.firstAddress = 0;
    const Bytes secondTo10000 = fixtures::TruncatedTo(SetFile(2), 10000);
    const Bytes fiveMessages =
        fixtures::TruncatedTo(SetFile(2), fixtures::MessageStart(fixtures::SetFileLayout(), 5));
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<int> seeds;  // of the sets found, in order
        int reverbAfter;         // the set (from 1) a reverb area follows, 0: none
        ReverbFound reverb;      // what became of that area
        std::string ending;      // what kept the reading from a clean end
        bool insideMessage;
        std::size_t dataBytesAfter;
    } cases[] = {
        {"one set", SetFile(1), {1}, 0, ReverbFound::None, "", false, 0},
        {"two sets, cat a b",
         Joined({SetFile(1), SetFile(2)}),
         {1, 2},
         0,
         ReverbFound::None,
         "",
         false,
         0},
        {"a Bulk Dump in the middle of three",
         Joined({SetFile(1), fixtures::BulkDump(b, reverb), SetFile(3)}),
         {1, 2, 3},
         2,
         ReverbFound::Complete,
         "",
         false,
         0},
        {"a Bulk Dump last",
         Joined({SetFile(1), fixtures::BulkDump(b, reverb)}),
         {1, 2},
         2,
         ReverbFound::Complete,
         "",
         false,
         0},
        {"messages across the sets' border",
         fixtures::SysExDump(twoStreams, odd),
         {1, 2},
         0,
         ReverbFound::None,
         "",
         false,
         0},
        {"stepped-over messages after the last",
         Joined({SetFile(1), SetFile(2), fixtures::GsReset(), fixtures::IdentityReply()}),
         {1, 2},
         0,
         ReverbFound::None,
         "",
         false,
         0},
        {"second set cut off at 10,000 bytes",
         Joined({SetFile(1), secondTo10000}),
         {1},
         0,
         ReverbFound::None,
         "file ends before the data is complete",
         true,
         // 37 whole messages of 266 bytes, then 150 bytes of the next from its offset 8
         37 * 256 + 150},
        {"second set cut off between messages",
         Joined({SetFile(1), fiveMessages}),
         {1},
         0,
         ReverbFound::None,
         "file ends before the data is complete",
         false,
         5 * 256},
        // Its checksum would be data at 03-60-00: the start of a reverb area, cut off.
        {"last message cut off before its F7h",
         fixtures::TruncatedTo(SetFile(1), 29791),
         {1},
         1,
         ReverbFound::Incomplete,
         "file ends before the data is complete",
         true,
         1},
        {"a byte outside any message",
         Joined({SetFile(1), SetFile(2), {0x20}}),
         {1, 2},
         0,
         ReverbFound::None,
         std::string(DescribeFileError(FileError::OutsideMessage)),
         false,
         0},
        {"raw data holds one set",
         Joined({fixtures::RawDump(fixtures::SampleSet(1)), fixtures::RawDump(b)}),
         {1},
         0,
         ReverbFound::None,
         "",
         false,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = put("sets.syx", c.bytes);
        const SetsRead read = ReadEverySet(file, MidiFileReading::AsRecordedStream);
        ASSERT_TRUE(read.read.ok()) << DescribeReadFailure(read.read.failure);
        ASSERT_EQ(read.sets.size(), c.seeds.size());
        for (std::size_t k = 0; k < c.seeds.size(); ++k) {
            SCOPED_TRACE("set " + std::to_string(k + 1));
            EXPECT_EQ(fixtures::Mismatch(read.sets[k].stream, fixtures::SampleSet(c.seeds[k])), "");
            const bool reverbHere = static_cast<int>(k) + 1 == c.reverbAfter;
            EXPECT_EQ(read.sets[k].reverb, reverbHere ? c.reverb : ReverbFound::None);
            if (reverbHere && c.reverb == ReverbFound::Complete) {
                EXPECT_EQ(fixtures::Mismatch(read.sets[k].area, reverb), "");
            }
        }
        EXPECT_EQ(
            std::string(read.read.ending.failed() ? DescribeFileError(read.read.ending.error) : ""),
            c.ending);
        EXPECT_EQ(read.read.ending.insideMessage, c.insideMessage);
        EXPECT_EQ(read.dataBytesAfter, c.dataBytesAfter);
    }
}

// The first set fails as the set reader fails; `most` stops the reading after the k-th set.
TEST_F(EverySet, FirstSetFailsAndReadingStopsAtK) {
    const std::string cut = put("cut.syx", fixtures::TruncatedTo(SetFile(1), 900));
    const SetsRead failed = ReadEverySet(cut, MidiFileReading::AsRecordedStream);
    EXPECT_EQ(failed.read.failure.error, FileError::Truncated);
    EXPECT_TRUE(failed.sets.empty());

    // After the second set, garbage the reading never gets to.
    const std::string three =
        put("three.syx", Joined({SetFile(1), SetFile(2), SetFile(3), {0x20}}));
    const SetsRead two = ReadEverySet(three, MidiFileReading::AsRecordedStream, {}, 2);
    ASSERT_EQ(two.sets.size(), 2u);
    EXPECT_EQ(fixtures::Mismatch(two.sets[1].stream, fixtures::SampleSet(2)), "");
    EXPECT_FALSE(two.read.ending.failed());

    // The first set alone still keeps the reverb area after it, as convert does.
    const Bytes reverb = fixtures::SampleReverb(3);
    const std::string bulk =
        put("bulk.syx", Joined({fixtures::BulkDump(fixtures::SampleSet(1), reverb), SetFile(2)}));
    const SetsRead first = ReadEverySet(bulk, MidiFileReading::AsRecordedStream, {}, 1);
    ASSERT_EQ(first.sets.size(), 1u);
    EXPECT_EQ(first.sets[0].reverb, ReverbFound::Complete);
    EXPECT_EQ(first.read.reverb, ReverbFound::Complete);
}

// The read limit counts from the end of the set before: more sets than fit in one limit are read,
// while a run of messages without data that never ends is still stopped.
TEST_F(EverySet, ReadLimitCountsPerSet) {
    Bytes many;
    const std::size_t count = kReadLimit / kSetFileBytes + 5;
    for (std::size_t k = 0; k < count; ++k) {
        const Bytes set = SetFile(static_cast<int>(k % 50));
        many.insert(many.end(), set.begin(), set.end());
    }
    const SetsRead all = ReadEverySet(put("many.syx", many), MidiFileReading::AsRecordedStream);
    ASSERT_TRUE(all.read.ok());
    EXPECT_EQ(all.sets.size(), count);
    EXPECT_FALSE(all.read.ending.failed()) << DescribeReadFailure(all.read.ending);

    const Bytes endless =
        Joined({SetFile(1), fixtures::DatalessMessages(kReadLimit / 10 + 1), SetFile(2)});
    const SetsRead stopped =
        ReadEverySet(put("endless.syx", endless), MidiFileReading::AsRecordedStream);
    ASSERT_EQ(stopped.sets.size(), 1u);
    EXPECT_EQ(stopped.read.ending.error, FileError::OverReadLimit);
}

// A Standard MIDI File's recorded stream goes on through every set it records.
TEST_F(EverySet, MidiFileRecordingTwoSets) {
    const std::string file = put(
        "two.mid", fixtures::MidiFile(Joined({SetFile(4), SetFile(5)}), fixtures::MidiLayout{}));
    const SetsRead read = ReadEverySet(file, MidiFileReading::AsRecordedStream);
    ASSERT_TRUE(read.read.ok()) << DescribeReadFailure(read.read.failure);
    ASSERT_EQ(read.sets.size(), 2u);
    EXPECT_EQ(fixtures::Mismatch(read.sets[1].stream, fixtures::SampleSet(5)), "");
    EXPECT_FALSE(read.read.ending.failed()) << DescribeReadFailure(read.read.ending);
}

}  // namespace
}  // namespace bw::tool_test
