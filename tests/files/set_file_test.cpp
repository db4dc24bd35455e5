#include "files/codecs/set_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/codecs/byte_source.h"
#include "support/codecs/dump_fixtures.h"

namespace bw {
namespace {

using fixtures::SampleSet;

std::vector<std::uint8_t> Written(const SetStream& stream, std::vector<int>* progress = nullptr) {
    std::vector<std::uint8_t> out;
    SetProgress record;
    if (progress) record = [progress](int k) { progress->push_back(k); };
    EXPECT_EQ(WriteSetFile(stream, out, record), FileError::None);
    return out;
}

// Hands out at most `most` bytes per read, as a pipe may: chunk edges fall everywhere.
class TrickleSource final : public ByteSource {
  public:
    TrickleSource(std::span<const std::uint8_t> bytes, std::size_t most)
        : memory_(bytes), most_(most) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        return memory_.read(buffer.first(std::min(buffer.size(), most_)));
    }

  private:
    MemorySource memory_;
    std::size_t most_;
};

SetFileRead Read(const std::vector<std::uint8_t>& bytes, std::vector<int>* progress = nullptr,
                 std::size_t most = 0) {
    MemorySource memory(bytes);
    TrickleSource trickle(bytes, most);
    SetProgress record;
    if (progress) record = [progress](int k) { progress->push_back(k); };
    return most ? ReadSetFile(trickle, record) : ReadSetFile(memory, record);
}

TEST(WriteSetFile, LayoutFacts) {
    const SetStream stream = SampleSet(1);
    const auto out = Written(stream);
    ASSERT_EQ(out.size(), 29792u);
    const std::vector<std::uint8_t> header{0xF0, 0x41, 0x00, 0x14, 0x12, 0x02, 0x00, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8), header);
    EXPECT_EQ(out[8], stream[0]);
    EXPECT_EQ(out[1870], stream[4 * 448]);  // first data byte of the 8th message
    EXPECT_EQ(out[1870 - 8], 0xF0);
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
    for (int m = 0; m < 112; ++m) EXPECT_EQ(progress[m], (m + 1) * 256 / 448) << "message " << m;
    EXPECT_EQ(progress.back(), 64);
}

TEST(WriteSetFile, RefusesHighBytesAndWritesNothing) {
    for (const std::size_t s : {0u, 1791u, 1792u, 28671u}) {
        SetStream stream = SampleSet();
        stream[s] = 0x80;
        std::vector<std::uint8_t> out{9};
        std::vector<int> progress;
        EXPECT_EQ(WriteSetFile(stream, out, [&](int k) { progress.push_back(k); }),
                  FileError::NotSevenBit)
            << "byte " << s;
        EXPECT_TRUE(out.empty());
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

struct Variant {
    std::string name;
    std::vector<std::uint8_t> bytes;
    FileError error;
    FileForm form;
    std::optional<SetStream> stream;  // expected on success
};

std::vector<Variant> Variants() {
    const SetStream sample = SampleSet(3);
    const auto own = Written(sample);
    auto dump = [&](auto change) {
        auto l = fixtures::SetFileLayout();
        change(l);
        return fixtures::SysExDump(sample, l);
    };
    const auto ok = FileError::None;
    const auto sysex = FileForm::SystemExclusive;
    const auto raw = FileForm::Raw;

    SetStream f0First = sample;
    f0First[0] = 0xF0;
    const auto f0Long = fixtures::RawDump(f0First, 50);
    SetStream shifted;
    std::copy(f0Long.begin() + 8, f0Long.begin() + 8 + 28672, shifted.begin());

    std::vector<Variant> v = {
        {"own file", own, ok, sysex, sample},
        {"device 10h", dump([](auto& l) { l.device = 0x10; }), ok, sysex, sample},
        {"wrong checksums", dump([](auto& l) { l.wrongChecksums = true; }), ok, sysex, sample},
        {"other addresses", dump([](auto& l) { l.firstAddress = 0x40 * 16384 + 0x11 * 128 + 3; }),
         ok, sysex, sample},
        {"more messages after", dump([](auto& l) { l.extraMessages = 5; }), ok, sysex, sample},
        {"raw 28672", fixtures::RawDump(sample), ok, raw, sample},
        {"raw longer", fixtures::RawDump(sample, 4096), ok, raw, sample},
        {"raw starting F0h, 28672", fixtures::RawDump(f0First), FileError::Truncated, sysex, {}},
        {"raw starting F0h, longer", f0Long, ok, sysex, shifted},
        {"byte 9 is F7h", fixtures::WithByte(own, 8, 0xF7), FileError::BadFraming, sysex, {}},
        {"F7h among data",
         fixtures::WithByte(own, fixtures::DataOffset(5000), 0xF7),
         FileError::Truncated,
         sysex,
         {}},
        {"empty", {}, FileError::Truncated, raw, {}},
        {"raw 28671",
         fixtures::RawDump(std::span(sample).first(28671)),
         FileError::Truncated,
         raw,
         {}},
        {"raw 448", fixtures::RawDump(std::span(sample).first(448)), FileError::Truncated, raw, {}},
        {"ends after the last data byte", fixtures::TruncatedTo(own, 29790), ok, sysex, sample},
    };
    // 64: positions pass 32,767; 255: an F7h crosses a patch boundary; 57: 28,672 = 57 x 503 + 1,
    // so the last cell first receives a checksum.
    for (const std::size_t n : {128u, 200u, 72u, 64u, 255u, 1u, 57u}) {
        v.push_back({std::to_string(n) + " per message",
                     dump([n](auto& l) { l.dataPerMessage = n; }), ok, sysex, sample});
    }
    for (const std::size_t length : {1u, 8u, 9u, 266u, 1870u, 15000u, 29789u}) {
        v.push_back({"truncated to " + std::to_string(length),
                     fixtures::TruncatedTo(own, length),
                     FileError::Truncated,
                     sysex,
                     {}});
    }
    return v;
}

TEST(ReadSetFile, DumpVariants) {
    for (const Variant& v : Variants()) {
        for (const std::size_t most : {0u, 1u, 7u, 300u}) {
            SCOPED_TRACE(v.name + (most ? ", " + std::to_string(most) + " bytes per read" : ""));
            std::vector<int> progress;
            const SetFileRead read = Read(v.bytes, &progress, most);
            EXPECT_EQ(read.error, v.error) << DescribeFileError(read.error);
            EXPECT_EQ(read.form, v.form);
            if (v.stream) {
                EXPECT_EQ(fixtures::Mismatch(read.stream, *v.stream), "");
            }
            if (read.error != FileError::None || progress.empty()) continue;
            // The fill moves one patch at a time, as a byte-by-byte walk's count does.
            EXPECT_EQ(progress.front(), 0);
            EXPECT_EQ(progress.back(), read.form == FileForm::Raw ? 63 : 64);
            for (std::size_t i = 1; i < progress.size(); ++i) {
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
    expected.pop_back();
    EXPECT_EQ(raw, expected);  // the patch just read: 0..63
}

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

// A source that fails after handing out some bytes.
class FailingSource final : public ByteSource {
  public:
    FailingSource(std::span<const std::uint8_t> bytes, std::size_t failAt)
        : memory_(bytes), left_(failAt) {}
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        if (left_ == 0) return std::nullopt;
        const auto got = memory_.read(buffer.first(std::min(buffer.size(), left_)));
        left_ -= *got;
        return got;
    }

  private:
    MemorySource memory_;
    std::size_t left_;
};

TEST(ReadSetFile, ReadErrorFails) {
    const auto own = Written(SampleSet());
    for (const std::size_t failAt : {0u, 1u, 5u, 300u, 29790u}) {
        FailingSource source(own, failAt);
        EXPECT_EQ(ReadSetFile(source).error, FileError::ReadFailed) << "after " << failAt;
    }
}

}  // namespace
}  // namespace bw
