#include "files/codecs/dump_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

#include "files/codecs/data_set.h"

namespace bw {

namespace {

// MIDI lets clock, active sensing and the other real-time messages in anywhere.
bool IsRealTime(std::uint8_t b) {
    return b >= 0xF8;
}

// Index of the first byte of 80h or above in `bytes`, or its size. A word at a time, 64 bytes a
// step, for the set load's goal (files_bench): a byte at a time the load takes five times a plain
// read, eight bytes a step 2.2 times.
std::size_t FirstHighByte(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // One accumulator over 64 bytes: compilers keep it in registers (a word array went through
    // the stack) and the scan runs twice as fast.
    for (; i + 64 <= n; i += 64) {
        std::uint64_t any = 0;
        for (std::size_t k = 0; k < 64; k += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i + k, sizeof w);
            any |= w;
        }
        if ((any & kHighBits) != 0) break;
    }
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        if ((w & kHighBits) != 0) break;
    }
    for (; i < n; ++i) {
        if (p[i] >= 0x80) return i;
    }
    return n;
}

// Moves bytes to their cell; they may already lie there, or further on in the same cells.
void MoveTo(std::uint8_t* cell, std::span<const std::uint8_t> bytes) {
    if (cell != bytes.data() && !bytes.empty()) std::memmove(cell, bytes.data(), bytes.size());
}

std::uint32_t AddressOf(const std::array<std::uint8_t, 8>& header) {
    return static_cast<std::uint32_t>(header[5]) * 16384 + header[6] * 128u + header[7];
}

}  // namespace

// The buffer stays unset, for the set load's goal (files_bench): zeroing 32 KiB per load costs 2
// to 4 % of it.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
DumpWalk::Cursor::Cursor(ByteSource& source, std::size_t limit)
    : source_(source), limit_(std::min(limit, std::numeric_limits<std::size_t>::max() - 1)) {}

inline std::span<const std::uint8_t> DumpWalk::Cursor::fill(std::size_t allowance,
                                                            std::span<std::uint8_t> into) {
    if (begin_ == end_ && !failed_ && !over_) {
        const std::span<std::uint8_t> target = into.empty() ? std::span(buffer_) : into;
        data_ = target.data();
        begin_ = end_ = 0;
        const std::size_t want = std::min({allowance, target.size(), limit_ - taken_ + 1});
        if (want > 0) {
            const auto got = source_.read(target.first(want));
            if (got) {
                end_ = std::min(*got, want);
                taken_ += end_;
                if (taken_ > limit_) {
                    over_ = true;
                    end_ -= taken_ - limit_;
                    taken_ = limit_;
                }
            } else {
                failed_ = true;
            }
        }
    }
    return std::span<const std::uint8_t>(data_ + begin_, end_ - begin_);
}

FileError DumpWalk::Cursor::endError(FileError atEnd) const {
    if (failed_) return FileError::ReadFailed;
    return over_ ? FileError::OverReadLimit : atEnd;
}

void DumpWalk::Cursor::renew(std::size_t limit) {
    limit_ = taken_ + std::min(limit, std::numeric_limits<std::size_t>::max() - 1 - taken_);
}

DumpWalk::DumpWalk(ByteSource& source, std::size_t limit) : cursor_(source, limit), limit_(limit) {}

FileError DumpWalk::failed(std::span<std::uint8_t> cells, FileError error) {
    // Half-read cells carry no meaning; make them plain zeros rather than stale bytes.
    std::fill(cells.begin(), cells.end(), 0);
    stopReason_ = error;
    holdsByte_ = false;
    return error;
}

FileError DumpWalk::readRaw(std::span<std::uint8_t> cells, const CellsFilled& filled) {
    const std::size_t total = cells.size();
    std::size_t s = 0;
    while (s < total) {
        const auto bytes = cursor_.fill(total - s, cells.subspan(s));
        if (bytes.empty()) return cursor_.endError(FileError::Truncated);
        const std::size_t n = std::min(bytes.size(), total - s);
        MoveTo(cells.data() + s, bytes.first(n));
        cursor_.consume(n);
        s += n;
        if (filled) filled(FileForm::Raw, s);
    }
    return FileError::None;
}

// The fewest bytes the walk still reads before it is done, the byte after the cells included:
// each refill asks for no more, so nothing past that byte leaves the source. Real-time bytes
// and messages stepped over only add to it.
std::size_t DumpWalk::allowance(std::size_t cellsLeft) const {
    std::size_t before = 0;  // bytes before the next data byte can come
    switch (place_) {
        case Place::Outside:
            before = kDataSetHeaderBytes;
            break;
        case Place::Header:
            before = static_cast<std::size_t>(kDataSetHeaderBytes - offset_);
            break;
        case Place::Body:
            break;
        case Place::Skipped:
            before = 1 + kDataSetHeaderBytes;
            break;
    }
    return before + cellsLeft + 1;
}

// Nearly always the next message follows at once, with its whole header already read and no
// mark or real-time byte in it: then it is taken in one step.
inline bool DumpWalk::takeHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kDataSetHeaderBytes) return false;
    const std::uint8_t* h = bytes.data();
    if (h[0] != kSysExStart || ((h[1] | h[2] | h[3] | h[4] | h[5] | h[6] | h[7]) & 0x80) != 0) {
        return false;
    }
    cursor_.consume(kDataSetHeaderBytes);
    if (IsD50DataMessage(h[1], h[3], h[4])) {
        address_ = h[5] * 16384u + h[6] * 128u + h[7];
        body_ = 0;
        place_ = Place::Body;
    } else {
        place_ = Place::Skipped;
    }
    return true;
}

// The byte after the last cell: an F7h means that cell got the message's checksum, and the walk
// goes on for it (nullopt), as after a real-time byte. Anything else ends the walk.
inline std::optional<FileError> DumpWalk::byteAfterCells(std::size_t& s,
                                                         const CellsFilled& filled) {
    const auto next = cursor_.fill(1);
    if (next.empty()) {
        const FileError error = cursor_.endError(FileError::None);
        stopReason_ = FileError::Truncated;  // nothing to go on with
        return error;
    }
    const std::uint8_t b = next[0];
    cursor_.consume(1);
    if (IsRealTime(b)) return std::nullopt;
    if (b == kSysExEnd) {
        --s;
        place_ = Place::Outside;
        ++ended_;
        if (filled) filled(FileForm::SystemExclusive, s);
        return std::nullopt;
    }
    if (b < 0x80) {
        holdsByte_ = true;
        heldByte_ = b;
        ++body_;
    } else {
        stopReason_ = FileError::StatusByte;
    }
    return FileError::None;
}

// Data bytes into the cells up to the next mark; at an F7h the cell before it, which got the
// checksum, is given back.
inline std::optional<FileError> DumpWalk::bodyBytes(std::span<const std::uint8_t> bytes,
                                                    std::span<std::uint8_t> cells, std::size_t& s,
                                                    const CellsFilled& filled) {
    // Nearly every run of a real dump is data from end to end.
    const std::size_t n = std::min(bytes.size(), cells.size() - s);
    const std::size_t run = FirstHighByte(bytes.first(n));
    if (run > 0) {
        if (s == 0) firstAddress_ = address_ + static_cast<std::uint32_t>(body_);
        MoveTo(cells.data() + s, bytes.first(run));
        s += run;
        body_ += run;
        cursor_.consume(run);
    }
    if (run < n) {
        const std::uint8_t mark = bytes[run];
        cursor_.consume(1);
        if (mark == kSysExEnd) {
            // With no byte before the mark, the message is short of its checksum.
            if (body_ == 0) return FileError::BadFraming;
            --s;
            place_ = Place::Outside;
            ++ended_;
            takeHeader(bytes.subspan(run + 1));
        } else if (!IsRealTime(mark)) {
            return FileError::StatusByte;
        }
    }
    if (filled) filled(FileForm::SystemExclusive, s);
    return std::nullopt;
}

// Between messages only an F0h or a real-time byte may stand.
inline std::optional<FileError> DumpWalk::outsideBytes(std::span<const std::uint8_t> bytes) {
    if (takeHeader(bytes)) return std::nullopt;
    const std::uint8_t b = bytes[0];
    cursor_.consume(1);
    if (IsRealTime(b)) return std::nullopt;
    if (b != kSysExStart) return FileError::OutsideMessage;
    place_ = Place::Header;
    offset_ = 1;
    return std::nullopt;
}

// The rest of a header; bytes 1, 3 and 4 tell whether the message carries data.
inline std::optional<FileError> DumpWalk::headerBytes(std::span<const std::uint8_t> bytes) {
    // Usually the whole rest of the header is there at once, without a mark in it.
    const std::size_t want =
        std::min(bytes.size(), static_cast<std::size_t>(kDataSetHeaderBytes - offset_));
    const std::size_t plain = FirstHighByte(bytes.first(want));
    const int before = offset_;
    std::copy_n(bytes.begin(), plain, header_.begin() + offset_);
    offset_ += static_cast<int>(plain);
    cursor_.consume(plain);
    if (before < 5 && offset_ >= 5 && !IsD50DataMessage(header_[1], header_[3], header_[4])) {
        place_ = Place::Skipped;
        return std::nullopt;
    }
    if (offset_ == kDataSetHeaderBytes) {
        address_ = AddressOf(header_);
        body_ = 0;
        place_ = Place::Body;
        return std::nullopt;
    }
    if (plain < want) {
        const std::uint8_t mark = bytes[plain];
        cursor_.consume(1);
        if (IsRealTime(mark)) return std::nullopt;
        if (mark != kSysExEnd) return FileError::StatusByte;
        // A data message too short for its header; a shorter one is stepped over.
        if (offset_ >= 5) return FileError::BadFraming;
        place_ = Place::Outside;
        ++ended_;
    }
    return std::nullopt;
}

// A message stepped over, to its F7h.
inline std::optional<FileError> DumpWalk::skippedBytes(std::span<const std::uint8_t> bytes) {
    const std::size_t plain = FirstHighByte(bytes);
    cursor_.consume(plain);
    if (plain < bytes.size()) {
        const std::uint8_t mark = bytes[plain];
        cursor_.consume(1);
        if (mark == kSysExEnd) {
            place_ = Place::Outside;
            ++ended_;
        } else if (!IsRealTime(mark)) {
            return FileError::StatusByte;
        }
    }
    return std::nullopt;
}

// The bytes read first lie in the cells themselves; the walk compacts them in place, which is
// safe because it always writes behind the byte it reads (at least a header's length behind).
FileError DumpWalk::walk(std::span<std::uint8_t> cells, std::size_t& s, const CellsFilled& filled) {
    for (;;) {
        std::optional<FileError> done;
        if (s == cells.size()) {
            done = byteAfterCells(s, filled);
        } else {
            const auto bytes = cursor_.fill(allowance(cells.size() - s));
            if (bytes.empty()) return cursor_.endError(FileError::Truncated);
            switch (place_) {
                case Place::Body:
                    done = bodyBytes(bytes, cells, s, filled);
                    break;
                case Place::Outside:
                    done = outsideBytes(bytes);
                    break;
                case Place::Header:
                    done = headerBytes(bytes);
                    break;
                case Place::Skipped:
                    done = skippedBytes(bytes);
                    break;
            }
        }
        if (done) return *done;
    }
}

DumpRead DumpWalk::read(std::span<std::uint8_t> cells, const CellsFilled& filled) {
    // Both forms need at least as many bytes as there are cells: read those at once, into the
    // cells, where raw data stays as it is.
    DumpRead result;
    const auto first = cursor_.fill(std::max<std::size_t>(cells.size(), 1), cells);
    if (first.empty()) {
        result.error = cursor_.endError(FileError::Truncated);
    } else if (FormOfHead(first.first(1)) != FileForm::SystemExclusive) {
        result.error = readRaw(cells, filled);
        stopReason_ = FileError::Truncated;  // raw data has no messages to go on in
    } else {
        result.form = FileForm::SystemExclusive;
        cursor_.consume(1);
        place_ = Place::Header;
        offset_ = 1;
        std::size_t s = 0;
        result.error = walk(cells, s, filled);
    }
    if (result.error != FileError::None) failed(cells, result.error);
    return result;
}

FileError DumpWalk::readNextCells(std::span<std::uint8_t> cells) {
    filled_ = 0;
    if (stopReason_ != FileError::None) return failed(cells, stopReason_);
    std::size_t& s = filled_;
    if (holdsByte_) {
        // The byte after the last read's cells was data after all.
        cells[0] = heldByte_;
        firstAddress_ = address_ + static_cast<std::uint32_t>(body_ - 1);
        holdsByte_ = false;
        s = 1;
    }
    const FileError error = walk(cells, s, {});
    if (error != FileError::None) return failed(cells, error);
    return error;
}

FileError DumpWalk::finishMessage() {
    if (stopReason_ != FileError::None) return stopReason_;
    holdsByte_ = false;
    if (place_ != Place::Body) return FileError::None;
    // No more cells to fill: the rest of the message is stepped over, to its F7h.
    place_ = Place::Skipped;
    while (place_ == Place::Skipped) {
        // Only the F7h is certain to come; whatever is already read is scanned at once.
        const auto bytes = cursor_.fill(1);
        if (bytes.empty()) return stopReason_ = cursor_.endError(FileError::Truncated);
        if (const auto error = skippedBytes(bytes)) return stopReason_ = *error;
    }
    return FileError::None;
}

DumpRead ReadDump(ByteSource& source, std::span<std::uint8_t> cells, const CellsFilled& filled,
                  std::size_t limit) {
    return DumpWalk(source, limit).read(cells, filled);
}

}  // namespace bw
