#include "support/codecs/dump_variants.h"

#include <span>

#include "support/codecs/dump_fixtures.h"

namespace bw::fixtures {

namespace {

template <typename Change>
std::vector<std::uint8_t> Dump(std::span<const std::uint8_t> data, DumpLayout layout,
                               Change change) {
    change(layout);
    return SysExDump(data, layout);
}

}  // namespace

std::vector<NamedDump> SetDumpVariants() {
    const SetStream sample = SampleSet(3);
    const auto own = SysExDump(sample, SetFileLayout());
    SetStream f0First = sample;
    f0First[0] = 0xF0;
    std::vector<NamedDump> v = {
        {"own file", own},
        {"device 10h", Dump(sample, SetFileLayout(), [](auto& l) { l.device = 0x10; })},
        {"wrong checksums",
         Dump(sample, SetFileLayout(), [](auto& l) { l.wrongChecksums = true; })},
        {"other addresses", Dump(sample, SetFileLayout(),
                                 [](auto& l) { l.firstAddress = 0x40 * 16384 + 0x11 * 128 + 3; })},
        {"more messages after",
         Dump(sample, SetFileLayout(), [](auto& l) { l.extraMessages = 5; })},
        {"raw 28672", RawDump(sample)},
        {"raw longer", RawDump(sample, 4096)},
        {"raw starting F0h, 28672", RawDump(f0First)},
        {"raw starting F0h, longer", RawDump(f0First, 50)},
        {"byte 9 is F7h", WithByte(own, 8, 0xF7)},
        {"F7h among data", WithByte(own, DataOffset(5000), 0xF7)},
        {"empty", {}},
        {"raw 28671", RawDump(std::span(sample).first(28671))},
        {"raw 448", RawDump(std::span(sample).first(448))},
        {"ends after the last data byte", TruncatedTo(own, 29790)},
    };
    for (const std::size_t n : {128u, 200u, 72u, 64u, 255u, 1u, 57u}) {
        v.push_back({std::to_string(n) + " per message",
                     Dump(sample, SetFileLayout(), [n](auto& l) { l.dataPerMessage = n; })});
    }
    for (const std::size_t length : {1u, 8u, 9u, 266u, 1870u, 15000u, 29789u}) {
        v.push_back({"truncated to " + std::to_string(length), TruncatedTo(own, length)});
    }
    return v;
}

std::vector<NamedDump> PatchDumpVariants() {
    const PatchData sample = SamplePatch(9);
    const auto own = SysExDump(sample, PatchFileLayout());
    return {
        {"patch file", own},
        {"patch device 7Fh", Dump(sample, PatchFileLayout(), [](auto& l) { l.device = 0x7F; })},
        {"patch in one message",
         Dump(sample, PatchFileLayout(), [](auto& l) { l.messageSizes = {448}; })},
        {"patch raw 448", RawDump(sample)},
        {"patch raw longer", RawDump(sample, 100)},
        {"patch raw 447", RawDump(std::span(sample).first(447))},
        {"patch truncated to 300", TruncatedTo(own, 300)},
        {"patch byte 9 is F7h", WithByte(own, 8, 0xF7)},
    };
}

}  // namespace bw::fixtures
