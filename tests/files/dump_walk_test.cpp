// The edges of what the walk both readers share does with bytes a MIDI capture or a hostile file
// holds (the shared variant table has the common cases): real-time bytes around the look-ahead,
// status bytes at the first and last data byte, and more bytes than the read limit allows. Every
// case is also held to the reference walk, at every chunking of the reads.
#include "files/codecs/dump_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "files/codecs/byte_source.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"
#include "support/codecs/counting_source.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/reference_walk.h"
#include "support/codecs/trickle_source.h"

namespace bw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One reader over `bytes`, `most` bytes per read at most (all asked for when 0), as the oracle
// sees a result.
fixtures::WalkOutcome Read(bool set, const Bytes& bytes, std::size_t limit, std::size_t most) {
    MemorySource memory(bytes);
    fixtures::TrickleSource trickle(bytes, most);
    fixtures::CountingSource source(most ? static_cast<ByteSource&>(trickle) : memory);
    if (set) {
        const SetFileRead r = ReadSetFile(source, {}, limit);
        return {r.error, r.form, Bytes(r.stream.begin(), r.stream.end()), source.bytes()};
    }
    const PatchFileRead r = ReadPatchFile(source, limit);
    return {r.error, r.form, Bytes(r.data.begin(), r.data.end()), source.bytes()};
}

struct Case {
    std::string name;
    bool set;
    Bytes bytes;
    FileError error;
    std::optional<Bytes> cells = std::nullopt;  // expected on success
    std::size_t limit = kReadLimit;
};

std::vector<Case> Cases() {
    const SetStream setData = fixtures::SampleSet(5);
    const PatchData patchData = fixtures::SamplePatch(5);
    const Bytes set(setData.begin(), setData.end());
    const Bytes patch(patchData.begin(), patchData.end());
    const Bytes setFile = fixtures::SysExDump(setData, fixtures::SetFileLayout());
    const Bytes patchFile = fixtures::SysExDump(patchData, fixtures::PatchFileLayout());
    auto patchLayout = fixtures::PatchFileLayout();
    patchLayout.messageSizes = {447, 1};  // the first message's checksum lands in the last cell
    const Bytes patchSplit = fixtures::SysExDump(patchData, patchLayout);
    auto setLayout = fixtures::SetFileLayout();
    setLayout.dataPerMessage = 57;  // 28,672 = 57 x 503 + 1: the same for the set
    const Bytes set57 = fixtures::SysExDump(setData, setLayout);
    const Bytes clock{0xF8, 0xFE, 0xF8};
    const std::size_t setLastData = fixtures::DataOffset(kSetBytes - 1);  // 29,789
    const std::size_t setRead = setLastData + 2;  // the walk reads up to the checksum after it
    const std::size_t patchLastData = 274 + 191;
    const auto ok = FileError::None;
    const auto status = FileError::StatusByte;
    const auto over = FileError::OverReadLimit;

    std::vector<Case> v = {
        // Real-time bytes are not data, wherever they fall.
        {"patch: real-time before every byte", false, fixtures::WithRealTime(patchFile, 1), ok,
         patch},
        {"set: real-time before every byte", true, fixtures::WithRealTime(setFile, 1), ok, set},
        {"patch: real-time between a checksum in the last cell and its F7h", false,
         fixtures::InsertedAt(patchSplit, 8 + 447 + 1, clock), ok, patch},
        {"set: real-time between a checksum in the last cell and its F7h", true,
         fixtures::InsertedAt(set57, set57.size() - 1 - 10 - 1, clock), ok, set},
        {"set: real-time after the last data byte", true,
         fixtures::InsertedAt(setFile, setLastData + 1, clock), ok, set},
        {"set: only real-time after the last data byte", true,
         fixtures::InsertedAt(fixtures::TruncatedTo(setFile, setLastData + 1), setLastData + 1,
                              clock),
         ok, set},
        // Other status bytes where data belongs end the load. An F7h before a header has named
        // the model ends a message stepped over; the rest of the header then stands outside.
        {"set: F7h inside a later header", true, fixtures::WithByte(setFile, 266 * 2 + 3, 0xF7),
         FileError::OutsideMessage},
        {"set: F0h after the last data byte", true,
         fixtures::InsertedAt(fixtures::TruncatedTo(setFile, setLastData + 1), setLastData + 1,
                              Bytes{0xF0}),
         ok, set},
        {"patch: status byte right after the first F0h header", false,
         fixtures::WithByte(patchFile, 8, 0x81), status},
        {"patch: status byte as the last data byte", false,
         fixtures::WithByte(patchFile, patchLastData, 0xC0), status},

        // The read limit counts every byte taken, real-time bytes too.
        {"set: limit at the look-ahead", true, setFile, ok, set, setRead},
        {"set: limit just before the look-ahead", true, setFile, over, std::nullopt, setRead - 1},
        {"set: file ending at the limit", true, fixtures::TruncatedTo(setFile, setRead - 1), ok,
         set, setRead - 1},
        {"set: truncated file ending at the limit", true, fixtures::TruncatedTo(setFile, 20000),
         FileError::Truncated, std::nullopt, 20000},
        {"set: real-time bytes count", true, fixtures::WithRealTime(setFile, 100), over,
         std::nullopt, setRead},
        {"set: raw one byte short of the limit", true, fixtures::RawDump(setData, 10), over,
         std::nullopt, kSetBytes - 1},
        {"set: raw at the limit", true, fixtures::RawDump(setData, 10), ok, set, kSetBytes},
        {"patch: data-less messages past the limit", false, fixtures::DatalessMessages(300), over,
         std::nullopt, 2048},
        {"patch: data-less messages that end first", false, fixtures::DatalessMessages(300),
         FileError::Truncated, std::nullopt, 4096},
        {"patch: limit 0, empty file", false, {}, FileError::Truncated, std::nullopt, 0},
        {"patch: limit 0", false, patchFile, over, std::nullopt, 0},
    };
    for (const std::uint8_t b : {0x80, 0xA5, 0xEF, 0xF0, 0xF1, 0xF6}) {
        char name[48];
        std::snprintf(name, sizeof name, "set: %02Xh among data", b);
        v.push_back(
            {name, true, fixtures::WithByte(setFile, fixtures::DataOffset(5000), b), status});
        std::snprintf(name, sizeof name, "patch: %02Xh among data", b);
        v.push_back({name, false, fixtures::WithByte(patchFile, 8 + 100, b), status});
    }
    return v;
}

TEST(DumpWalk, EdgesOfStatusBytesAndTheReadLimit) {
    for (const Case& c : Cases()) {
        const std::size_t cells = c.set ? kSetBytes : kPatchBytes;
        const fixtures::WalkOutcome expected = fixtures::ReferenceWalk(c.bytes, cells, c.limit);
        for (const std::size_t most : {0u, 1u, 7u, 300u}) {
            SCOPED_TRACE(c.name + (most ? ", " + std::to_string(most) + " bytes per read" : ""));
            const fixtures::WalkOutcome read = Read(c.set, c.bytes, c.limit, most);
            EXPECT_EQ(read.error, c.error) << DescribeFileError(read.error);
            if (c.cells) {
                EXPECT_EQ(fixtures::Mismatch(read.cells, *c.cells), "");
            }
            if (read.error != FileError::None) {
                EXPECT_EQ(fixtures::Mismatch(read.cells, Bytes(cells, 0)), "");
            }
            EXPECT_LE(read.consumed, c.limit + 1);
            EXPECT_EQ(fixtures::Disagreement(expected, read), "");
        }
    }
}

}  // namespace
}  // namespace bw
