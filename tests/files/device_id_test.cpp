// The writers put the device ID they are given into every message, and nothing else changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/codecs/bulk_dump.h"
#include "files/codecs/byte_source.h"
#include "files/codecs/data_set.h"
#include "files/codecs/dump_survey.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"
#include "support/codecs/dump_fixtures.h"

namespace bw {
namespace {

using Writer = std::function<FileError(std::vector<std::uint8_t>&, std::uint8_t)>;

// Each writer runs once with the default device and again with two others. The default output,
// with its device bytes replaced, must then equal the new output byte for byte, checksums
// included.
TEST(WrittenDeviceId, EveryMessageCarriesTheDeviceGiven) {
    const SetStream set = fixtures::SampleSet(3);
    const PatchData patch = fixtures::SamplePatch(8);
    ReverbArea area{};
    // Values stay below 80h, as the writer requires, while still differing from place to place.
    for (std::size_t i = 0; i < area.size(); ++i) area[i] = static_cast<std::uint8_t>(i % 128);
    // The counts follow from 256 data bytes per message: 112 for the set, two for a patch of 448,
    // and 112 + 24 for the Bulk Dump.
    const struct {
        const char* what;
        Writer write;
        std::size_t messages;
    } writers[] = {
        {"set", [&](auto& out, std::uint8_t d) { return WriteSetFile(set, out, {}, d); }, 112},
        {"patch", [&](auto& out, std::uint8_t d) { return WritePatchFile(patch, out, d); }, 2},
        {"Bulk Dump", [&](auto& out, std::uint8_t d) { return WriteBulkDump(set, area, out, d); },
         136},
        {"one message",
         [&](auto& out, std::uint8_t d) {
             out.clear();
             return WriteDataSet(1, 2, 3, std::vector<std::uint8_t>{4, 5}, out, d);
         },
         1},
    };
    for (const auto& w : writers) {
        std::vector<std::uint8_t> plain;
        ASSERT_EQ(w.write(plain, kWrittenDeviceId), FileError::None) << w.what;
        for (const std::uint8_t device : {std::uint8_t{0x05}, std::uint8_t{0x0F}}) {
            std::vector<std::uint8_t> out;
            ASSERT_EQ(w.write(out, device), FileError::None) << w.what;
            // The same bytes but for each header's device byte: the checksum leaves it out.
            std::vector<std::uint8_t> expected = plain;
            std::size_t messages = 0;
            // Data bytes are all below 80h, so F0h occurs only where a message starts. The devices
            // put in are low as well and cannot be mistaken for a start later in the scan.
            for (std::size_t i = 0; i + 2 < expected.size(); ++i) {
                if (expected[i] != kSysExStart) continue;
                EXPECT_EQ(expected[i + 2], 0x00) << w.what;
                expected[i + 2] = device;
                ++messages;
            }
            // Without this count, a message missing from both outputs would go unnoticed.
            EXPECT_EQ(messages, w.messages) << w.what;
            EXPECT_EQ(out, expected) << w.what << ", device " << int(device);
        }
    }
}

TEST(WrittenDeviceId, ReadsBackAsThatDevice) {
    const SetStream set = fixtures::SampleSet(5);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(WriteSetFile(set, bytes, {}, 0x09), FileError::None);
    MemorySource memory(bytes);
    // The survey is itself the source the reader reads from, so it sees the bytes as they pass
    // through.
    DumpSurvey survey(memory);
    const SetFileRead read = ReadSetFile(survey);
    ASSERT_EQ(read.error, FileError::None);
    EXPECT_EQ(read.stream, set);
    // One entry stands for all 112 messages: a device is listed once, however often it occurs.
    EXPECT_EQ(survey.devices(), std::vector<std::uint8_t>{0x09});
}

}  // namespace
}  // namespace bw
