#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bw::fixtures {

// How a Standard MIDI File records a System Exclusive dump. The default is a format 0 file with
// one F0h event per message and nothing else in its one track.
struct MidiLayout {
    int format = 0;
    bool conductorTrack = false;  // a first track of tempo and time-signature meta events only
    bool splitMessages = false;   // each message as an F0h packet and an F7h continuation
    bool channelEvents = false;   // notes with running status and a text meta event before each
    bool unknownChunk = false;    // a chunk of another type before the tracks
    int trackLengthChange = 0;    // added to the declared length of the dump's track
    // When set: the message with this number (from 0) gets a delta time of 5 bytes.
    std::size_t longDeltaAt = static_cast<std::size_t>(-1);
};

// A variable-length quantity of the format (7 bits a byte, the last without its top bit).
std::vector<std::uint8_t> VariableLength(std::uint32_t value);

// The messages F0h..F7h of `sysex` (a dump as SysExDump makes it) in a Standard MIDI File.
std::vector<std::uint8_t> MidiFile(std::span<const std::uint8_t> sysex, const MidiLayout& layout);

// Where the declared length of the dump's track lies in a file MidiFile made with `layout`.
std::size_t TrackLengthOffset(const MidiLayout& layout);

}  // namespace bw::fixtures
