/*
 * Wraps a System Exclusive dump in a Standard MIDI File for tests. MidiFile cuts the dump at each
 * F7h, turns the messages into track events with the extras the layout asks for, and only then
 * writes the chunks, because a chunk's length stands before its data. TrackLengthOffset repeats
 * the same chunk order in sums, so a change to the chunks in one must be made in the other.
 */
#include "support/codecs/midi_fixtures.h"

#include <string_view>

namespace bw::fixtures {

namespace {

constexpr std::size_t kHeaderChunkBytes = 14;
constexpr std::size_t kUnknownChunkData = 10;
constexpr std::uint8_t kConductor[] = {
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // tempo
    0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // time signature
    0x00, 0xFF, 0x2F, 0x00,                          // end of track
};

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// `lengthChange` alters the declared length only; the data is written whole, so a nonzero value
// makes a file whose length field lies.
void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 std::span<const std::uint8_t> data, int lengthChange = 0) {
    out.insert(out.end(), type.begin(), type.end());
    AppendBigEndian(out, static_cast<std::uint32_t>(static_cast<int>(data.size()) + lengthChange),
                    4);
    Append(out, data);
}

// The messages of a dump, each from its F0h to its F7h.
std::vector<std::span<const std::uint8_t>> Messages(std::span<const std::uint8_t> sysex) {
    // The spans point into `sysex`, which must outlive them. Bytes after the last F7h belong to no
    // message and are left out.
    std::vector<std::span<const std::uint8_t>> messages;
    std::size_t start = 0;
    for (std::size_t i = 0; i < sysex.size(); ++i) {
        if (sysex[i] == 0xF7) {
            messages.push_back(sysex.subspan(start, i + 1 - start));
            start = i + 1;
        }
    }
    return messages;
}

void AppendEvent(std::vector<std::uint8_t>& track, std::uint8_t status,
                 std::span<const std::uint8_t> bytes) {
    track.push_back(status);
    Append(track, VariableLength(static_cast<std::uint32_t>(bytes.size())));
    Append(track, bytes);
}

}  // namespace

std::vector<std::uint8_t> VariableLength(std::uint32_t value) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(value & 0x7F)};
    // Works from the low end, putting higher groups in front with the top bit set: 200 (C8h) first
    // gives 48h, then 1 is left and the result is 81h 48h. Zero still gives one byte.
    while ((value >>= 7) != 0) {
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>((value & 0x7F) | 0x80));
    }
    return bytes;
}

std::vector<std::uint8_t> MidiFile(std::span<const std::uint8_t> sysex, const MidiLayout& layout) {
    std::vector<std::uint8_t> track;
    std::size_t m = 0;
    for (const auto message : Messages(sysex)) {
        if (layout.channelEvents) {
            // A note on, a second one by running status, then a text event, which ends it.
            Append(track, std::vector<std::uint8_t>{0x00, 0x90, 0x3C, 0x64, 0x05, 0x40, 0x64});
            Append(track, std::vector<std::uint8_t>{0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c'});
            Append(track, std::vector<std::uint8_t>{0x02, 0xC1, 0x05});  // one data byte
        }
        if (m == layout.longDeltaAt) {
            // Encodes 2^28, one more than the four bytes the format allows can hold.
            Append(track, std::vector<std::uint8_t>{0x81, 0x80, 0x80, 0x80, 0x00});
        } else {
            Append(track, VariableLength(m == 0 ? 0 : 96));
        }
        const auto body = message.subspan(1);  // the F0h is the event's status
        if (layout.splitMessages) {
            // An odd length gives the continuation the extra byte: 265 bytes split into 132 and
            // 133. Each packet declares its own length, and the F7h that ends the message is in
            // the second.
            const std::size_t half = body.size() / 2;
            AppendEvent(track, 0xF0, body.first(half));
            track.push_back(0x10);  // delta
            AppendEvent(track, 0xF7, body.subspan(half));
        } else {
            AppendEvent(track, 0xF0, body);
        }
        ++m;
    }
    Append(track, std::vector<std::uint8_t>{0x00, 0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> header;
    AppendBigEndian(header, static_cast<std::uint32_t>(layout.format), 2);
    AppendBigEndian(header, layout.conductorTrack ? 2 : 1, 2);
    AppendBigEndian(header, 96, 2);
    AppendChunk(file, "MThd", header);
    if (layout.unknownChunk) {
        // Filled with F0h so that a reader which searches for messages instead of skipping the
        // chunk by its length is caught.
        AppendChunk(file, "XFIH", std::vector<std::uint8_t>(kUnknownChunkData, 0xF0));
    }
    if (layout.conductorTrack) AppendChunk(file, "MTrk", kConductor);
    AppendChunk(file, "MTrk", track, layout.trackLengthChange);
    return file;
}

// The final 4 steps over the type "MTrk". A default layout gives 14 + 4 = 18; with the unknown
// chunk and the conductor track it is 14 + 18 + 27 + 4 = 63.
std::size_t TrackLengthOffset(const MidiLayout& layout) {
    std::size_t offset = kHeaderChunkBytes;
    if (layout.unknownChunk) offset += 8 + kUnknownChunkData;
    if (layout.conductorTrack) offset += 8 + sizeof kConductor;
    return offset + 4;
}

}  // namespace bw::fixtures
