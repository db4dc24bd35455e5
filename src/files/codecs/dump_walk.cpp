#include "files/codecs/dump_walk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "files/codecs/data_set.h"

namespace bw {

namespace {

constexpr std::size_t kBufferBytes = 32 * 1024;

// Forward reading in bounded memory. Each refill reads at most what the caller allows, so no
// byte beyond what the walk needs (and its one look-ahead) ever leaves the source. A refill can
// go straight into the caller's cells instead of the cursor's buffer, which saves a copy.
class Cursor {
  public:
    explicit Cursor(ByteSource& source) : source_(source) {}

    // The bytes not consumed yet; when none are left, reads at most `allowance` new ones into
    // `into` (or the cursor's buffer when `into` is empty). Empty at the end of the source and
    // after a read error (see failed()).
    std::span<const std::uint8_t> fill(std::size_t allowance, std::span<std::uint8_t> into = {}) {
        if (begin_ == end_ && !failed_) {
            const std::span<std::uint8_t> target = into.empty() ? std::span(buffer_) : into;
            data_ = target.data();
            begin_ = end_ = 0;
            const std::size_t want = std::min(allowance, target.size());
            if (want > 0) {
                const auto got = source_.read(target.first(want));
                if (got) {
                    end_ = std::min(*got, want);
                } else {
                    failed_ = true;
                }
            }
        }
        return std::span<const std::uint8_t>(data_ + begin_, end_ - begin_);
    }
    void consume(std::size_t n) { begin_ += n; }
    bool failed() const { return failed_; }
    FileError endError() const { return failed_ ? FileError::ReadFailed : FileError::Truncated; }

  private:
    ByteSource& source_;
    std::array<std::uint8_t, kBufferBytes> buffer_;
    const std::uint8_t* data_ = buffer_.data();
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool failed_ = false;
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
        if (bytes.empty()) return cursor.endError();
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
    const auto allowance = [&] { return skip + (total - s) + 1; };
    for (;;) {
        while (skip > 0) {
            const auto bytes = cursor.fill(allowance());
            if (bytes.empty()) return cursor.endError();
            const std::size_t n = std::min(bytes.size(), skip);
            cursor.consume(n);
            skip -= n;
        }
        if (s == total) {
            // An F7h right after the last cell means that cell got the message's checksum.
            const auto next = cursor.fill(1);
            if (next.empty()) return cursor.failed() ? FileError::ReadFailed : FileError::None;
            if (next[0] != kSysExEnd) return FileError::None;
            cursor.consume(1);
            s = total - 1;
            skip = kDataSetHeaderBytes;
            if (filled) filled(FileForm::SystemExclusive, s);
            continue;
        }
        const auto bytes = cursor.fill(allowance());
        if (bytes.empty()) return cursor.endError();
        const std::size_t n = std::min(bytes.size(), total - s);
        const auto* mark =
            static_cast<const std::uint8_t*>(std::memchr(bytes.data(), kSysExEnd, n));
        const std::size_t run = mark ? static_cast<std::size_t>(mark - bytes.data()) : n;
        Place(cells.data() + s, bytes.first(run));
        s += run;
        cursor.consume(run);
        if (mark) {
            cursor.consume(1);
            // The cell before the mark got the checksum; with none before, there was no data.
            if (s == 0) return FileError::BadFraming;
            --s;
            skip = kDataSetHeaderBytes;
        }
        if (filled) filled(FileForm::SystemExclusive, s);
    }
}

}  // namespace

DumpRead ReadDump(ByteSource& source, std::span<std::uint8_t> cells, const CellsFilled& filled) {
    Cursor cursor(source);
    // Both forms need at least as many bytes as there are cells: read those at once, into the
    // cells, where raw data stays as it is.
    DumpRead result;
    const auto first = cursor.fill(std::max<std::size_t>(cells.size(), 1), cells);
    if (first.empty()) {
        result.error = cursor.endError();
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
