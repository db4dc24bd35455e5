// Going on past the set: the walk read in parts against the reference walk of the whole, the
// reverb area of a Bulk Dump, and the Bulk Dump as the tool writes it.
#include "files/codecs/bulk_dump.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "files/codecs/byte_source.h"
#include "files/codecs/set_file.h"
#include "support/codecs/counting_source.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/reference_walk.h"
#include "support/codecs/trickle_source.h"

namespace bw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts both data areas end to end with no message framing: the set's 28672 bytes, then the reverb
// area's 6016, 34688 in all. Index kSetBytes of the result is therefore the first reverb byte,
// which FirstCellAddress relies on.
Bytes Joined(const SetStream& set, const Bytes& reverb) {
    Bytes data(set.begin(), set.end());
    data.insert(data.end(), reverb.begin(), reverb.end());
    return data;
}

// The files a walk goes on in: Bulk Dumps in several forms, and files whose data end or break
// right after the set.
struct Sample {
    std::string name;
    Bytes bytes;
};

std::vector<Sample> Samples() {
    const SetStream set = fixtures::SampleSet(11);
    const Bytes reverb = fixtures::SampleReverb(2);
    const Bytes data = Joined(set, reverb);
    const Bytes bulk = fixtures::BulkDump(set, reverb);
    const Bytes own = fixtures::SysExDump(set, fixtures::SetFileLayout());
    // 28672 is 143 × 200 + 72, so at 200 per message the set ends 72 bytes into message 144 and
    // the reverb area begins in that same message. At 256 the set fills 112 messages exactly, and
    // the walk goes on at the start of a new one.
    auto per200 = fixtures::SetFileLayout();
    per200.dataPerMessage = 200;
    // With ten framing bytes around each data byte, a message takes 11 bytes and the set alone
    // 315392, far above the smaller limit of 30000 that the test below tries.
    auto per1 = fixtures::SetFileLayout();
    per1.dataPerMessage = 1;
    // A status byte takes the place of the final F7h, so the length is unchanged and all the set's
    // data are intact. Only a walk that goes on past the last cell meets it.
    Bytes broken = fixtures::TruncatedTo(own, own.size() - 1);
    broken.push_back(0x90);
    return {
        {"Bulk Dump", bulk},
        {"Bulk Dump, 200 per message", fixtures::SysExDump(data, per200)},
        {"Bulk Dump, one byte per message", fixtures::SysExDump(data, per1)},
        {"Bulk Dump as a handshake transfer",
         fixtures::HandshakeCapture(data, fixtures::SetFileLayout())},
        {"Bulk Dump with real-time bytes", fixtures::WithRealTime(bulk, 9)},
        {"Bulk Dump with messages between",
         fixtures::InsertedAt(bulk, own.size(), fixtures::OtherMakerMessage())},
        {"Bulk Dump cut in the reverb area", fixtures::TruncatedTo(bulk, 33000)},
        {"set file", own},
        {"set file cut after its last data byte", fixtures::TruncatedTo(own, own.size() - 2)},
        {"set file, a status byte for its last F7h", broken},
        {"set file and a byte outside", fixtures::InsertedAt(own, own.size(), Bytes{0x11})},
    };
}

// Reads `bytes` in parts: the first as read(), the rest with readNextCells(), at most `most` bytes
// per read from the source; all cells zero after a failure, as the oracle has them.
fixtures::WalkOutcome InParts(const Bytes& bytes, const std::vector<std::size_t>& parts,
                              std::size_t limit, std::size_t most) {
    MemorySource memory(bytes);
    fixtures::TrickleSource trickle(bytes, most);
    // A `most` of 0 reads straight from memory; other values go through the trickle. The cast
    // makes the common base the type of both branches, so the object picked is wrapped by
    // reference and not copied. The counter sits outermost so that bytes are counted alike in both
    // cases.
    fixtures::CountingSource source(most ? static_cast<ByteSource&>(trickle) : memory);
    fixtures::WalkOutcome out;
    out.cells.assign(std::accumulate(parts.begin(), parts.end(), std::size_t{0}), 0);
    DumpWalk walk(source, limit);
    // The span looks into out.cells, so the vector gets its full size first and must not be
    // resized until the last part is read.
    std::span<std::uint8_t> cells(out.cells);
    // read() has to come first, since readNextCells() goes on from where it stopped; `parts`
    // therefore needs at least one entry.
    const DumpRead first = walk.read(cells.first(parts[0]));
    out.error = first.error;
    out.form = first.form;
    std::size_t at = parts[0];
    // The first failure ends the loop, so out.error keeps it and no later part reads on from a
    // broken walk.
    for (std::size_t p = 1; p < parts.size() && out.error == FileError::None; ++p) {
        out.error = walk.readNextCells(cells.subspan(at, parts[p]));
        at += parts[p];
    }
    // Parts that had already been read well are wiped too. In the Bulk Dump cut at 33000, 12 whole
    // reverb messages and 8 data bytes remain, 3080 in all: split as set, 3000, 3016, the second
    // part succeeds and the third fails, yet the walk in one piece would count as a single failed
    // read.
    if (out.error != FileError::None) std::fill(out.cells.begin(), out.cells.end(), 0);
    out.consumed = source.bytes();
    return out;
}

// A walk read on in parts is the walk of all the cells at once, to the byte: the same cells,
// the same failure, the same bytes taken.
TEST(DumpWalk, ReadOnGoesOnAsOneLongerWalk) {
    const std::size_t set = kSetBytes;
    // The splits put the seams in different places: right after the set, one cell past it, and
    // inside the reverb area. The last one stops after 448 cells, 192 into the second 256-byte
    // message, so reading on is also tried within the set itself.
    const std::vector<std::vector<std::size_t>> splits = {
        {set, 1}, {set, 1, 6015}, {set, 6016}, {set, 3000, 3016}, {448, set - 448, 100}};
    for (const Sample& sample : Samples()) {
        for (const auto& parts : splits) {
            const std::size_t total = std::accumulate(parts.begin(), parts.end(), std::size_t{0});
            // 30000 lies just past the 29792 bytes of a plain set file and well below the 36048 of
            // a plain Bulk Dump.
            for (const std::size_t limit : {kReadLimit, std::size_t{30000}}) {
                const auto expected = fixtures::ReferenceWalk(sample.bytes, total, limit);
                // 0 reads from memory directly, 1 breaks up every message, and 300 lets a read run
                // past the end of a 266-byte message into the next.
                for (const std::size_t most : {0u, 1u, 300u}) {
                    SCOPED_TRACE(sample.name + ", " + std::to_string(parts.size()) + " parts of " +
                                 std::to_string(total) + ", limit " + std::to_string(limit) + ", " +
                                 std::to_string(most) + " per read");
                    const auto actual = InParts(sample.bytes, parts, limit, most);
                    EXPECT_EQ(fixtures::Disagreement(expected, actual), "");
                }
            }
        }
    }
}

// Where the data go on: the message's address plus the place in it, in or after the set's last
// message.
TEST(DumpWalk, FirstCellAddress) {
    const SetStream set = fixtures::SampleSet(3);
    const Bytes data = Joined(set, fixtures::SampleReverb(0));
    // At 200 per message, message 144 starts 28600 after the first address and the next cell is at
    // place 72 in it: 32768 + 28600 + 72 = 61440, or 03-60-00. At 72 per message the set ends 16
    // bytes into message 399, and the odd start of 5 carries through to the result.
    const struct {
        const char* name;
        std::uint32_t firstAddress;
        std::size_t perMessage;
        std::uint32_t expected;
    } cases[] = {
        {"from 02-00-00, 256 per message", 0x02 * 16384, 256, kReverbAddress},
        {"from 02-00-00, 200 per message", 0x02 * 16384, 200, kReverbAddress},
        {"from 00-00-00", 0, 256, 28672},
        {"from 02-00-05, 72 per message", 0x02 * 16384 + 5, 72, kReverbAddress + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = fixtures::SetFileLayout();
        layout.firstAddress = c.firstAddress;
        layout.dataPerMessage = c.perMessage;
        const Bytes bytes = fixtures::SysExDump(data, layout);
        MemorySource source(bytes);
        DumpWalk walk(source);
        SetStream cells;
        ASSERT_EQ(walk.read(cells).error, FileError::None);
        // The address belongs to the first cell of the latest read, so it is checked once after
        // the set and again after the single byte beyond it.
        EXPECT_EQ(walk.firstCellAddress(), c.firstAddress);
        std::uint8_t next = 0;
        ASSERT_EQ(walk.readNextCells(std::span(&next, 1)), FileError::None);
        EXPECT_EQ(walk.firstCellAddress(), c.expected);
        EXPECT_EQ(next, data[kSetBytes]);
    }
}

// The message holding the last cell, read to its F7h and no further.
TEST(DumpWalk, FinishMessage) {
    const PatchData patch = fixtures::SamplePatch(5);
    const Bytes own = fixtures::SysExDump(patch, fixtures::PatchFileLayout());
    auto longer = fixtures::PatchFileLayout();
    // The patch has 448 bytes, 256 and then 192, so a second message of 300 carries 108 that the
    // patch does not need. finishMessage() has to pass over them to reach the F7h: 266 + 310 = 576
    // bytes.
    longer.messageSizes = {256, 300};  // 108 bytes more in the last message
    Bytes more(patch.begin(), patch.end());
    more.insert(more.end(), 108, 0x21);
    const Bytes clock{0xF8, 0xFE};
    // The patch file is 266 + 202 = 468 bytes long, with the last checksum at index 466 and the
    // last F7h at 467. A wrong status byte is counted as consumed, which is why 90h at 466 gives
    // 467.
    const struct {
        const char* name;
        Bytes bytes;
        FileError error;
        std::size_t consumed;
    } cases[] = {
        {"own file", own, FileError::None, 468},
        {"own file and more", fixtures::InsertedAt(own, 468, own), FileError::None, 468},
        {"more data in the last message", fixtures::SysExDump(more, longer), FileError::None, 576},
        {"real-time bytes before the F7h", fixtures::InsertedAt(own, 467, clock), FileError::None,
         470},
        {"cut after the checksum", fixtures::TruncatedTo(own, 467), FileError::Truncated, 467},
        {"cut after the last data byte", fixtures::TruncatedTo(own, 466), FileError::Truncated,
         466},
        {"F0h for the F7h", fixtures::WithByte(own, 467, 0xF0), FileError::StatusByte, 468},
        {"note-on for the checksum", fixtures::WithByte(own, 466, 0x90), FileError::StatusByte,
         467},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.bytes);
        DumpWalk walk(source);
        PatchData cells;
        // Every case must pass here, even those without a checksum, because the damage lies behind
        // the last cell and is left for finishMessage() to find.
        ASSERT_EQ(walk.read(cells).error, FileError::None);
        EXPECT_EQ(fixtures::Mismatch(cells, patch), "");
        EXPECT_EQ(walk.finishMessage(), c.error) << DescribeFileError(walk.finishMessage());
        EXPECT_EQ(source.consumed(), c.consumed);
        // After a failure the message still counts as open; only its F7h closes it.
        EXPECT_EQ(walk.insideMessage(), c.error != FileError::None);
    }
}

// Each dump is read up to the end of the set and then handed to ReadAfterSet, which tells apart a
// reverb area that is absent, whole or broken off. What goes wrong inside the area and what goes
// wrong up to the end of the last message are reported separately.
TEST(ReadAfterSet, FindsTheReverbArea) {
    const SetStream set = fixtures::SampleSet(9);
    const Bytes reverb = fixtures::SampleReverb(7);
    const Bytes bulk = fixtures::BulkDump(set, reverb);
    const Bytes own = fixtures::SysExDump(set, fixtures::SetFileLayout());
    auto per200 = fixtures::SetFileLayout();
    per200.dataPerMessage = 200;
    auto elsewhere = fixtures::SetFileLayout();
    elsewhere.firstAddress = 0;
    // The reverb area starts here, at 29792, and its full messages take 266 bytes. A cut 500 bytes
    // on falls 234 bytes into the second message; one at 266 × 5 falls exactly between two, so the
    // data are cut short but no message is left open.
    const std::size_t reverbStart = own.size();
    const auto none = ReverbFound::None;
    const auto whole = ReverbFound::Complete;
    const auto part = ReverbFound::Incomplete;
    const auto ok = FileError::None;
    const auto cut = FileError::Truncated;
    const struct {
        const char* name;
        Bytes bytes;
        ReverbFound found;
        FileError reverbError;
        FileError cutOff;  // to the end of the last message
        bool inside;
    } cases[] = {
        {"Bulk Dump", bulk, whole, ok, ok, false},
        {"Bulk Dump, 200 per message", fixtures::SysExDump(Joined(set, reverb), per200), whole, ok,
         ok, false},
        {"Bulk Dump and an EOD",
         fixtures::InsertedAt(bulk, bulk.size(), fixtures::D50Message(0x45)), whole, ok, ok, false},
        {"cut inside a reverb message", fixtures::TruncatedTo(bulk, reverbStart + 500), part, cut,
         cut, true},
        {"cut between reverb messages", fixtures::TruncatedTo(bulk, reverbStart + 266 * 5), part,
         cut, cut, false},
        {"cut after the last reverb byte", fixtures::TruncatedTo(bulk, bulk.size() - 2), whole, ok,
         cut, true},
        {"a byte outside in the reverb area",
         fixtures::InsertedAt(bulk, reverbStart + 266 * 2, Bytes{0x00}), part,
         FileError::OutsideMessage, FileError::OutsideMessage, false},
        {"the data go on elsewhere", fixtures::SysExDump(Joined(set, reverb), elsewhere), none, ok,
         ok, false},
        {"set file", own, none, ok, ok, false},
        {"set file cut after its last data byte", fixtures::TruncatedTo(own, own.size() - 2), none,
         ok, cut, true},
        {"set file and another maker's message cut short",
         fixtures::InsertedAt(own, own.size(), Bytes{0xF0, 0x43}), none, ok, ok, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without `toEnd` the ending is not examined, so the same damaged files must then report
        // no cut-off and no open message.
        for (const bool toEnd : {false, true}) {
            MemorySource source(c.bytes);
            DumpWalk walk(source);
            SetStream cells;
            ASSERT_EQ(walk.read(cells).error, FileError::None);
            ReverbArea area;
            // The filler shows that the area is really written: when no whole reverb area is found
            // it must come back as zeros, not with 66h left in it or with the part that was read.
            area.fill(0x66);
            const AfterSet after = ReadAfterSet(walk, area, toEnd);
            EXPECT_EQ(after.reverb, c.found);
            EXPECT_EQ(after.reverbError, c.reverbError) << DescribeFileError(after.reverbError);
            EXPECT_EQ(fixtures::Mismatch(area, c.found == whole ? reverb : Bytes(kReverbBytes, 0)),
                      "");
            EXPECT_EQ(after.cutOff, toEnd ? c.cutOff : ok) << DescribeFileError(after.cutOff);
            EXPECT_EQ(after.cutInsideMessage, toEnd && c.inside);
        }
    }
}

// Pins the file down by fixed offsets and bytes, then against the fixture's own dump, and finally
// by reading it back.
TEST(WriteBulkDump, LayoutFacts) {
    const SetStream set = fixtures::SampleSet(1);
    const Bytes reverb = fixtures::SampleReverb(1);
    ReverbArea area;
    std::copy(reverb.begin(), reverb.end(), area.begin());
    Bytes out;
    ASSERT_EQ(WriteBulkDump(set, area, out), FileError::None);
    ASSERT_EQ(out.size(), kBulkDumpFileBytes);
    Bytes patches;
    ASSERT_EQ(WriteSetFile(set, patches), FileError::None);
    EXPECT_TRUE(std::equal(patches.begin(), patches.end(), out.begin()));
    const Bytes first{0xF0, 0x41, 0x00, 0x14, 0x12, 0x03, 0x60, 0x00};
    // The set's 112 messages of 266 bytes end at 29792. The first reverb message has address
    // 03-60-00, which is 02-00-00 plus 28672 in seven-bit digits.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin() + 29792));
    // 23 messages of 256 bytes on, the last one at 04-0E-00 with 128.
    const Bytes last{0xF0, 0x41, 0x00, 0x14, 0x12, 0x04, 0x0E, 0x00};
    // The last message is 128 data bytes and ten of framing, hence 138. Its address is 61440 + 23
    // × 256 = 67328, or 04-0E-00.
    EXPECT_TRUE(std::equal(last.begin(), last.end(), out.end() - 138));
    EXPECT_EQ(out.back(), 0xF7);
    EXPECT_EQ(fixtures::Mismatch(out, fixtures::BulkDump(set, reverb)), "");
    // Read back, as the tool reads it.
    MemorySource source(out);
    DumpWalk walk(source);
    SetStream back;
    ASSERT_EQ(walk.read(back).error, FileError::None);
    ReverbArea backArea;
    EXPECT_EQ(ReadAfterSet(walk, backArea, true).reverb, ReverbFound::Complete);
    EXPECT_EQ(back, set);
    EXPECT_EQ(backArea, area);
}

// The high byte is put first in the very last place of the reverb area and then in the first of
// the set. Both areas must therefore be checked to the end before any output or progress.
TEST(WriteBulkDump, RefusesHighBytesAndWritesNothing) {
    SetStream set = fixtures::SampleSet(1);
    ReverbArea area{};
    Bytes out{1, 2, 3};
    std::vector<int> progress;
    const auto record = [&](int k) { progress.push_back(k); };
    area[6015] = 0x80;
    EXPECT_EQ(WriteBulkDump(set, area, out, record), FileError::NotSevenBit);
    EXPECT_TRUE(out.empty());
    // Made valid again so that the second refusal can come only from the set.
    area[6015] = 0;
    set[0] = 0xFF;
    out = {1};
    EXPECT_EQ(WriteBulkDump(set, area, out, record), FileError::NotSevenBit);
    EXPECT_TRUE(out.empty());
    // Nothing is reported of a dump that is not written.
    EXPECT_TRUE(progress.empty());
}

// The progress of a Bulk Dump counts the patches, as that of the set file does.
TEST(WriteBulkDump, ProgressCountsThePatches) {
    const SetStream set = fixtures::SampleSet(2);
    ReverbArea area{};
    std::vector<int> bulk;
    std::vector<int> patches;
    Bytes out;
    ASSERT_EQ(WriteBulkDump(set, area, out, [&](int k) { bulk.push_back(k); }), FileError::None);
    ASSERT_EQ(WriteSetFile(set, out, [&](int k) { patches.push_back(k); }), FileError::None);
    EXPECT_EQ(bulk, patches);
    // The 24 reverb messages add no steps of their own, so the count ends at the 64th patch.
    EXPECT_EQ(bulk.back(), 64);
}

// The set reader that keeps a Bulk Dump's reverb area: the patches load from whatever follows
// them; the area is kept only when whole, and is zeros otherwise.
TEST(ReadSetFile, KeepsAWholeReverbArea) {
    const SetStream set = fixtures::SampleSet(4);
    const Bytes reverb = fixtures::SampleReverb(3);
    const Bytes bulk = fixtures::BulkDump(set, reverb);
    const Bytes own = fixtures::SysExDump(set, fixtures::SetFileLayout());
    // A cut at 31000 leaves four reverb messages and part of a fifth, so the patches still load
    // without an error. A cut at 20000 falls in the set's 76th message and fails the whole read.
    // Raw data carry no addresses, so the bytes after the set are not taken for a reverb area.
    const struct {
        const char* name;
        Bytes bytes;
        FileError error;
        ReverbFound found;
    } cases[] = {
        {"Bulk Dump", bulk, FileError::None, ReverbFound::Complete},
        {"Bulk Dump with real-time bytes", fixtures::WithRealTime(bulk, 5), FileError::None,
         ReverbFound::Complete},
        {"Bulk Dump cut in its reverb area", fixtures::TruncatedTo(bulk, 31000), FileError::None,
         ReverbFound::Incomplete},
        {"set file", own, FileError::None, ReverbFound::None},
        {"raw Bulk Dump data", Joined(set, reverb), FileError::None, ReverbFound::None},
        {"cut in the patches", fixtures::TruncatedTo(bulk, 20000), FileError::Truncated,
         ReverbFound::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.bytes);
        ReverbArea area;
        area.fill(0x66);
        const SetFileRead read = ReadSetFile(source, area);
        EXPECT_EQ(read.error, c.error) << DescribeFileError(read.error);
        EXPECT_EQ(read.reverb, c.found);
        // After a failed read only the error and the reverb result are checked; nothing is asked
        // of the stream or the area.
        if (c.error == FileError::None) {
            EXPECT_EQ(read.stream, set);
            const Bytes expected =
                c.found == ReverbFound::Complete ? reverb : Bytes(kReverbBytes, 0);
            EXPECT_EQ(fixtures::Mismatch(area, expected), "");
        }
    }
}

}  // namespace
}  // namespace bw
