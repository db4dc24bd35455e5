/*
 * Checks the patch file writer and reader against each other and against independently built
 * dumps. The writer is held to exact byte positions and to refusing data above 7Fh; the reader is
 * run over a table of well-formed, odd and cut dumps, in several read sizes, and each outcome is
 * compared with a plain reference walk. A last test counts the bytes consumed, since the reader
 * has to stop soon after the last cell.
 */
#include "files/codecs/patch_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/codecs/byte_source.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/dump_variants.h"
#include "support/codecs/reference_walk.h"
#include "support/codecs/trickle_source.h"

namespace bw {
namespace {

using fixtures::PatchFileLayout;
using fixtures::SamplePatch;

// Expects the write to succeed, so a test that calls it with unfit data fails here rather than at
// a later comparison.
std::vector<std::uint8_t> Written(const PatchData& data) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(WritePatchFile(data, out), FileError::None);
    return out;
}

// Reads `bytes` from memory at once, or `most` bytes per read.
PatchFileRead Read(const std::vector<std::uint8_t>& bytes, std::size_t most = 0) {
    MemorySource memory(bytes);
    fixtures::TrickleSource trickle(bytes, most);
    // A size of 0 selects the memory source; the trickle source is built either way but then never
    // read.
    return most ? ReadPatchFile(trickle) : ReadPatchFile(memory);
}

// A message is 8 bytes of header, its data, a checksum and F7h. With 256 and 192 data bytes that
// gives 266 + 202 = 468. The second address is 00 02 00 because address bytes carry 7 bits: 2 x
// 128 = 256.
TEST(WritePatchFile, AllZeroPatchLayout) {
    const auto out = Written(PatchData{});
    ASSERT_EQ(out.size(), 468u);
    const std::vector<std::uint8_t> first{0xF0, 0x41, 0x00, 0x14, 0x12, 0x00, 0x00, 0x00};
    const std::vector<std::uint8_t> second{0xF0, 0x41, 0x00, 0x14, 0x12, 0x00, 0x02, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8), first);
    EXPECT_EQ(out[265 - 1], 0x00);  // positions count from 1
    EXPECT_EQ(out[266 - 1], 0xF7);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 266, out.begin() + 274), second);
    // The checksum brings the sum of address and data to a multiple of 128. Here only the address
    // byte 02 counts, so it is 80h - 02h = 7Eh; in the first message the sum is 0 and so is the
    // checksum.
    EXPECT_EQ(out[467 - 1], 0x7E);
    EXPECT_EQ(out[468 - 1], 0xF7);
}

TEST(WritePatchFile, PutsCellsInPlaceAndMatchesAnIndependentFraming) {
    const PatchData data = SamplePatch(3);
    const auto out = Written(data);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 256, out.begin() + 8));
    // 274 is the first message's 266 bytes plus the second's 8-byte header.
    EXPECT_TRUE(std::equal(data.begin() + 256, data.end(), out.begin() + 274));
    EXPECT_EQ(out, fixtures::SysExDump(data, PatchFileLayout()));
}

TEST(WritePatchFile, RefusesHighBytesAndWritesNothing) {
    // The first and last cell of each message, so a bad byte must be caught even where all data
    // before it was good.
    for (const std::size_t cell : {0u, 255u, 256u, 447u}) {
        for (const std::uint8_t value : {0x80, 0xF7, 0xFF}) {
            PatchData data = SamplePatch(1);
            data[cell] = value;
            // Starts out non-empty, so that an empty result shows the writer cleared it.
            std::vector<std::uint8_t> out{1, 2, 3};
            EXPECT_EQ(WritePatchFile(data, out), FileError::NotSevenBit)
                << "cell " << cell << " value " << int(value);
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(PatchFile, RoundTrip) {
    // 7Fh is the highest value a data byte may have; with the all-zero patch it covers both ends
    // of the range.
    PatchData top;
    top.fill(0x7F);
    for (const PatchData& data : {PatchData{}, top, SamplePatch(0), SamplePatch(42)}) {
        const PatchFileRead read = Read(Written(data));
        ASSERT_EQ(read.error, FileError::None);
        EXPECT_EQ(read.form, FileForm::SystemExclusive);
        EXPECT_EQ(fixtures::Mismatch(read.data, data), "");
    }
}

std::vector<fixtures::DumpVariant> Variants() {
    const PatchData sample = SamplePatch(7);
    const auto own = Written(sample);
    const fixtures::DumpSubject subject{
        .sample = {sample.begin(), sample.end()},
        .own = own,
        .layout = PatchFileLayout(),
        .otherAddress = 0x01 * 16384 + 0x23 * 128 + 5,
        .extraMessages = 3,
        .rawExtraBytes = 1000,
        .f0ExtraBytes = 100,
        .f7hDataByte = 100,
    };
    std::vector<fixtures::DumpVariant> v = fixtures::SharedDumpVariants(subject);
    // Below: the rows of this reader alone.
    const std::vector<std::uint8_t> cells = subject.sample;
    // A list of sizes makes uneven messages; an empty list leaves the split to dataPerMessage.
    auto dump = [&](const std::vector<std::size_t>& messageSizes, std::size_t dataPerMessage) {
        auto l = PatchFileLayout();
        l.messageSizes = messageSizes;
        l.dataPerMessage = dataPerMessage;
        return fixtures::SysExDump(sample, l);
    };

    // 149: 448 = 3 x 149 + 1, so the last cell first receives a checksum.
    for (const std::size_t n : {128u, 200u, 64u, 255u, 1u, 149u}) {
        v.push_back({std::to_string(n) + " per message", dump({}, n), FileError::None,
                     FileForm::SystemExclusive, cells});
    }
    // The first message's checksum falls where cell 447 would be, so the second message must
    // replace it.
    v.push_back(
        {"447 then 1", dump({447, 1}, 256), FileError::None, FileForm::SystemExclusive, cells});
    // The last data byte is at offset 465, so a file of 465 bytes is short by just that one. 266
    // ends exactly after the first message.
    for (const std::size_t length : {1u, 8u, 9u, 264u, 266u, 300u, 465u}) {
        v.push_back({"truncated to " + std::to_string(length),
                     fixtures::TruncatedTo(own, length),
                     FileError::Truncated,
                     FileForm::SystemExclusive,
                     {}});
    }
    return v;
}

TEST(ReadPatchFile, DumpVariants) {
    for (const fixtures::DumpVariant& v : Variants()) {
        for (const std::size_t most : {0u, 1u, 7u, 300u}) {
            SCOPED_TRACE(v.name + (most ? ", " + std::to_string(most) + " bytes per read" : ""));
            const PatchFileRead read = Read(v.bytes, most);
            EXPECT_EQ(read.error, v.error) << DescribeFileError(read.error);
            EXPECT_EQ(read.form, v.form);
            // Rows without cells, such as the truncated ones, leave the data to the reference walk
            // below.
            if (v.cells) {
                EXPECT_EQ(fixtures::Mismatch(read.data, *v.cells), "");
            }
            // The plain reference walk agrees, on failures too.
            const fixtures::WalkOutcome actual{
                read.error, read.form, {read.data.begin(), read.data.end()}, std::nullopt};
            EXPECT_EQ(fixtures::Disagreement(
                          fixtures::ReferenceWalk(v.bytes, kPatchBytes, kReadLimit), actual),
                      "");
        }
    }
}

// In the writer's file the last data byte is the 466th, so 467 allows one byte more, the checksum.
// Splitting as 447 and 1 gives 457 + 11 bytes and the same position. Raw data has no framing to
// look at, and the reader stops at 448 exactly.
TEST(ReadPatchFile, ReadsNothingAfterTheDataButOneLookAhead) {
    const PatchData sample = SamplePatch(9);
    auto longer = PatchFileLayout();
    longer.extraMessages = 4;
    auto split = PatchFileLayout();
    split.messageSizes = {447, 1};
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t consumed;
    } cases[] = {
        {"own file: up to the last checksum", Written(sample), 467},
        {"more messages after", fixtures::SysExDump(sample, longer), 467},
        {"447 then 1", fixtures::SysExDump(sample, split), 467},
        {"raw longer", fixtures::RawDump(sample, 5000), 448},
    };
    for (const auto& c : cases) {
        MemorySource source(c.bytes);
        ASSERT_EQ(ReadPatchFile(source).error, FileError::None) << c.what;
        EXPECT_EQ(source.consumed(), c.consumed) << c.what;
    }
}

}  // namespace
}  // namespace bw
