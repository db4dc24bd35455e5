#include "support/codecs/dump_variants.h"

#include <algorithm>
#include <span>

namespace bw::fixtures {

std::vector<DumpVariant> SharedDumpVariants(const DumpSubject& subject) {
    const std::vector<std::uint8_t>& sample = subject.sample;
    const std::size_t size = sample.size();
    const std::string sizeText = std::to_string(size);
    auto dump = [&](auto change) {
        DumpLayout l = subject.layout;
        change(l);
        return SysExDump(sample, l);
    };
    const auto ok = FileError::None;
    const auto sysex = FileForm::SystemExclusive;
    const auto raw = FileForm::Raw;

    // Raw data whose first byte happens to be F0h is taken for System Exclusive: with enough
    // bytes after it, the cells come from byte 9 on.
    std::vector<std::uint8_t> f0First = sample;
    f0First[0] = 0xF0;
    const auto f0Long = RawDump(f0First, subject.f0ExtraBytes);
    std::vector<std::uint8_t> shifted(f0Long.begin() + 8,
                                      f0Long.begin() + 8 + static_cast<std::ptrdiff_t>(size));

    // The header of the second message; both files have one after 256 data bytes.
    const std::size_t secondHeader = DataOffset(256) - 8;
    const std::vector<std::uint8_t> clock{0xF8, 0xFE};
    std::vector<std::uint8_t> rawStatus = sample;
    rawStatus[1] = 0xF8;
    rawStatus[2] = 0x90;

    return {
        {"own file", subject.own, ok, sysex, sample},
        {"device 10h", dump([](DumpLayout& l) { l.device = 0x10; }), ok, sysex, sample},
        {"wrong checksums", dump([](DumpLayout& l) { l.wrongChecksums = true; }), ok, sysex,
         sample},
        {"other addresses", dump([&](DumpLayout& l) { l.firstAddress = subject.otherAddress; }), ok,
         sysex, sample},
        {"more messages after",
         dump([&](DumpLayout& l) { l.extraMessages = subject.extraMessages; }), ok, sysex, sample},
        {"raw " + sizeText, RawDump(sample), ok, raw, sample},
        {"raw longer", RawDump(sample, subject.rawExtraBytes), ok, raw, sample},
        {"raw starting F0h, " + sizeText, RawDump(f0First), FileError::Truncated, sysex, {}},
        {"raw starting F0h, longer", f0Long, ok, sysex, shifted},
        {"byte 9 is F7h", WithByte(subject.own, 8, 0xF7), FileError::BadFraming, sysex, {}},
        {"F7h among data",
         WithByte(subject.own, DataOffset(subject.f7hDataByte), 0xF7),
         FileError::Truncated,
         sysex,
         {}},
        {"empty", {}, FileError::Truncated, raw, {}},
        {"raw " + std::to_string(size - 1),
         RawDump(std::span(sample).first(size - 1)),
         FileError::Truncated,
         raw,
         {}},
        {"ends after the last data byte", TruncatedTo(subject.own, subject.own.size() - 2), ok,
         sysex, sample},
        {"real-time byte before every 5th byte", WithRealTime(subject.own, 5), ok, sysex, sample},
        {"real-time bytes after the first F0h", InsertedAt(subject.own, 1, clock), ok, sysex,
         sample},
        {"real-time bytes in a later header", InsertedAt(subject.own, secondHeader + 4, clock), ok,
         sysex, sample},
        {"real-time bytes before a checksum's F7h",
         InsertedAt(subject.own, secondHeader - 1, clock), ok, sysex, sample},
        {"raw with status bytes", RawDump(rawStatus), ok, raw, rawStatus},
        {"status byte among data",
         WithByte(subject.own, DataOffset(subject.f7hDataByte), 0x90),
         FileError::StatusByte,
         sysex,
         {}},
        {"F0h among data",
         WithByte(subject.own, DataOffset(subject.f7hDataByte), 0xF0),
         FileError::StatusByte,
         sysex,
         {}},
        {"status byte as a checksum",
         WithByte(subject.own, secondHeader - 2, 0xA0),
         FileError::StatusByte,
         sysex,
         {}},
        {"status bytes in a later header",
         WithByte(WithByte(subject.own, secondHeader, 0x80), secondHeader + 3, 0xF5), ok, sysex,
         sample},
        {"data-less messages first", InsertedAt(subject.own, 0, DatalessMessages(100)), ok, sysex,
         sample},
    };
}

}  // namespace bw::fixtures
