#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace bw {

// How a file was read: its first byte F0h means System Exclusive, anything else raw data. The
// readers give those two; MidiFile is the tool's reading of a Standard MIDI File as the System
// Exclusive stream it records.
enum class FileForm { Raw, SystemExclusive, MidiFile };

// Enough of a file's first bytes to tell its form.
inline constexpr std::size_t kFormHeadBytes = 8;

// Returns the form the first bytes of a file give it: MidiFile for a Standard MIDI File's header,
// SystemExclusive for a first byte F0h, Raw for anything else. Fewer than kFormHeadBytes tell no
// MIDI file; an empty head is Raw.
FileForm FormOfHead(std::span<const std::uint8_t> head);

}  // namespace bw
