/*
 * Runs the tool on dumps whose messages carry known device IDs and compares each file it writes,
 * byte for byte, with one built in the test. The inputs come from the fixture encoders with a
 * chosen ID in their layout; the expected files come from the project's own writers, which take
 * the ID as an argument. The tests cover an ID kept from the input, the fallback to 00h, an ID
 * chosen with --device-id, input holding two sets, and values the option refuses.
 */
#include "files/codecs/bulk_dump.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using DeviceIds = DumpToolTest;

// Uses EXPECT rather than ASSERT because ASSERT returns without a value and so compiles only in
// functions returning void. After a failed write the test carries on with whatever bytes hold.
std::vector<std::uint8_t> SetFileFrom(const SetStream& stream, std::uint8_t device) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(WriteSetFile(stream, bytes, {}, device), FileError::None);
    return bytes;
}

std::vector<std::uint8_t> PatchFileFrom(const PatchData& data, std::uint8_t device) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(WritePatchFile(data, bytes, device), FileError::None);
    return bytes;
}

std::vector<std::uint8_t> BulkDumpFrom(const SetStream& stream, std::span<const std::uint8_t> area,
                                       std::uint8_t device) {
    // std::copy checks no bounds, so area must not be longer than ReverbArea; a shorter one would
    // leave the rest value-initialised.
    ReverbArea reverb{};
    std::copy(area.begin(), area.end(), reverb.begin());
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(WriteBulkDump(stream, reverb, bytes, {}, device), FileError::None);
    return bytes;
}

// Changes nothing but the device ID, so message positions are the same for every ID. That lets a
// test encode a dump and then locate one of its messages with a second call.
fixtures::DumpLayout SetFrom(std::uint8_t device) {
    fixtures::DumpLayout layout = fixtures::SetFileLayout();
    layout.device = device;
    return layout;
}

// The set dump from `device` with message `m`'s device ID changed to `other`; the checksum does
// not cover it.
std::vector<std::uint8_t> WithMessageDevice(std::vector<std::uint8_t> bytes,
                                            const fixtures::DumpLayout& layout, std::size_t m,
                                            std::uint8_t other) {
    // A Roland message opens with F0h and the manufacturer ID, which puts the device ID at offset
    // 2 from its start.
    bytes[fixtures::MessageStart(layout, m) + 2] = other;
    return bytes;
}

// A written file keeps its input's device ID when all the D-50 data messages it comes from carry
// the same one a D-50 can have; anything else gives 00h unless --device-id chooses.
TEST_F(DeviceIds, KeptOrChosenByEveryWriter) {
    const SetStream set = fixtures::SampleSet(7);
    const PatchData patch = fixtures::SamplePatch(3);
    const auto reverb = fixtures::SampleReverb(2);
    const auto fromFive = fixtures::SysExDump(set, SetFrom(0x05));
    // The area must follow the patches without a gap. 64 patches of 448 bytes are 28,672 bytes, so
    // from 02-00-00 they end exactly at 03-60-00, the address where a reverb area is recognised.
    std::vector<std::uint8_t> bulkData(set.begin(), set.end());
    bulkData.insert(bulkData.end(), reverb.begin(), reverb.end());
    auto patchLayout = fixtures::PatchFileLayout();
    patchLayout.device = 0x03;
    // The patches take 112 messages of 256 bytes, so message 113 lies in the reverb area. Every
    // patch message still says 05h, yet the expected file has 00h: the area's messages count too
    // when the area is written.
    const auto reverbFromNine =
        WithMessageDevice(fixtures::SysExDump(bulkData, SetFrom(0x05)), SetFrom(0x05), 113, 0x09);
    // Places map to patch indexes as (bank - 1) * 8 + (number - 1): 2-3 is 8 + 2 = 10 and 8-8 is
    // 56 + 7 = 63.
    const struct {
        const char* name;
        std::vector<std::uint8_t> in;
        std::vector<std::string> command;  // IN and OUT follow
        std::vector<std::uint8_t> out;
    } cases[] = {
        {"set from 05h", fromFive, {"convert"}, SetFileFrom(set, 0x05)},
        {"set from 0Fh",
         fixtures::SysExDump(set, SetFrom(0x0F)),
         {"convert"},
         SetFileFrom(set, 0x0F)},
        {"set from 10h, no D-50's",
         fixtures::SysExDump(set, SetFrom(0x10)),
         {"convert"},
         SetFileFrom(set, 0x00)},
        {"set from 05h and one message from 06h",
         WithMessageDevice(fromFive, SetFrom(5), 40, 6),
         {"convert"},
         SetFileFrom(set, 0x00)},
        {"set from 05h with a GS reset from 10h before it",
         fixtures::InsertedAt(fromFive, 0, fixtures::GsReset()),
         {"convert"},
         SetFileFrom(set, 0x05)},
        {"raw set", fixtures::RawDump(set), {"convert"}, SetFileFrom(set, 0x00)},
        {"MIDI file recording a set from 07h",
         fixtures::MidiFile(fixtures::SysExDump(set, SetFrom(0x07)), fixtures::MidiLayout{}),
         {"convert"},
         SetFileFrom(set, 0x07)},
        {"Bulk Dump from 05h",
         fixtures::SysExDump(bulkData, SetFrom(0x05)),
         {"convert"},
         BulkDumpFrom(set, reverb, 0x05)},
        {"Bulk Dump whose reverb area comes from 09h",
         reverbFromNine,
         {"convert"},
         BulkDumpFrom(set, reverb, 0x00)},
        {"Bulk Dump from 05h, patches only",
         fixtures::SysExDump(bulkData, SetFrom(0x05)),
         {"convert", "--patches-only"},
         SetFileFrom(set, 0x05)},
        {"single patch from 03h",
         fixtures::SysExDump(patch, patchLayout),
         {"convert", "-p"},
         PatchFileFrom(patch, 0x03)},
        {"patch 2-3 of a set from 05h",
         fromFive,
         {"extract", "2-3"},
         PatchFileFrom(fixtures::PatchOf(set, 10), 0x05)},
        {"set from 05h, chosen 0a",
         fromFive,
         {"convert", "--device-id=0a"},
         SetFileFrom(set, 0x0A)},
        {"set from 05h, chosen 00",
         fromFive,
         {"convert", "--device-id", "00"},
         SetFileFrom(set, 0x00)},
        {"raw set, chosen 0F",
         fixtures::RawDump(set),
         {"convert", "--device-id=0F"},
         SetFileFrom(set, 0x0F)},
        {"Bulk Dump, chosen 0b",
         fixtures::SysExDump(bulkData, SetFrom(0x05)),
         {"convert", "--device-id=0b"},
         BulkDumpFrom(set, reverb, 0x0B)},
        {"single patch, chosen 0c",
         fixtures::SysExDump(patch, patchLayout),
         {"convert", "-p", "--device-id=0c"},
         PatchFileFrom(patch, 0x0C)},
        {"patch 8-8, chosen 01",
         fromFive,
         {"extract", "--device-id=01", "8-8"},
         PatchFileFrom(fixtures::PatchOf(set, 63), 0x01)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Raw dumps and MIDI files are stored as .syx here as well, so the tool has to tell the
        // formats apart by content. The counter goes up only on the next line, which gives IN and
        // OUT of a case the same number.
        const std::string in = put("in" + std::to_string(n) + ".syx", c.in);
        const std::string out = path("out" + std::to_string(n++) + ".syx");
        std::vector<std::string> args = c.command;
        // extract takes SET before its place.
        args.insert(args[0] == "extract" ? args.end() - 1 : args.end(), in);
        // OUT comes last for both commands. For example, {"extract", "2-3"} has become extract IN
        // 2-3 by now and ends as extract IN 2-3 OUT.
        args.push_back(out);
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(fixtures::Mismatch(get(out), c.out), "");
    }
}

// In a file of two sets from devices 05h and 06h, what is written from the first set keeps 05h:
// the message of the second set that the look for a reverb area reads is not the first set's.
TEST_F(DeviceIds, FirstOfTwoSetsKeepsItsOwn) {
    const SetStream first = fixtures::SampleSet(4);
    const SetStream second = fixtures::SampleSet(5);
    const auto reverb = fixtures::SampleReverb(7);
    std::vector<std::uint8_t> bulkData(first.begin(), first.end());
    bulkData.insert(bulkData.end(), reverb.begin(), reverb.end());
    auto two = fixtures::SysExDump(first, SetFrom(0x05));
    auto bulkThenSet = fixtures::SysExDump(bulkData, SetFrom(0x05));
    // Goes through pointers so that the second set is appended to the two dumps themselves and not
    // to copies.
    for (auto* bytes : {&two, &bulkThenSet}) {
        const auto next = fixtures::SysExDump(second, SetFrom(0x06));
        bytes->insert(bytes->end(), next.begin(), next.end());
    }
    const std::string twoFile = put("two.syx", two);
    const std::string bulkFile = put("bulk-then-set.syx", bulkThenSet);
    // Builds the expected rename by hand: the name is the 18 bytes at 384 to 401 of a patch, and
    // patch 1-1 starts the set. Code 1 goes first and the other 17 bytes become 0, so nothing of
    // the longer old name may remain.
    SetStream renamed = first;
    renamed[384] = 1;  // 'A'
    std::fill(renamed.begin() + 385, renamed.begin() + 402, 0);
    const struct {
        // OUT is appended to each list, which is why the rename case ends in -o: the path then
        // becomes that option's value. The compose cases name no patches to place, so the base is
        // expected back unchanged.
        std::vector<std::string> args;  // OUT follows
        std::vector<std::uint8_t> out;
    } cases[] = {
        {{"convert", twoFile}, SetFileFrom(first, 0x05)},
        {{"convert", bulkFile}, BulkDumpFrom(first, reverb, 0x05)},
        {{"extract", twoFile, "1-1"}, PatchFileFrom(fixtures::PatchOf(first, 0), 0x05)},
        {{"compose", "--base=" + twoFile}, SetFileFrom(first, 0x05)},
        {{"compose", "--base=" + bulkFile}, BulkDumpFrom(first, reverb, 0x05)},
        {{"rename", twoFile, "1-1", "A", "-o"}, SetFileFrom(renamed, 0x05)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = c.args;
        // All cases write the same out.syx, so each run replaces the previous result and must be
        // compared before the next one starts.
        args.push_back(path("out.syx"));
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fixtures::Mismatch(get(path("out.syx")), c.out), "");
    }
}

// Exactly two hex digits are required, and the number must not exceed 0F. 10 and 7F have the right
// form but are too large, 5 and 005 have the wrong length, and 0x, g0 and a space before the 5
// hold a character that is no hex digit.
TEST_F(DeviceIds, ValueOutsideTheD50sIsAUsageError) {
    const std::string in = put("in.syx", SetFileOf(fixtures::SampleSet(1)));
    for (const char* value : {"10", "7F", "5", "005", "0x", "g0", "", " 5"}) {
        SCOPED_TRACE(value);
        for (const char* command : {"convert", "extract"}) {
            // IN is a valid set and the other arguments are complete, so the option's value is the
            // only thing that can be refused.
            std::vector<std::string> args = {command, std::string("--device-id=") + value, in};
            if (std::string(command) == "extract") args.push_back("1-1");
            args.push_back(path("out.syx"));
            const ToolRun r = run(args);
            // Status 2 marks a usage error, as opposed to the 1 given for files that cannot be
            // read or written. The message names the command, and OUT must not appear.
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "bankwright-dump: " + std::string(command) + ": '" + value +
                                 "' is not a device ID: two hex digits, 00 to 0F\n"
                                 "Try 'bankwright-dump " +
                                 command + " --help'.\n");
            EXPECT_FALSE(exists(path("out.syx")));
        }
    }
}

}  // namespace
}  // namespace bw::tool_test
