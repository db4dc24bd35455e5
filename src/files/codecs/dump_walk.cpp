#include "files/codecs/dump_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "files/codecs/data_set.h"

namespace bw {

namespace {

constexpr std::size_t kBufferBytes = 32 * 1024;

// MIDI lets clock, active sensing and the other real-time messages in anywhere.
bool IsRealTime(std::uint8_t b) {
    return b >= 0xF8;
}

// Index of the first byte of 80h or above in `bytes`, or its size: a word at a time, since
// nearly every run of a real dump is data from end to end.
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

// Forward reading in bounded memory. Each refill reads at most what the caller allows, so no
// byte beyond what the walk needs (and its one look-ahead) ever leaves the source. A refill can
// go straight into the caller's cells instead of the cursor's buffer, which saves a copy. At
// most `limit` bytes are handed on; one more is read to tell a longer source from one that ends
// right there.
class Cursor {
  public:
    Cursor(ByteSource& source, std::size_t limit)
        : source_(source), limit_(std::min(limit, std::numeric_limits<std::size_t>::max() - 1)) {}

    // The bytes not consumed yet; when none are left, reads at most `allowance` new ones into
    // `into` (or the cursor's buffer when `into` is empty). Empty at the end of the source, after
    // a read error and past the limit (see endError()).
    std::span<const std::uint8_t> fill(std::size_t allowance, std::span<std::uint8_t> into = {}) {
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
    void consume(std::size_t n) { begin_ += n; }
    // Why fill() came back empty: `atEnd` when the source simply ended.
    FileError endError(FileError atEnd) const {
        if (failed_) return FileError::ReadFailed;
        return over_ ? FileError::OverReadLimit : atEnd;
    }

  private:
    ByteSource& source_;
    const std::size_t limit_;
    std::array<std::uint8_t, kBufferBytes> buffer_;
    const std::uint8_t* data_ = buffer_.data();
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t taken_ = 0;
    bool failed_ = false;
    bool over_ = false;
};

// Moves bytes to their cell; they may already lie there, or further on in the same cells.
void Place(std::uint8_t* cell, std::span<const std::uint8_t> bytes) {
    if (cell != bytes.data() && !bytes.empty()) std::memmove(cell, bytes.data(), bytes.size());
}

FileError ReadRaw(Cursor& cursor, std::span<std::uint8_t> cells, const CellsFilled& filled) {
    const std::size_t total = cells.size();
    std::size_t s = 0;
    while (s < total) {
        const auto bytes = cursor.fill(total - s, cells.subspan(s));
        if (bytes.empty()) return cursor.endError(FileError::Truncated);
        const std::size_t n = std::min(bytes.size(), total - s);
        Place(cells.data() + s, bytes.first(n));
        cursor.consume(n);
        s += n;
        if (filled) filled(FileForm::Raw, s);
    }
    return FileError::None;
}

// The bytes read first lie in the cells themselves; the walk compacts them in place, which is
// safe because it always writes behind the byte it reads (at least a header's length behind).
FileError WalkSysEx(Cursor& cursor, std::span<std::uint8_t> cells, const CellsFilled& filled) {
    const std::size_t total = cells.size();
    std::size_t s = 0;                           // next cell to fill
    std::size_t skip = kDataSetHeaderBytes - 1;  // the first header after its F0h
    // The walk certainly passes the rest of the header and reaches either the remaining cells
    // or, after an F7h, bytes further on; the byte after those is needed or is the look-ahead.
    // Skipped real-time bytes only add to what it needs.
    const auto allowance = [&] { return skip + (total - s) + 1; };
    for (;;) {
        while (skip > 0) {
            const auto bytes = cursor.fill(allowance());
            if (bytes.empty()) return cursor.endError(FileError::Truncated);
            // Nearly always the whole header is there with no real-time byte in it: step over it
            // at once rather than byte by byte.
            const auto header = bytes.first(std::min(bytes.size(), skip));
            if (std::none_of(header.begin(), header.end(), IsRealTime)) {
                cursor.consume(header.size());
                skip -= header.size();
                continue;
            }
            std::size_t i = 0;
            for (; i < bytes.size() && skip > 0; ++i) {
                if (!IsRealTime(bytes[i])) --skip;
            }
            cursor.consume(i);
        }
        if (s == total) {
            // An F7h right after the last cell means that cell got the message's checksum.
            const auto next = cursor.fill(1);
            if (next.empty()) return cursor.endError(FileError::None);
            cursor.consume(1);
            if (IsRealTime(next[0])) continue;
            if (next[0] != kSysExEnd) return FileError::None;
            s = total - 1;
            skip = kDataSetHeaderBytes;
            if (filled) filled(FileForm::SystemExclusive, s);
            continue;
        }
        const auto bytes = cursor.fill(allowance());
        if (bytes.empty()) return cursor.endError(FileError::Truncated);
        const std::size_t n = std::min(bytes.size(), total - s);
        const std::size_t run = FirstHighByte(bytes.first(n));
        Place(cells.data() + s, bytes.first(run));
        s += run;
        cursor.consume(run);
        if (run < n) {
            const std::uint8_t mark = bytes[run];
            cursor.consume(1);
            if (mark == kSysExEnd) {
                // The cell before the mark got the checksum; with none before, there was no data.
                if (s == 0) return FileError::BadFraming;
                --s;
                skip = kDataSetHeaderBytes;
            } else if (!IsRealTime(mark)) {
                return FileError::StatusByte;
            }
        }
        if (filled) filled(FileForm::SystemExclusive, s);
    }
}

}  // namespace

DumpRead ReadDump(ByteSource& source, std::span<std::uint8_t> cells, const CellsFilled& filled,
                  std::size_t limit) {
    Cursor cursor(source, limit);
    // Both forms need at least as many bytes as there are cells: read those at once, into the
    // cells, where raw data stays as it is.
    DumpRead result;
    const auto first = cursor.fill(std::max<std::size_t>(cells.size(), 1), cells);
    if (first.empty()) {
        result.error = cursor.endError(FileError::Truncated);
    } else if (first[0] != kSysExStart) {
        result.error = ReadRaw(cursor, cells, filled);
    } else {
        result.form = FileForm::SystemExclusive;
        cursor.consume(1);
        result.error = WalkSysEx(cursor, cells, filled);
    }
    // Half-read cells carry no meaning; make them plain zeros rather than stale bytes.
    if (result.error != FileError::None) std::fill(cells.begin(), cells.end(), 0);
    return result;
}

}  // namespace bw
