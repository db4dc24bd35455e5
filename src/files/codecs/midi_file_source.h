#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "files/codecs/byte_source.h"
#include "files/codecs/dump_walk.h"

namespace bw {

// Why a Standard MIDI File gives no System Exclusive stream.
enum class MidiError {
    None,
    BadHeader,          // not "MThd" with a header of at least 6 bytes
    UnsupportedFormat,  // format 2 (independent patterns) or above
    NoSysEx,            // the file ends without a single F0h event
    PastChunk,          // a length or an event runs past the end of its chunk
    PastFile,           // a chunk or an event runs past the end of the file
    LongDelta,          // a delta time of more than 4 bytes
    LongLength,         // an event length of more than 4 bytes
    NoRunningStatus,    // a data byte where a status belongs, and no channel status before it
    BadStatus,          // a status byte no track event starts with, or one among channel data
    OverReadLimit,      // more of the file read than the walk's limit allows
    ReadFailed,         // the file could not be read
};

// A short technical description, e.g. "a delta time of more than 4 bytes".
std::string_view DescribeMidiError(MidiError error);

// True when `head` (a file's first bytes, at least 8 of them) is "MThd" with a header length of 6
// or more: the file is then read as a Standard MIDI File.
bool IsMidiFileHeader(std::span<const std::uint8_t> head);

// The System Exclusive stream recorded in a Standard MIDI File of format 0 or 1, yielded as the
// file is parsed, in bounded memory: F0h events give F0h and their bytes, F7h events continue an
// unfinished message or are skipped as escapes; channel, meta and other chunks are stepped over.
// At most `readLimit` bytes of the file are ever read. A read returns nullopt on failure (see
// error()); bytes handed out before a failure stay valid.
class MidiFileSource final : public ByteSource {
  public:
    // `file` yields the file from its first byte and must outlive the source.
    explicit MidiFileSource(ByteSource& file, std::size_t readLimit = kReadLimit);
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override;

    MidiError error() const { return error_; }
    // The header's format once read, else -1.
    int format() const { return format_; }
    // F0h events met so far.
    std::size_t sysExEvents() const { return sysExEvents_; }
    // Bytes of the file parsed so far.
    std::size_t fileBytes() const { return consumed_; }

  private:
    enum class Phase { Header, Chunks, Track, Done, Failed };

    bool fail(MidiError error);
    // One byte of the file; false at its end (error PastFile) or on failure.
    bool fileByte(std::uint8_t& byte);
    // Steps over `count` bytes of the file.
    bool skipFile(std::uint32_t count);
    // One byte of the current track chunk; PastChunk when the chunk has none left.
    bool trackByte(std::uint8_t& byte);
    bool trackLength(std::uint32_t& value, MidiError tooLong);
    bool refill();
    // Parses the header, chunk headers and track events up to the next bytes to hand out, or to
    // the end of the file; false on failure.
    bool advance();
    // One step of advance(): Next to go on parsing, Ready when bytes wait to be handed out or
    // the file ended well, Stop on failure.
    enum class Step { Next, Ready, Stop };
    Step stop(MidiError error);
    Step header();
    Step chunk();
    Step trackEvent();
    Step channelEvent(std::uint8_t status);
    Step systemEvent(std::uint8_t status);

    ByteSource& file_;
    std::size_t readLimit_;
    std::array<std::uint8_t, std::size_t{16} * 1024> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t read_ = 0;      // bytes taken from the file
    std::size_t consumed_ = 0;  // bytes parsed
    bool atEnd_ = false;
    bool pastLimit_ = false;  // the file holds more than the limit lets through

    Phase phase_ = Phase::Header;
    MidiError error_ = MidiError::None;
    int format_ = -1;
    std::uint32_t chunkLeft_ = 0;
    std::uint8_t runningStatus_ = 0;
    bool inMessage_ = false;         // an F0h event's message has not reached its F7h yet
    std::uint32_t payloadLeft_ = 0;  // bytes of the current F0h or F7h event still to hand out
    bool pendingStart_ = false;      // the F0h of an event still to hand out
    std::size_t sysExEvents_ = 0;
};

}  // namespace bw
