#include "files/codecs/patch_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/codecs/byte_source.h"
#include "support/codecs/dump_fixtures.h"

namespace bw {
namespace {

using fixtures::PatchFileLayout;
using fixtures::SamplePatch;

std::vector<std::uint8_t> Written(const PatchData& data) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(WritePatchFile(data, out), FileError::None);
    return out;
}

PatchFileRead Read(const std::vector<std::uint8_t>& bytes) {
    MemorySource source(bytes);
    return ReadPatchFile(source);
}

TEST(WritePatchFile, AllZeroPatchLayout) {
    const auto out = Written(PatchData{});
    ASSERT_EQ(out.size(), 468u);
    const std::vector<std::uint8_t> first{0xF0, 0x41, 0x00, 0x14, 0x12, 0x00, 0x00, 0x00};
    const std::vector<std::uint8_t> second{0xF0, 0x41, 0x00, 0x14, 0x12, 0x00, 0x02, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8), first);
    EXPECT_EQ(out[265 - 1], 0x00);  // positions count from 1
    EXPECT_EQ(out[266 - 1], 0xF7);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 266, out.begin() + 274), second);
    EXPECT_EQ(out[467 - 1], 0x7E);
    EXPECT_EQ(out[468 - 1], 0xF7);
}

TEST(WritePatchFile, PutsCellsInPlaceAndMatchesAnIndependentFraming) {
    const PatchData data = SamplePatch(3);
    const auto out = Written(data);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 256, out.begin() + 8));
    EXPECT_TRUE(std::equal(data.begin() + 256, data.end(), out.begin() + 274));
    EXPECT_EQ(out, fixtures::SysExDump(data, PatchFileLayout()));
}

TEST(WritePatchFile, RefusesHighBytesAndWritesNothing) {
    for (const std::size_t cell : {0u, 255u, 256u, 447u}) {
        for (const std::uint8_t value : {0x80, 0xF7, 0xFF}) {
            PatchData data = SamplePatch(1);
            data[cell] = value;
            std::vector<std::uint8_t> out{1, 2, 3};
            EXPECT_EQ(WritePatchFile(data, out), FileError::NotSevenBit)
                << "cell " << cell << " value " << int(value);
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST(PatchFile, RoundTrip) {
    PatchData top;
    top.fill(0x7F);
    for (const PatchData& data : {PatchData{}, top, SamplePatch(0), SamplePatch(42)}) {
        const PatchFileRead read = Read(Written(data));
        ASSERT_EQ(read.error, FileError::None);
        EXPECT_EQ(read.form, FileForm::SystemExclusive);
        EXPECT_EQ(fixtures::Mismatch(read.data, data), "");
    }
}

struct Variant {
    std::string name;
    std::vector<std::uint8_t> bytes;
    FileError error;
    FileForm form;
    std::optional<PatchData> data;  // expected cells on success
};

std::vector<Variant> Variants() {
    const PatchData sample = SamplePatch(7);
    const auto own = Written(sample);
    auto layout = [](auto change) {
        auto l = PatchFileLayout();
        change(l);
        return l;
    };
    auto dump = [&](auto change) { return fixtures::SysExDump(sample, layout(change)); };
    auto perMessage = [&](std::size_t n) {
        return dump([n](fixtures::DumpLayout& l) {
            l.messageSizes.clear();
            l.dataPerMessage = n;
        });
    };
    const auto ok = FileError::None;
    const auto sysex = FileForm::SystemExclusive;
    const auto raw = FileForm::Raw;

    PatchData f0First = sample;
    f0First[0] = 0xF0;
    const auto f0Long = fixtures::RawDump(f0First, 100);
    PatchData shifted;
    std::copy(f0Long.begin() + 8, f0Long.begin() + 8 + 448, shifted.begin());

    std::vector<Variant> v = {
        {"own file", own, ok, sysex, sample},
        {"device 10h", dump([](auto& l) { l.device = 0x10; }), ok, sysex, sample},
        {"wrong checksums", dump([](auto& l) { l.wrongChecksums = true; }), ok, sysex, sample},
        {"other addresses", dump([](auto& l) { l.firstAddress = 0x01 * 16384 + 0x23 * 128 + 5; }),
         ok, sysex, sample},
        {"128 per message", perMessage(128), ok, sysex, sample},
        {"200 per message", perMessage(200), ok, sysex, sample},
        {"64 per message", perMessage(64), ok, sysex, sample},
        {"255 per message", perMessage(255), ok, sysex, sample},
        {"1 per message", perMessage(1), ok, sysex, sample},
        // 448 = 3 x 149 + 1: the last cell first receives a checksum.
        {"149 per message", perMessage(149), ok, sysex, sample},
        {"447 then 1", dump([](auto& l) {
             l.messageSizes = {447, 1};
         }),
         ok, sysex, sample},
        {"more messages after", dump([](auto& l) { l.extraMessages = 3; }), ok, sysex, sample},
        {"raw 448", fixtures::RawDump(sample), ok, raw, sample},
        {"raw longer", fixtures::RawDump(sample, 1000), ok, raw, sample},
        {"raw starting F0h, 448", fixtures::RawDump(f0First), FileError::Truncated, sysex, {}},
        {"raw starting F0h, longer", f0Long, ok, sysex, shifted},
        {"byte 9 is F7h", fixtures::WithByte(own, 8, 0xF7), FileError::BadFraming, sysex, {}},
        {"F7h among data", fixtures::WithByte(own, 8 + 100, 0xF7), FileError::Truncated, sysex, {}},
        {"empty", {}, FileError::Truncated, raw, {}},
        {"raw 447", fixtures::RawDump(std::span(sample).first(447)), FileError::Truncated, raw, {}},
        {"ends after the last data byte", fixtures::TruncatedTo(own, 466), ok, sysex, sample},
    };
    for (const std::size_t length : {1u, 8u, 9u, 264u, 266u, 300u, 465u}) {
        v.push_back({"truncated to " + std::to_string(length),
                     fixtures::TruncatedTo(own, length),
                     FileError::Truncated,
                     sysex,
                     {}});
    }
    return v;
}

TEST(ReadPatchFile, DumpVariants) {
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.name);
        const PatchFileRead read = Read(v.bytes);
        EXPECT_EQ(read.error, v.error) << DescribeFileError(read.error);
        EXPECT_EQ(read.form, v.form);
        if (v.data) {
            EXPECT_EQ(fixtures::Mismatch(read.data, *v.data), "");
        }
    }
}

TEST(ReadPatchFile, F7hAmongDataEndsTheMessage) {
    const PatchData sample = SamplePatch(2);
    auto layout = PatchFileLayout();
    layout.extraMessages = 1;
    const auto bytes = fixtures::WithByte(fixtures::SysExDump(sample, layout), 8 + 100, 0xF7);
    const PatchFileRead read = Read(bytes);
    ASSERT_EQ(read.error, FileError::None);
    // Cell 99 took the F7h's predecessor as a checksum; 8 data bytes went as a header.
    EXPECT_TRUE(std::equal(sample.begin(), sample.begin() + 99, read.data.begin()));
    EXPECT_EQ(read.data[99], sample[109]);
}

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
