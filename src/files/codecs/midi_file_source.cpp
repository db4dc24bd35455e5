/*
 * Unpacks the System Exclusive stream of a Standard MIDI File piece by piece, as a caller asks for
 * it. read() hands out a waiting F0h first, then the current event's payload straight from the
 * file buffer; when neither is left it calls advance(), which steps through header, chunks and
 * track events until bytes wait again or the file is over. Both share the buffer and the chunk and
 * payload counts, so parsing resumes only once the payload is used up. A failure is final.
 */
#include "files/codecs/midi_file_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "files/codecs/data_set.h"

namespace bw {

namespace {

constexpr std::uint8_t kMetaEvent = 0xFF;
constexpr int kMaxLengthBytes = 4;  // variable-length quantities of the format

std::uint32_t BigEndian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Program change and channel pressure carry one data byte, the other channel messages two.
int ChannelDataBytes(std::uint8_t status) {
    return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
}

}  // namespace

std::string_view DescribeMidiError(MidiError error) {
    switch (error) {
        case MidiError::None:
            return "no error";
        case MidiError::BadHeader:
            return "not a Standard MIDI File header";
        case MidiError::UnsupportedFormat:
            return "MIDI file of format 2 or above, not 0 or 1";
        case MidiError::NoSysEx:
            return "MIDI file without a System Exclusive event";
        case MidiError::PastChunk:
            return "MIDI length or event running past the end of its chunk";
        case MidiError::PastFile:
            return "MIDI chunk or event running past the end of the file";
        case MidiError::LongDelta:
            return "MIDI delta time of more than 4 bytes";
        case MidiError::LongLength:
            return "MIDI event length of more than 4 bytes";
        case MidiError::NoRunningStatus:
            return "MIDI running status with no status before it";
        case MidiError::BadStatus:
            return "MIDI status byte that no track event starts with";
        case MidiError::OverReadLimit:
            return "read limit passed before the data is complete";
        case MidiError::ReadFailed:
            return "read error";
    }
    return "unknown error";
}

bool IsMidiFileHeader(std::span<const std::uint8_t> head) {
    return head.size() >= 8 && std::memcmp(head.data(), "MThd", 4) == 0 &&
           BigEndian(head.data() + 4, 4) >= 6;
}

// The limit stays at least one below the largest size_t, so that refill() can add its extra byte
// without wrapping to zero.
MidiFileSource::MidiFileSource(ByteSource& file, std::size_t readLimit)
    : file_(file), readLimit_(std::min(readLimit, std::numeric_limits<std::size_t>::max() - 1)) {}

// The first error wins, so a caller may add its own reason on the way out: when refill() has
// already set OverReadLimit, the PastFile from fileByte() changes nothing. The result is always
// false, so callers can return the call itself.
bool MidiFileSource::fail(MidiError error) {
    if (phase_ != Phase::Failed) {
        phase_ = Phase::Failed;
        error_ = error;
    }
    return false;
}

// Reads ahead in the file, but hands on no byte past the limit: the limit bounds the bytes read,
// not only those parsed. One byte more is asked for to tell a longer file from one that ends
// right at the limit, which is judged as any other ending file.
bool MidiFileSource::refill() {
    if (phase_ == Phase::Failed || atEnd_) return false;
    if (pastLimit_) return fail(MidiError::OverReadLimit);
    // With a limit of 100 and 90 bytes read, 11 are asked for. If 11 come, 10 are kept and the
    // next refill fails; if 10 come, the next one asks for a single byte to learn whether the file
    // ends there.
    const std::size_t want = std::min(buffer_.size(), readLimit_ - read_ + 1);
    const auto got = file_.read(std::span(buffer_).first(want));
    if (!got) return fail(MidiError::ReadFailed);
    begin_ = 0;
    end_ = std::min(*got, want);
    if (end_ > readLimit_ - read_) {
        end_ = readLimit_ - read_;
        pastLimit_ = true;
    }
    read_ += end_;
    if (end_ > 0) return true;
    if (pastLimit_) return fail(MidiError::OverReadLimit);
    atEnd_ = true;
    return false;
}

bool MidiFileSource::fileByte(std::uint8_t& byte) {
    if (begin_ == end_ && !refill()) return fail(MidiError::PastFile);
    byte = buffer_[begin_++];
    ++consumed_;
    return true;
}

// Skipped bytes are still read through the buffer, so they count towards the limit. Lowering
// chunkLeft_ is left to the caller.
bool MidiFileSource::skipFile(std::uint32_t count) {
    while (count > 0) {
        if (begin_ == end_ && !refill()) return fail(MidiError::PastFile);
        const std::size_t n = std::min<std::size_t>(count, end_ - begin_);
        begin_ += n;
        consumed_ += n;
        count -= static_cast<std::uint32_t>(n);
    }
    return true;
}

bool MidiFileSource::trackByte(std::uint8_t& byte) {
    if (chunkLeft_ == 0) return fail(MidiError::PastChunk);
    if (!fileByte(byte)) return false;
    --chunkLeft_;
    return true;
}

// Each byte gives seven bits, high ones first, and a set top bit means another follows: 81h 48h is
// 1 * 128 + 72 = 200. Four bytes make at most 28 bits, so the value cannot overflow; a fourth byte
// with its top bit set fails with `tooLong`.
bool MidiFileSource::trackLength(std::uint32_t& value, MidiError tooLong) {
    value = 0;
    for (int i = 0; i < kMaxLengthBytes; ++i) {
        std::uint8_t byte = 0;
        if (!trackByte(byte)) return false;
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) return true;
    }
    return fail(tooLong);
}

MidiFileSource::Step MidiFileSource::stop(MidiError error) {
    fail(error);
    return Step::Stop;
}

bool MidiFileSource::advance() {
    for (;;) {
        Step step = Step::Next;
        switch (phase_) {
            case Phase::Failed:
                return false;
            case Phase::Done:
                return true;
            case Phase::Header:
                step = header();
                break;
            case Phase::Chunks:
                step = chunk();
                break;
            case Phase::Track:
                step = trackEvent();
                break;
        }
        if (step != Step::Next) return step == Step::Ready;
    }
}

// Takes the 8-byte chunk header and the 6 bytes a header must have; the rest of a longer one is
// stepped over, so a length of 10 skips 4 more. A file of under 14 bytes fails as PastFile before
// its tag is looked at.
MidiFileSource::Step MidiFileSource::header() {
    std::array<std::uint8_t, 14> head{};
    for (std::uint8_t& byte : head) {
        if (!fileByte(byte)) return Step::Stop;
    }
    if (!IsMidiFileHeader(head)) return stop(MidiError::BadHeader);
    format_ = static_cast<int>(BigEndian(head.data() + 8, 2));
    if (format_ >= 2) return stop(MidiError::UnsupportedFormat);
    if (!skipFile(BigEndian(head.data() + 4, 4) - 6)) return Step::Stop;
    phase_ = Phase::Chunks;
    return Step::Next;
}

MidiFileSource::Step MidiFileSource::chunk() {
    // The file may end here, and only here, without a fault.
    if (begin_ == end_ && !refill()) {
        // refill() also returns false on a read error or past the limit; only a plain end may
        // finish the parse.
        if (phase_ == Phase::Failed) return Step::Stop;
        if (sysExEvents_ == 0) return stop(MidiError::NoSysEx);
        phase_ = Phase::Done;
        return Step::Ready;
    }
    std::array<std::uint8_t, 8> head{};
    for (std::uint8_t& byte : head) {
        if (!fileByte(byte)) return Step::Stop;
    }
    const std::uint32_t length = BigEndian(head.data() + 4, 4);
    if (std::memcmp(head.data(), "MTrk", 4) != 0) {
        return skipFile(length) ? Step::Next : Step::Stop;
    }
    chunkLeft_ = length;
    runningStatus_ = 0;
    phase_ = Phase::Track;
    return Step::Next;
}

MidiFileSource::Step MidiFileSource::trackEvent() {
    if (chunkLeft_ == 0) {
        phase_ = Phase::Chunks;
        return Step::Next;
    }
    std::uint32_t delta = 0;
    std::uint8_t status = 0;
    if (!trackLength(delta, MidiError::LongDelta) || !trackByte(status)) return Step::Stop;
    return status < 0xF0 ? channelEvent(status) : systemEvent(status);
}

// Checks a channel message and drops it. With 90h running, a first byte of 3Ch leaves one data
// byte to read; with C0h running it leaves none.
MidiFileSource::Step MidiFileSource::channelEvent(std::uint8_t status) {
    int data = 0;
    if (status < 0x80) {
        if (runningStatus_ == 0) return stop(MidiError::NoRunningStatus);
        data = ChannelDataBytes(runningStatus_) - 1;  // this byte was the first
    } else {
        runningStatus_ = status;
        data = ChannelDataBytes(status);
    }
    for (int i = 0; i < data; ++i) {
        std::uint8_t byte = 0;
        if (!trackByte(byte)) return Step::Stop;
        if (byte >= 0x80) return stop(MidiError::BadStatus);
    }
    return Step::Next;
}

MidiFileSource::Step MidiFileSource::systemEvent(std::uint8_t status) {
    // A system event cancels running status, so the next channel event needs a status byte of its
    // own.
    runningStatus_ = 0;
    if (status != kSysExStart && status != kSysExEnd && status != kMetaEvent) {
        return stop(MidiError::BadStatus);
    }
    if (status == kMetaEvent) {
        std::uint8_t type = 0;
        if (!trackByte(type)) return Step::Stop;
    }
    std::uint32_t length = 0;
    if (!trackLength(length, MidiError::LongLength)) return Step::Stop;
    // With the length known to fit the chunk, the later subtractions from chunkLeft_ cannot wrap
    // below zero.
    if (length > chunkLeft_) return stop(MidiError::PastChunk);
    if (status == kSysExStart) {
        ++sysExEvents_;
        // The event's length does not count its F0h, so read() puts that byte out itself, even
        // when the payload is empty.
        pendingStart_ = true;
        inMessage_ = true;
        payloadLeft_ = length;
        return Step::Ready;
    }
    if (status == kSysExEnd && inMessage_) {
        payloadLeft_ = length;  // a continuation packet
        return length > 0 ? Step::Ready : Step::Next;
    }
    // A meta event, or an F7h escape outside a message: not part of the stream.
    chunkLeft_ -= length;
    return skipFile(length) ? Step::Next : Step::Stop;
}

std::optional<std::size_t> MidiFileSource::read(std::span<std::uint8_t> buffer) {
    std::size_t n = 0;
    while (n < buffer.size() && phase_ != Phase::Failed) {
        if (pendingStart_) {
            buffer[n++] = kSysExStart;
            pendingStart_ = false;
            continue;
        }
        if (payloadLeft_ > 0) {
            if (begin_ == end_ && !refill()) {
                fail(MidiError::PastFile);
                break;
            }
            const std::size_t k = std::min(
                {static_cast<std::size_t>(payloadLeft_), end_ - begin_, buffer.size() - n});
            std::memcpy(buffer.data() + n, buffer_.data() + begin_, k);
            begin_ += k;
            consumed_ += k;
            n += k;
            chunkLeft_ -= static_cast<std::uint32_t>(k);
            payloadLeft_ -= static_cast<std::uint32_t>(k);
            // Only the last byte of an event tells whether its message is finished; when it is not
            // F7h, the next F7h event is taken as a continuation.
            if (payloadLeft_ == 0) inMessage_ = buffer[n - 1] != kSysExEnd;
            continue;
        }
        if (phase_ == Phase::Done || !advance()) break;
        if (phase_ == Phase::Done) break;
    }
    // Bytes gathered before a failure are returned first; the next call then finds the phase
    // Failed and returns nullopt. A result of 0 for a non-empty buffer means the stream has ended.
    if (phase_ == Phase::Failed && n == 0) return std::nullopt;
    return n;
}

}  // namespace bw
