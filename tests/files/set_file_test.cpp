/*
 * Checks the set file writer and reader on whole sets of 64 patches: exact layout, round trips,
 * odd and cut dumps, and failing sources. Reader results are compared with a plain reference walk
 * as well as with the expected cells. Both directions also report progress, which the helpers
 * record through an optional list, and the tests pin down how that count moves. Since message and
 * patch sizes differ, 256 against 448, many of the positions chosen lie where the two meet.
 */
#include "files/codecs/set_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/codecs/byte_source.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/dump_variants.h"
#include "support/codecs/failing_source.h"
#include "support/codecs/reference_walk.h"
#include "support/codecs/trickle_source.h"

namespace bw {
namespace {

using fixtures::SampleSet;

// Without a list the callback stays empty, so this also exercises writing with no one listening.
// The pointer is captured by value, and the list must outlive the call.
std::vector<std::uint8_t> Written(const SetStream& stream, std::vector<int>* progress = nullptr) {
    std::vector<std::uint8_t> out;
    SetProgress record;
    if (progress) record = [progress](int k) { progress->push_back(k); };
    EXPECT_EQ(WriteSetFile(stream, out, record), FileError::None);
    return out;
}

SetFileRead Read(const std::vector<std::uint8_t>& bytes, std::vector<int>* progress = nullptr,
                 std::size_t most = 0) {
    MemorySource memory(bytes);
    fixtures::TrickleSource trickle(bytes, most);
    SetProgress record;
    if (progress) record = [progress](int k) { progress->push_back(k); };
    // As in the patch tests, 0 means one source that can give everything at once; any other value
    // goes through the trickle source.
    return most ? ReadSetFile(trickle, record) : ReadSetFile(memory, record);
}

// 28672 data bytes make 112 messages of 256, each 266 bytes long with its framing: 112 x 266 =
// 29792.
TEST(WriteSetFile, LayoutFacts) {
    const SetStream stream = SampleSet(1);
    const auto out = Written(stream);
    ASSERT_EQ(out.size(), 29792u);
    const std::vector<std::uint8_t> header{0xF0, 0x41, 0x00, 0x14, 0x12, 0x02, 0x00, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8), header);
    EXPECT_EQ(out[8], stream[0]);
    // 7 x 266 + 8 = 1870, and 7 x 256 = 1792 = 4 x 448, so this message is also the start of a
    // patch.
    EXPECT_EQ(out[1870], stream[4 * 448]);  // first data byte of the 8th message
    EXPECT_EQ(out[1870 - 8], 0xF0);
    // Address bytes hold 7 bits. 64 messages of 256 bytes are 16384, which is 128 x 128 and
    // carries into the top byte: 02 becomes 03. The last message is at 111 x 256 = 28416, or 12032
    // past that carry, and 12032 / 128 = 94 = 5Eh.
    EXPECT_EQ(out[266 * 64 + 5], 0x03);  // 65th message at 03-00-00
    EXPECT_EQ(out[266 * 64 + 6], 0x00);
    EXPECT_EQ(out[266 * 111 + 5], 0x03);  // last at 03-5E-00
    EXPECT_EQ(out[266 * 111 + 6], 0x5E);
    EXPECT_EQ(out.back(), 0xF7);
    // Every message framed as an independent builder frames it.
    EXPECT_EQ(out, fixtures::SysExDump(stream, fixtures::SetFileLayout()));
}

TEST(WriteSetFile, ReportsPatchesCompletedAfterEachMessage) {
    std::vector<int> progress;
    Written(SampleSet(), &progress);
    ASSERT_EQ(progress.size(), 112u);
    // Integer division counts only finished patches: 256 / 448 is 0 after the first message, 512 /
    // 448 is 1 after the second, and 768 / 448 is still 1 after the third. The writer therefore
    // may report the same number twice.
    for (int m = 0; m < 112; ++m) EXPECT_EQ(progress[m], (m + 1) * 256 / 448) << "message " << m;
    EXPECT_EQ(progress.back(), 64);
}

TEST(WriteSetFile, RefusesHighBytesAndWritesNothing) {
    // The first and last byte of the set, and the two on either side of a place where a message
    // and a patch both end.
    for (const std::size_t s : {0u, 1791u, 1792u, 28671u}) {
        SetStream stream = SampleSet();
        stream[s] = 0x80;
        std::vector<std::uint8_t> out{9};
        std::vector<int> progress;
        EXPECT_EQ(WriteSetFile(stream, out, [&](int k) { progress.push_back(k); }),
                  FileError::NotSevenBit)
            << "byte " << s;
        EXPECT_TRUE(out.empty());
        // No progress even when the bad byte is the very last, so the data is checked before any
        // message is reported.
        EXPECT_TRUE(progress.empty());
    }
}

TEST(SetFile, RoundTrip) {
    SetStream top;
    top.fill(0x7F);
    for (const SetStream& stream : {SetStream{}, top, SampleSet(0), SampleSet(17)}) {
        const SetFileRead read = Read(Written(stream));
        ASSERT_EQ(read.error, FileError::None);
        EXPECT_EQ(read.form, FileForm::SystemExclusive);
        EXPECT_EQ(fixtures::Mismatch(read.stream, stream), "");
    }
}

std::vector<fixtures::DumpVariant> Variants() {
    const SetStream sample = SampleSet(3);
    const auto own = Written(sample);
    const fixtures::DumpSubject subject{
        .sample = {sample.begin(), sample.end()},
        .own = own,
        .layout = fixtures::SetFileLayout(),
        .otherAddress = 0x40 * 16384 + 0x11 * 128 + 3,
        .extraMessages = 5,
        .rawExtraBytes = 4096,
        .f0ExtraBytes = 50,
        .f7hDataByte = 5000,
    };
    std::vector<fixtures::DumpVariant> v = fixtures::SharedDumpVariants(subject);
    // Below: the rows of this reader alone.
    const std::vector<std::uint8_t> cells = subject.sample;

    // A raw file the size of a single patch is recognised as raw but is too short for a set.
    v.push_back({"raw 448",
                 fixtures::RawDump(std::span(sample).first(448)),
                 FileError::Truncated,
                 FileForm::Raw,
                 {}});
    // 64: positions pass 32,767; 255: an F7h crosses a patch boundary; 57: 28,672 = 57 x 503 + 1,
    // so the last cell first receives a checksum.
    for (const std::size_t n : {128u, 200u, 72u, 64u, 255u, 1u, 57u}) {
        auto l = fixtures::SetFileLayout();
        l.dataPerMessage = n;
        v.push_back({std::to_string(n) + " per message", fixtures::SysExDump(sample, l),
                     FileError::None, FileForm::SystemExclusive, cells});
    }
    // The last data byte is at offset 111 x 266 + 8 + 255 = 29789, so the longest of these files
    // lacks only that one. 1870 stops right after the eighth message's header, before its data.
    for (const std::size_t length : {1u, 8u, 9u, 266u, 1870u, 15000u, 29789u}) {
        v.push_back({"truncated to " + std::to_string(length),
                     fixtures::TruncatedTo(own, length),
                     FileError::Truncated,
                     FileForm::SystemExclusive,
                     {}});
    }
    return v;
}

TEST(ReadSetFile, DumpVariants) {
    for (const fixtures::DumpVariant& v : Variants()) {
        for (const std::size_t most : {0u, 1u, 7u, 300u}) {
            SCOPED_TRACE(v.name + (most ? ", " + std::to_string(most) + " bytes per read" : ""));
            std::vector<int> progress;
            const SetFileRead read = Read(v.bytes, &progress, most);
            EXPECT_EQ(read.error, v.error) << DescribeFileError(read.error);
            EXPECT_EQ(read.form, v.form);
            if (v.cells) {
                EXPECT_EQ(fixtures::Mismatch(read.stream, *v.cells), "");
            }
            // The plain reference walk agrees, on failures too.
            const fixtures::WalkOutcome actual{
                read.error, read.form, {read.stream.begin(), read.stream.end()}, std::nullopt};
            EXPECT_EQ(fixtures::Disagreement(
                          fixtures::ReferenceWalk(v.bytes, kSetBytes, kReadLimit), actual),
                      "");
            // Progress is judged only for reads that succeeded and reported something; a failed
            // read may stop at any count.
            if (read.error != FileError::None || progress.empty()) continue;
            // The count moves one patch at a time, however many bytes each read brings.
            EXPECT_EQ(progress.front(), 0);
            // Raw reads report the index of the patch being read, which ends at 63; the message
            // walk reports patches filled, which ends at 64.
            EXPECT_EQ(progress.back(), read.form == FileForm::Raw ? 63 : 64);
            for (std::size_t i = 1; i < progress.size(); ++i) {
                // The difference is taken without its sign, so a step back by one passes too; a
                // repeated count or a jump over a patch does not.
                ASSERT_EQ(std::abs(progress[i] - progress[i - 1]), 1) << "step " << i;
            }
        }
    }
}

TEST(ReadSetFile, ProgressCountsPatches) {
    const SetStream sample = SampleSet(4);
    std::vector<int> walk;
    ASSERT_EQ(Read(Written(sample), &walk).error, FileError::None);
    std::vector<int> expected(65);
    for (int k = 0; k <= 64; ++k) expected[k] = k;
    EXPECT_EQ(walk, expected);  // patches filled: 0 after the first byte, 64 at the end

    std::vector<int> raw;
    ASSERT_EQ(Read(fixtures::RawDump(sample), &raw).error, FileError::None);
    // Dropping the 64 leaves the raw form's list, 0 to 63.
    expected.pop_back();
    EXPECT_EQ(raw, expected);  // the patch just read: 0..63
}

// The data of the writer's file ends with byte 29790, and one byte of look-ahead, the last
// checksum, makes 29791. Raw data needs none, so the count is 28672 however much follows.
TEST(ReadSetFile, ReadsNothingAfterTheDataButOneLookAhead) {
    const SetStream sample = SampleSet(8);
    auto longer = fixtures::SetFileLayout();
    longer.extraMessages = 20;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t consumed;
    } cases[] = {
        {"own file: up to the last checksum", Written(sample), 29791},
        {"more messages after", fixtures::SysExDump(sample, longer), 29791},
        {"raw 28672", fixtures::RawDump(sample), 28672},
        {"raw longer", fixtures::RawDump(sample, 100000), 28672},
    };
    for (const auto& c : cases) {
        MemorySource source(c.bytes);
        ASSERT_EQ(ReadSetFile(source).error, FileError::None) << c.what;
        EXPECT_EQ(source.consumed(), c.consumed) << c.what;
    }
}

TEST(ReadSetFile, ReadErrorFails) {
    const auto own = Written(SampleSet());
    // The points run from before the first byte, through the first header, to 29790, where all the
    // data has been delivered and only the look-ahead byte fails. Even then the load must not pass
    // as a success.
    for (const std::size_t failAt : {0u, 1u, 5u, 300u, 29790u}) {
        fixtures::FailingSource source(own, failAt);
        EXPECT_EQ(ReadSetFile(source).error, FileError::ReadFailed) << "after " << failAt;
    }
}

}  // namespace
}  // namespace bw
