// Writes the seed corpora of the fuzz targets: dumps in the system's own form and in the
// variants that other writers produce, so the fuzzers start from files that get deep.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/codecs/dump_fixtures.h"
#include "support/codecs/midi_fixtures.h"

namespace fs = std::filesystem;
using namespace bw::fixtures;

namespace {

void write(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // Truncation lets a second run replace older seeds, and binary mode keeps a 0Ah byte from
    // turning into 0Dh 0Ah on Windows.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> variants(
    std::span<const std::uint8_t> data, DumpLayout base) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    out.emplace_back("own", SysExDump(data, base));
    // The layout variants each start again from `base`, so their changes do not add up.
    auto l = base;
    l.device = 0x10;
    out.emplace_back("device10", SysExDump(data, l));
    l = base;
    l.wrongChecksums = true;
    out.emplace_back("badsum", SysExDump(data, l));
    for (std::size_t n : {1u, 64u, 128u, 255u}) {
        l = base;
        // Listed sizes win over dataPerMessage. The patch layout's 256 and 192 cover all 448
        // bytes, so without this line every `n` would give the same patch dump.
        l.messageSizes.clear();
        l.dataPerMessage = n;
        out.emplace_back("per" + std::to_string(n), SysExDump(data, l));
    }
    l = base;
    l.extraMessages = 2;
    out.emplace_back("extra", SysExDump(data, l));
    out.emplace_back("realtime", WithRealTime(SysExDump(data, base), 7));
    // Offset 100 is cell 92 of the first message in both layouts, so the status byte lands among
    // data bytes.
    out.emplace_back("status", WithByte(SysExDump(data, base), 100, 0x90));
    out.emplace_back("dataless", InsertedAt(SysExDump(data, base), 0, DatalessMessages(40)));
    // Captures as the instrument, MIDI tools and sequencers record them.
    out.emplace_back("handshake", HandshakeCapture(data, base));
    auto leading = GsReset();
    for (const auto& m : {GmSystemOn(), IdentityReply()})
        leading.insert(leading.end(), m.begin(), m.end());
    out.emplace_back("leading", InsertedAt(SysExDump(data, base), 0, leading));
    auto between = OtherMakerMessage();
    const auto dataless = DatalessMessages(1);
    between.insert(between.end(), dataless.begin(), dataless.end());
    // In both layouts the first message ends at 266: 8 header bytes, 256 data bytes, checksum and
    // F7h. Another offset could split a message.
    out.emplace_back("between", InsertedAt(SysExDump(data, base), 266, between));
    // ChunkedSource takes its plan from the last 16 bytes, here all 33h, so it hands this file out
    // in pieces of at most 52 bytes.
    out.emplace_back("raw", RawDump(data, 16));
    // The cut falls inside a message for both kinds: 224 bytes is within the patch's first, 14,336
    // is 238 bytes into the set's 54th.
    out.emplace_back("truncated", TruncatedTo(SysExDump(data, base), data.size() / 2));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    const auto patch = SamplePatch(7);
    const auto set = SampleSet(3);
    for (const char* target :
         {"patch_reader", "set_reader", "round_trip", "midi_source", "every_set"})
        fs::create_directories(root / target);

    for (const auto& [name, bytes] : variants(patch, PatchFileLayout()))
        write(root / "patch_reader", name, bytes);
    for (const auto& [name, bytes] : variants(set, SetFileLayout()))
        write(root / "set_reader", name, bytes);
    write(root / "set_reader", "bulk", BulkDump(set, SampleReverb(3)));
    // Files of several sets, as cat makes them: two sets, a Bulk Dump between two sets, and two
    // sets with the second cut off.
    const auto one = SysExDump(set, SetFileLayout());
    const auto other = SysExDump(SampleSet(5), SetFileLayout());
    const auto bulk = BulkDump(set, SampleReverb(3));
    auto two = one;
    two.insert(two.end(), other.begin(), other.end());
    write(root / "every_set", "two", two);
    auto three = one;
    three.insert(three.end(), bulk.begin(), bulk.end());
    three.insert(three.end(), other.begin(), other.end());
    write(root / "every_set", "bulk_between", three);
    write(root / "every_set", "cut", TruncatedTo(two, one.size() + other.size() / 2));
    write(root / "every_set", "raw", RawDump(set, 16));
    // Round-trip inputs are data, not files: a selector byte, then the bytes to save.
    std::vector<std::uint8_t> p{0};
    p.insert(p.end(), patch.begin(), patch.end());
    write(root / "round_trip", "patch", p);
    std::vector<std::uint8_t> s{1};
    s.insert(s.end(), set.begin(), set.end());
    write(root / "round_trip", "set", s);
    // MIDI files recording the patch dump, in each of the ways a sequencer may record it.
    const auto patchDump = SysExDump(patch, PatchFileLayout());
    for (int way = 0; way < 5; ++way) {
        MidiLayout l;
        l.format = way % 2;
        l.conductorTrack = way == 1;
        l.splitMessages = way == 2;
        l.channelEvents = way == 3;
        l.unknownChunk = way == 4;
        write(root / "midi_source", "way" + std::to_string(way), MidiFile(patchDump, l));
    }
    write(root / "midi_source", "gsreset", MidiFile(InsertedAt(patchDump, 0, GsReset()), {}));
    return 0;
}
