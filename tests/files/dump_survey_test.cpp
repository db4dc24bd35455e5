#include "files/codecs/dump_survey.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"
#include "support/codecs/dump_fixtures.h"

namespace bw {
namespace {

struct Expected {
    std::size_t messages;
    std::size_t complete;
    std::vector<std::uint8_t> devices;
    std::optional<std::uint32_t> firstAddress;
    std::size_t jump;
    std::size_t wrong;
    std::size_t realTime;
    // Stepped over: handshake, other Roland models, other makers or universal.
    std::array<std::size_t, 3> stepped{};
    std::vector<std::uint8_t> commands{0x12};
};

std::vector<std::uint8_t> Dump(void (*change)(fixtures::DumpLayout&)) {
    auto layout = fixtures::SetFileLayout();
    change(layout);
    return fixtures::SysExDump(fixtures::SampleSet(2), layout);
}

// Real-time bytes (clock F8h) after every 1000th byte past the first header.
std::vector<std::uint8_t> WithClock(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (i >= 8 && i % 1000 == 0) out.push_back(0xF8);
    }
    return out;
}

// The survey sees what the set reader reads: the last message is never read to its F7h, since
// the reader stops at the byte after the last data byte.
TEST(DumpSurvey, DescribesWhatTheReaderReads) {
    const auto own = Dump([](fixtures::DumpLayout&) {});
    // Message 4 (from 1) gets an address one too high.
    const auto jumped = fixtures::WithByte(own, 3 * 266 + 7, own[3 * 266 + 7] + 1);
    // What sequencers put first, then the instrument's handshake transfer; the reader stops
    // before its EOD.
    auto leading = fixtures::GsReset();
    for (const auto& m : {fixtures::GmSystemOn(), fixtures::IdentityReply()})
        leading.insert(leading.end(), m.begin(), m.end());
    const auto handshake = fixtures::InsertedAt(
        fixtures::HandshakeCapture(fixtures::SampleSet(2), fixtures::SetFileLayout()), 0, leading);
    // Between messages 1 and 2: another maker's message, a data-less DT1, a D-50 ACK.
    auto between = fixtures::OtherMakerMessage();
    for (const auto& m : {fixtures::DatalessMessages(1), fixtures::D50Message(0x43)})
        between.insert(between.end(), m.begin(), m.end());
    const auto mixed = fixtures::InsertedAt(own, 266, between);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Expected expected;
    } cases[] = {
        {"own file", own, {112, 111, {0x00}, 0x8000, 0, 0, 0}},
        {"device 10h", Dump([](auto& l) { l.device = 0x10; }), {112, 111, {0x10}, 0x8000, 0, 0, 0}},
        {"wrong checksums",
         Dump([](auto& l) { l.wrongChecksums = true; }),
         {112, 111, {0x00}, 0x8000, 0, 111, 0}},
        {"128 per message",
         Dump([](auto& l) { l.dataPerMessage = 128; }),
         {224, 223, {0x00}, 0x8000, 0, 0, 0}},
        {"address jump", jumped, {112, 111, {0x00}, 0x8000, 4, 1, 0}},
        {"other addresses",
         Dump([](auto& l) { l.firstAddress = 5; }),
         {112, 111, {0x00}, 5, 0, 0, 0}},
        {"raw", fixtures::RawDump(fixtures::SampleSet(2)), {0, 0, {}, std::nullopt, 0, 0, 0}},
        {"handshake capture after a GS reset, a GM System On and an identity reply",
         handshake,
         {112, 111, {0x00}, 0x8000, 0, 0, 0, {1, 1, 2}, {0x42}}},
        // The data-less DT1 is a data message; its address 00-00-00 breaks the run.
        {"messages between", mixed, {113, 112, {0x00}, 0x8000, 2, 0, 0, {1, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource memory(c.bytes);
        DumpSurvey survey(memory);
        ASSERT_EQ(ReadSetFile(survey).error, FileError::None);
        const Expected& e = c.expected;
        EXPECT_EQ(survey.systemExclusive(), e.messages > 0);
        EXPECT_EQ(survey.messages(), e.messages);
        EXPECT_EQ(survey.completeMessages(), e.complete);
        EXPECT_EQ(survey.devices(), e.devices);
        if (e.messages > 0) {
            EXPECT_EQ(survey.commands(), e.commands);
        }
        EXPECT_EQ(survey.handshakeMessages(), e.stepped[0]);
        EXPECT_EQ(survey.otherRolandMessages(), e.stepped[1]);
        EXPECT_EQ(survey.otherMakerMessages(), e.stepped[2]);
        EXPECT_EQ(survey.firstAddress(), e.firstAddress);
        EXPECT_EQ(survey.firstAddressJump(), e.jump);
        EXPECT_EQ(survey.wrongChecksums(), e.wrong);
        EXPECT_EQ(survey.realTimeBytes(), e.realTime);
        EXPECT_EQ(survey.bytesRead(), memory.consumed());
    }
}

TEST(DumpSurvey, SetsRealTimeBytesAside) {
    const auto clocked = WithClock(Dump([](fixtures::DumpLayout&) {}));
    MemorySource memory(clocked);
    DumpSurvey survey(memory);
    ReadSetFile(survey);
    EXPECT_GT(survey.realTimeBytes(), 0u);
    EXPECT_EQ(survey.bytesRead(), memory.consumed());
    EXPECT_EQ(survey.devices(), std::vector<std::uint8_t>{0x00});
}

TEST(DumpSurvey, PatchFile) {
    const auto bytes = fixtures::SysExDump(fixtures::SamplePatch(1), fixtures::PatchFileLayout());
    MemorySource memory(bytes);
    DumpSurvey survey(memory);
    ASSERT_EQ(ReadPatchFile(survey).error, FileError::None);
    EXPECT_EQ(survey.messages(), 2u);
    EXPECT_EQ(survey.completeMessages(), 1u);
    EXPECT_EQ(survey.firstAddress(), 0u);
    EXPECT_EQ(survey.firstAddressJump(), 0u);
    EXPECT_EQ(survey.bytesRead(), bytes.size() - 1);  // all but the last F7h
}

}  // namespace
}  // namespace bw
