#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/patch.h"

namespace bw::fixtures {

// Patch data below 80h that varies from cell to cell, with the name "Patch <seed>" in cells
// 384..401, so shifted or mixed-up data shows.
PatchData SamplePatch(int seed);
// Patches SamplePatch(seed), SamplePatch(seed + 1), ... back to back.
SetStream SampleSet(int seed = 0);
// Patch `index` (0-based) of a set.
PatchData PatchOf(const SetStream& stream, int index);

// How a dump frames its data into data-set messages. The defaults give the set file as the
// system writes it; PatchFileLayout() gives the single-patch file.
struct DumpLayout {
    std::size_t dataPerMessage = 256;
    // When not empty: the data bytes of each message in turn; the rest use dataPerMessage.
    std::vector<std::size_t> messageSizes;
    std::uint8_t device = 0x00;
    // Address of the first data byte, a1 * 16384 + a2 * 128 + a3; later messages follow on.
    std::uint32_t firstAddress = 0x02 * 16384;
    bool wrongChecksums = false;
    // Messages of dataPerMessage bytes (value 0x55) appended after the data.
    std::size_t extraMessages = 0;
    std::uint8_t model = 0x14;
    // 12h (DT1) or 42h (DAT, as in a handshake transfer).
    std::uint8_t command = 0x12;
};

DumpLayout SetFileLayout();
DumpLayout PatchFileLayout();

// The correct checksum for a sum of address and data bytes.
std::uint8_t Checksum(unsigned sum);

// `data` framed into messages as `layout` says.
std::vector<std::uint8_t> SysExDump(std::span<const std::uint8_t> data, const DumpLayout& layout);
// The handshake transfer the instrument sends: a WSD message (40h) with the address of the first
// data byte and the number of bytes, `data` in DAT messages (42h) framed as `layout` says, an EOD
// message (45h).
std::vector<std::uint8_t> HandshakeCapture(std::span<const std::uint8_t> data, DumpLayout layout);
// File offset (0-based) of the F0h of message `m` in SysExDump(data, layout) of enough data.
std::size_t MessageStart(const DumpLayout& layout, std::size_t m);

// Messages that captures hold besides the D-50's data, as sequencers and MIDI tools record them.
std::vector<std::uint8_t> GsReset();     // F0 41 10 42 12 40 00 7F 00 41 F7, another Roland model
std::vector<std::uint8_t> GmSystemOn();  // F0 7E 7F 09 01 F7, universal non-real-time
std::vector<std::uint8_t> IdentityReply();                   // universal, 7Eh 06h 02h
std::vector<std::uint8_t> OtherMakerMessage();               // manufacturer 43h
std::vector<std::uint8_t> D50Message(std::uint8_t command);  // WSD, ACK, EOD...: no data

// The reverb area of a Bulk Dump (6,016 bytes below 80h that vary), and the Bulk Dump of `stream`
// and `reverb`: 136 DT1 messages from 02-00-00, the last of 128 data bytes.
std::vector<std::uint8_t> SampleReverb(int seed);
std::vector<std::uint8_t> BulkDump(std::span<const std::uint8_t> stream,
                                   std::span<const std::uint8_t> reverb,
                                   DumpLayout layout = DumpLayout{});

// `data` as a raw file, followed by `extraBytes` bytes of 0x33.
std::vector<std::uint8_t> RawDump(std::span<const std::uint8_t> data, std::size_t extraBytes = 0);
// The first `length` bytes of `bytes` (all of them when shorter).
std::vector<std::uint8_t> TruncatedTo(std::vector<std::uint8_t> bytes, std::size_t length);
// `bytes` with the byte at 0-based `offset` replaced by `value`.
std::vector<std::uint8_t> WithByte(std::vector<std::uint8_t> bytes, std::size_t offset,
                                   std::uint8_t value);
// `bytes` with `inserted` placed before the byte at 0-based `offset` (at the end when it is the
// size).
std::vector<std::uint8_t> InsertedAt(std::vector<std::uint8_t> bytes, std::size_t offset,
                                     std::span<const std::uint8_t> inserted);
// `bytes` with a real-time byte (F8h, FEh, FFh, FAh in turn) before every `every`-th byte after
// the first, as a capture from a MIDI port with a running clock holds them.
std::vector<std::uint8_t> WithRealTime(const std::vector<std::uint8_t>& bytes, std::size_t every);
// `count` messages without data, F0 41 00 14 12 00 00 00 00 F7 each: a System Exclusive walk
// over them fills no cell.
std::vector<std::uint8_t> DatalessMessages(std::size_t count);
// File offset (0-based) of data byte `s` in a dump of uniform messages of `dataPerMessage` bytes.
std::size_t DataOffset(std::size_t s, std::size_t dataPerMessage = 256);

// Empty when `a` and `b` are equal, else where they first differ, e.g. "cell 12: 05h, not 07h".
std::string Mismatch(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace bw::fixtures
