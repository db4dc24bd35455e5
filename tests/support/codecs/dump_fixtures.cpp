/*
 * Builds the bytes that codec tests and fuzz seeds feed to the readers: sample data, System
 * Exclusive dumps of it, and damaged or mixed captures. Data from SamplePatch, SampleSet or
 * SampleReverb is framed by SysExDump, which calls AppendMessage once per message, and can then
 * pass through functions such as InsertedAt or WithRealTime, which return a changed copy. A framed
 * message takes ten bytes besides its data; MessageStart and DataOffset count on that figure, so a
 * change of framing must reach them too. Nothing here keeps state, so equal arguments give equal
 * bytes.
 */
#include "support/codecs/dump_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace bw::fixtures {

namespace {

// Name codes of the D-50 character table, enough for "Patch <number>".
std::uint8_t NameCode(char c) {
    // Letters and digits take codes 1 to 62, with 0 after 9. "Patch 7" becomes 16, 27, 46, 29, 34,
    // 0, 59.
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(1 + (c - 'A'));
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(27 + (c - 'a'));
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(53 + (c - '1'));
    if (c == '0') return 62;
    return 0;  // space
}

void AppendMessage(std::vector<std::uint8_t>& out, std::uint32_t address,
                   std::span<const std::uint8_t> data, const DumpLayout& layout) {
    // The address is split into three groups of 7 bits, as no byte inside a message may reach 80h.
    // 33024, the second message of a set file, becomes 02-02-00.
    const auto a1 = static_cast<std::uint8_t>((address >> 14) & 0x7F);
    const auto a2 = static_cast<std::uint8_t>((address >> 7) & 0x7F);
    const auto a3 = static_cast<std::uint8_t>(address & 0x7F);
    out.insert(out.end(), {0xF0, 0x41, layout.device, layout.model, layout.command, a1, a2, a3});
    // The sum covers address and data only; the five bytes before them stay out.
    unsigned sum = a1 + a2 + a3;
    for (const std::uint8_t b : data) {
        out.push_back(b);
        sum += b;
    }
    const std::uint8_t good = Checksum(sum);
    // Adding 2Bh modulo 128 can never give the right value back, and the result stays below 80h,
    // so only the checksum is wrong and the framing holds. 70h becomes 1Bh.
    out.push_back(layout.wrongChecksums ? static_cast<std::uint8_t>((good + 0x2B) & 0x7F) : good);
    out.push_back(0xF7);
}

}  // namespace

PatchData SamplePatch(int seed) {
    PatchData data{};
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The remainder is at most 7Eh, so the data is valid. The pattern repeats every 127 cells,
        // which means data shifted by a whole 256-byte message still differs.
        data[i] =
            static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 13 + 1) % 0x7F);
    }
    std::string name = "Patch " + std::to_string(seed);
    // Padding to the full width gives the loop a character for each name cell. The name comes
    // after the fill because it overwrites part of it.
    name.resize(kNameCodes, ' ');
    for (int c = 0; c < kNameCodes; ++c) data[kNameFirstCell + c] = NameCode(name[c]);
    return data;
}

SetStream SampleSet(int seed) {
    SetStream stream{};
    for (int k = 0; k < kSetPatches; ++k) {
        const PatchData patch = SamplePatch(seed + k);
        std::copy(patch.begin(), patch.end(), stream.begin() + k * kPatchBytes);
    }
    return stream;
}

PatchData PatchOf(const SetStream& stream, int index) {
    const auto bytes = PatchBytesOf(stream, index);
    PatchData data{};
    std::copy(bytes.begin(), bytes.end(), data.begin());
    return data;
}

DumpLayout SetFileLayout() {
    return DumpLayout{};
}

DumpLayout PatchFileLayout() {
    DumpLayout layout;
    // The two sizes add up to the 448 bytes of a patch. Extra messages still use dataPerMessage,
    // 256.
    layout.messageSizes = {256, 192};
    layout.firstAddress = 0;
    return layout;
}

std::uint8_t Checksum(unsigned sum) {
    // Sum and checksum together make a multiple of 128. The outer remainder turns 128 into 0 when
    // the sum is a multiple already. GsReset sums to 191, which gives 65, or 41h.
    return static_cast<std::uint8_t>((128 - sum % 128) % 128);
}

std::vector<std::uint8_t> SysExDump(std::span<const std::uint8_t> data, const DumpLayout& layout) {
    std::vector<std::uint8_t> out;
    std::uint32_t address = layout.firstAddress;
    std::size_t s = 0;
    std::size_t m = 0;
    while (s < data.size()) {
        // A size of 0 would not move `s`, so dataPerMessage must be above 0 once the listed sizes
        // run out. Empty data gives no data message.
        const std::size_t size =
            m < layout.messageSizes.size() ? layout.messageSizes[m] : layout.dataPerMessage;
        const std::size_t n = std::min(size, data.size() - s);
        AppendMessage(out, address, data.subspan(s, n), layout);
        s += n;
        address += static_cast<std::uint32_t>(n);
        ++m;
    }
    const std::vector<std::uint8_t> filler(layout.dataPerMessage, 0x55);
    for (std::size_t e = 0; e < layout.extraMessages; ++e) {
        // The address goes on where the data stopped, so after a patch the first filler message is
        // at 448, or 00-03-40.
        AppendMessage(out, address, filler, layout);
        address += static_cast<std::uint32_t>(filler.size());
    }
    return out;
}

std::vector<std::uint8_t> HandshakeCapture(std::span<const std::uint8_t> data, DumpLayout layout) {
    const auto seven = [](std::uint32_t v, int shift) {
        return static_cast<std::uint8_t>((v >> shift) & 0x7F);
    };
    const std::uint32_t a = layout.firstAddress;
    const auto n = static_cast<std::uint32_t>(data.size());
    std::vector<std::uint8_t> out = {0xF0,         0x41,         layout.device, 0x14,
                                     0x40,         seven(a, 14), seven(a, 7),   seven(a, 0),
                                     seven(n, 14), seven(n, 7),  seven(n, 0)};
    unsigned sum = 0;
    // Index 5 is the first address byte, so the sum takes in address and size. For a patch at
    // address 0 that is 0 + 3 + 64 = 67, and the checksum is 3Dh.
    for (std::size_t i = 5; i < out.size(); ++i) sum += out[i];
    out.push_back(Checksum(sum));
    out.push_back(0xF7);
    // `layout` is a copy, so the caller's command stays as it was.
    layout.command = 0x42;
    const auto dat = SysExDump(data, layout);
    out.insert(out.end(), dat.begin(), dat.end());
    const auto eod = D50Message(0x45);
    out.insert(out.end(), eod.begin(), eod.end());
    return out;
}

std::size_t MessageStart(const DumpLayout& layout, std::size_t m) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t size =
            i < layout.messageSizes.size() ? layout.messageSizes[i] : layout.dataPerMessage;
        // Ten is the 8 bytes before the data plus checksum and F7h. With the patch layout, message
        // 1 starts at 266 and the dump ends at 468.
        offset += size + 10;
    }
    return offset;
}

std::vector<std::uint8_t> GsReset() {
    // Shares 41h and command 12h with the dump messages, so the model byte, 42h against 14h, has
    // to tell them apart.
    return {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
}

std::vector<std::uint8_t> GmSystemOn() {
    return {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
}

std::vector<std::uint8_t> IdentityReply() {
    return {0xF0, 0x7E, 0x10, 0x06, 0x02, 0x41, 0x14, 0x02,
            0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF7};
}

std::vector<std::uint8_t> OtherMakerMessage() {
    return {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
}

std::vector<std::uint8_t> D50Message(std::uint8_t command) {
    return {0xF0, 0x41, 0x00, 0x14, command, 0xF7};
}

std::vector<std::uint8_t> SampleReverb(int seed) {
    std::vector<std::uint8_t> area(6016);
    for (std::size_t i = 0; i < area.size(); ++i) {
        // The step of 11, against 7 in SamplePatch, keeps reverb data from passing for patch data.
        area[i] =
            static_cast<std::uint8_t>((i * 11 + static_cast<std::size_t>(seed) * 5 + 3) % 0x7F);
    }
    return area;
}

std::vector<std::uint8_t> BulkDump(std::span<const std::uint8_t> stream,
                                   std::span<const std::uint8_t> reverb, DumpLayout layout) {
    std::vector<std::uint8_t> data(stream.begin(), stream.end());
    // With the default layout the stream fills 112 messages exactly, so the reverb area opens
    // message 113, at 03-60-00.
    data.insert(data.end(), reverb.begin(), reverb.end());
    return SysExDump(data, layout);
}

std::vector<std::uint8_t> RawDump(std::span<const std::uint8_t> data, std::size_t extraBytes) {
    std::vector<std::uint8_t> out(data.begin(), data.end());
    out.insert(out.end(), extraBytes, 0x33);
    return out;
}

std::vector<std::uint8_t> TruncatedTo(std::vector<std::uint8_t> bytes, std::size_t length) {
    // Without the test, resize would pad shorter input with zeros.
    if (bytes.size() > length) bytes.resize(length);
    return bytes;
}

std::vector<std::uint8_t> WithByte(std::vector<std::uint8_t> bytes, std::size_t offset,
                                   std::uint8_t value) {
    // at() throws when the offset is outside the bytes, so a misplaced change cannot go unnoticed.
    bytes.at(offset) = value;
    return bytes;
}

std::vector<std::uint8_t> InsertedAt(std::vector<std::uint8_t> bytes, std::size_t offset,
                                     std::span<const std::uint8_t> inserted) {
    // The offset must not exceed the size, as the iterator is not checked.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(offset), inserted.begin(),
                 inserted.end());
    return bytes;
}

std::vector<std::uint8_t> WithRealTime(const std::vector<std::uint8_t>& bytes, std::size_t every) {
    static constexpr std::uint8_t kRealTime[] = {0xF8, 0xFE, 0xFF, 0xFA};
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() + bytes.size() / every + 1);
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The first byte stays first, and `every` must not be 0. With 7, F8h goes before byte 7,
        // the last address byte of the first message, and FEh before byte 14.
        if (i > 0 && i % every == 0) out.push_back(kRealTime[n++ % 4]);
        out.push_back(bytes[i]);
    }
    return out;
}

std::vector<std::uint8_t> DatalessMessages(std::size_t count) {
    // The checksum of an all-zero address without data is 0, so these messages are well formed.
    static constexpr std::uint8_t kMessage[] = {0xF0, 0x41, 0x00, 0x14, 0x12,
                                                0x00, 0x00, 0x00, 0x00, 0xF7};
    std::vector<std::uint8_t> out;
    out.reserve(count * sizeof kMessage);
    for (std::size_t m = 0; m < count; ++m) out.insert(out.end(), kMessage, kMessage + 10);
    return out;
}

std::size_t DataOffset(std::size_t s, std::size_t dataPerMessage) {
    // Whole messages before `s`, then 8 header bytes, then the place within the message. Byte 300
    // at 256 per message is at 266 + 8 + 44 = 318.
    return (s / dataPerMessage) * (dataPerMessage + 10) + 8 + s % dataPerMessage;
}

std::string Mismatch(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Sizes are compared first because std::mismatch below takes its length from `a` and must not
    // run past `b`.
    if (a.size() != b.size()) {
        return "size " + std::to_string(a.size()) + ", not " + std::to_string(b.size());
    }
    const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
    if (diff.first == a.end()) return {};
    char text[64];
    std::snprintf(text, sizeof text, "cell %zu: %02Xh, not %02Xh",
                  static_cast<std::size_t>(diff.first - a.begin()), *diff.first, *diff.second);
    return text;
}

}  // namespace bw::fixtures
