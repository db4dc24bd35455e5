#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "files/codecs/file_error.h"

namespace bw {

inline constexpr std::uint8_t kSysExStart = 0xF0;  // first byte of a System Exclusive file
inline constexpr std::uint8_t kSysExEnd = 0xF7;    // end of each message
inline constexpr std::uint8_t kRolandId = 0x41;
inline constexpr std::uint8_t kWrittenDeviceId = 0x00;  // what a message carries unless told
inline constexpr std::uint8_t kD50ModelId = 0x14;
inline constexpr std::uint8_t kDataSetCommand = 0x12;  // DT1
inline constexpr std::uint8_t kDataCommand = 0x42;     // DAT, the data of a handshake transfer
inline constexpr int kDataSetHeaderBytes = 8;          // F0h up to and including the address
inline constexpr int kDataSetFrameBytes = kDataSetHeaderBytes + 2;  // plus checksum and F7h
inline constexpr int kMaxChecksumSum = 32767;

// The Roland checksum for the sum `sum` (0..32767) of a message's address and data bytes: the
// value 0..127 that makes sum + checksum a multiple of 128.
std::uint8_t DataSetChecksum(int sum);

// Appends one data-set message (address a1-a2-a3, each 0..127, device ID `device`) to `out`. Data
// bytes are written unchanged. Fails with SumOverflow when the sum would pass 32,767; the header
// and the data bytes up to the one that overflowed then stay in `out`, and no checksum or F7h
// follows. Kept on purpose although no save reaches it: both savers refuse data of 80h and above
// (IsSevenBit) first, and 7-bit data sums to at most 32,640; data_set_test checks the writer.
FileError WriteDataSet(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3,
                       std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
                       std::uint8_t device = kWrittenDeviceId);

// True when a message's bytes 1, 3 and 4 (maker, model, command) mark it as one that carries D-50
// data: Roland, D-50, DT1 or DAT. Every other message is stepped over whole.
constexpr bool IsD50DataMessage(std::uint8_t maker, std::uint8_t model, std::uint8_t command) {
    return maker == kRolandId && model == kD50ModelId &&
           (command == kDataSetCommand || command == kDataCommand);
}

// True when every byte is below 80h, so the bytes can travel as System Exclusive data.
bool IsSevenBit(std::span<const std::uint8_t> data);

}  // namespace bw
