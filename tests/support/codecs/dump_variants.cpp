/*
 * Builds the table of input files a D-50 dump reader is tested with, each row giving a file's
 * bytes and the error, form and cells that must come out. The bytes start from the bare cells,
 * from the cells framed again with one layout field changed, or from the subject's own file and a
 * handshake capture, patched, cut or added to at computed offsets. Those offsets count on an own
 * file whose first message holds 256 data bytes; with another split the changes would land
 * elsewhere and the expected errors would no longer fit.
 */
#include "support/codecs/dump_variants.h"

#include <algorithm>
#include <span>

namespace bw::fixtures {

// Needs a sample of at least three cells, because bytes 0 to 2 of copies are overwritten, and an
// own file of at least two messages. `f7hDataByte` must not be the first data byte of its message:
// an F7h there closes a message that has no checksum, which is BadFraming, not OutsideMessage.
std::vector<DumpVariant> SharedDumpVariants(const DumpSubject& subject) {
    const std::vector<std::uint8_t>& sample = subject.sample;
    const std::size_t size = sample.size();
    const std::string sizeText = std::to_string(size);
    // Each call changes its own copy of the layout, so a row departs from the subject's framing in
    // one field and leaves the other rows alone.
    auto dump = [&](auto change) {
        DumpLayout l = subject.layout;
        change(l);
        return SysExDump(sample, l);
    };
    const auto ok = FileError::None;
    const auto sysex = FileForm::SystemExclusive;
    const auto raw = FileForm::Raw;

    // Raw data whose first byte happens to be F0h is taken for System Exclusive: one message that
    // is not the D-50's and never ends.
    std::vector<std::uint8_t> f0First = sample;
    // For the Truncated these rows expect, the cells after this one must hold no byte from 80h to
    // F7h: the reader would meet a status byte or the end of the message there.
    f0First[0] = 0xF0;
    const auto f0Long = RawDump(f0First, subject.f0ExtraBytes);

    // The header of the second message; both files have one after 256 data bytes.
    const std::size_t secondHeader = DataOffset(256) - 8;
    // Puts a message right behind the F7h of the first one. With an 8-byte header, 256 data bytes,
    // a checksum and F7h, the second header is at 8 + 256 + 2 = 266, so secondHeader - 2 is the
    // checksum at 264 and secondHeader - 1 the F7h at 265.
    const auto between = [&](std::vector<std::uint8_t> message) {
        return InsertedAt(subject.own, secondHeader, message);
    };
    const auto handshake = HandshakeCapture(sample, subject.layout);
    // Cutting this closing message and 2 bytes more also drops the last checksum and F7h but keeps
    // the last data byte, which is enough to succeed; a third byte takes that one away and gives
    // Truncated.
    const std::size_t eodBytes = D50Message(0x45).size();
    std::vector<std::uint8_t> noisyGs = GsReset();
    // Offset 6 is inside the message, so this checks that a status byte fails even where the
    // contents are skipped.
    noisyGs[6] = 0x90;
    std::vector<std::uint8_t> leading = GsReset();
    for (const auto& m : {GmSystemOn(), IdentityReply()})
        leading.insert(leading.end(), m.begin(), m.end());
    const std::vector<std::uint8_t> clock{0xF8, 0xFE};
    std::vector<std::uint8_t> rawStatus = sample;
    // In raw data these are ordinary cells: F8h is not dropped and 90h is no error. The row
    // therefore expects `rawStatus` back, not `sample`.
    rawStatus[1] = 0xF8;
    rawStatus[2] = 0x90;

    // Braces left empty in the last column leave `cells` without a value, as the failing rows do.
    // The empty file counts as raw, since it takes a leading F0h to make a file System Exclusive.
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
        {"raw starting F0h, longer", f0Long, FileError::Truncated, sysex, {}},
        {"byte 9 is F7h", WithByte(subject.own, 8, 0xF7), FileError::BadFraming, sysex, {}},
        // The message ends there, and its next bytes stand where the next F0h belongs.
        {"F7h among data",
         WithByte(subject.own, DataOffset(subject.f7hDataByte), 0xF7),
         FileError::OutsideMessage,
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
        {"status byte in a later header",
         WithByte(subject.own, secondHeader + 3, 0xF5),
         FileError::StatusByte,
         sysex,
         {}},
        {"status byte where a message belongs",
         WithByte(subject.own, secondHeader, 0x80),
         FileError::OutsideMessage,
         sysex,
         {}},
        {"data-less messages first", InsertedAt(subject.own, 0, DatalessMessages(100)), ok, sysex,
         sample},

        // Captures: the data as the instrument, MIDI tools and sequencers record them, among
        // messages that carry none.
        {"handshake capture", handshake, ok, sysex, sample},
        {"handshake capture cut after its last data byte",
         TruncatedTo(handshake, handshake.size() - eodBytes - 2), ok, sysex, sample},
        {"handshake capture cut before its last data byte",
         TruncatedTo(handshake, handshake.size() - eodBytes - 3),
         FileError::Truncated,
         sysex,
         {}},
        {"GS reset first", InsertedAt(subject.own, 0, GsReset()), ok, sysex, sample},
        {"GM System On first", InsertedAt(subject.own, 0, GmSystemOn()), ok, sysex, sample},
        {"identity reply first", InsertedAt(subject.own, 0, IdentityReply()), ok, sysex, sample},
        {"GS reset, GM System On and identity reply before a handshake capture",
         InsertedAt(handshake, 0, leading), ok, sysex, sample},
        {"another maker's message between two", between(OtherMakerMessage()), ok, sysex, sample},
        {"data-less DT1 between two", between(DatalessMessages(1)), ok, sysex, sample},
        {"D-50 ACK between two", between(D50Message(0x43)), ok, sysex, sample},
        {"message too short to name its model between two", between({0xF0, 0x41, 0x00, 0xF7}), ok,
         sysex, sample},
        {"real-time bytes in a message stepped over",
         between(InsertedAt(GsReset(), 3, std::vector<std::uint8_t>{0xF8, 0xFE})), ok, sysex,
         sample},
        {"other model bytes",
         dump([](DumpLayout& l) { l.model = 0x16; }),
         FileError::Truncated,
         sysex,
         {}},
        {"other command bytes",
         dump([](DumpLayout& l) { l.command = 0x11; }),
         FileError::Truncated,
         sysex,
         {}},
        {"byte below 80h between two messages",
         between({0x00}),
         FileError::OutsideMessage,
         sysex,
         {}},
        {"note-on between two messages", between({0x90}), FileError::OutsideMessage, sysex, {}},
        {"F7h between two messages", between({0xF7}), FileError::OutsideMessage, sysex, {}},
        {"status byte inside a message stepped over",
         InsertedAt(subject.own, 0, noisyGs),
         FileError::StatusByte,
         sysex,
         {}},
        {"F0h inside a message stepped over",
         between({0xF0, 0x43, 0x10, 0xF0, 0xF7}),
         FileError::StatusByte,
         sysex,
         {}},
        {"data message whose F7h stands at offset 8",
         between({0xF0, 0x41, 0x00, 0x14, 0x12, 0x00, 0x00, 0x00, 0xF7}),
         FileError::BadFraming,
         sysex,
         {}},
        {"data message cut short in its header",
         between({0xF0, 0x41, 0x00, 0x14, 0x42, 0x00, 0xF7}),
         FileError::BadFraming,
         sysex,
         {}},
    };
}

}  // namespace bw::fixtures
