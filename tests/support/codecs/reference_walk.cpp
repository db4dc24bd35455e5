#include "support/codecs/reference_walk.h"

#include <algorithm>
#include <optional>

#include "support/codecs/dump_fixtures.h"

namespace bw::fixtures {

namespace {

// The file one byte after the other, with the limit on how many may be taken.
class Stream {
  public:
    Stream(std::span<const std::uint8_t> file, std::size_t limit) : file_(file), limit_(limit) {}

    // The next byte, or nullopt with `stop` saying why there is none: the file ended (None),
    // or the limit was reached while the file goes on (OverReadLimit).
    std::optional<std::uint8_t> next() {
        if (pos_ == file_.size()) {
            stop = FileError::None;
            return std::nullopt;
        }
        if (pos_ == limit_) {
            ++pos_;  // the byte that showed the file goes on was read
            stop = FileError::OverReadLimit;
            return std::nullopt;
        }
        return file_[pos_++];
    }
    // The next byte that is not a real-time message (F8h..FFh).
    std::optional<std::uint8_t> nextNotRealTime() {
        for (;;) {
            const auto b = next();
            if (!b || *b < 0xF8) return b;
        }
    }
    // Why the file gave out where a byte was needed.
    FileError missing() const { return stop == FileError::None ? FileError::Truncated : stop; }
    std::size_t position() const { return pos_; }

    FileError stop = FileError::None;

  private:
    std::span<const std::uint8_t> file_;
    std::size_t limit_;
    std::size_t pos_ = 0;
};

WalkOutcome Failed(WalkOutcome out, FileError error) {
    out.error = error;
    std::fill(out.cells.begin(), out.cells.end(), 0);
    return out;
}

}  // namespace

WalkOutcome ReferenceWalk(std::span<const std::uint8_t> file, std::size_t cellCount,
                          std::size_t limit) {
    WalkOutcome out;
    out.cells.assign(cellCount, 0);
    Stream in(file, limit);

    const auto first = in.next();
    if (!first) return Failed(out, in.missing());
    if (*first != 0xF0) {
        // Raw: the first byte and those after it, one per cell.
        out.cells[0] = *first;
        for (std::size_t j = 1; j < cellCount; ++j) {
            const auto b = in.next();
            if (!b) return Failed(out, in.missing());
            out.cells[j] = *b;
        }
        out.consumed = in.position();
        return out;
    }

    out.form = FileForm::SystemExclusive;
    // Message by message: `header` holds bytes 0..7 of the current one as they come, `inData`
    // counts its bytes from offset 8 on. Real-time bytes count for nothing.
    enum { Between, InHeader, InData, SteppedOver } where = InHeader;
    std::uint8_t header[8] = {0xF0};
    int headerBytes = 1;
    std::size_t inData = 0;
    std::size_t j = 0;  // the next cell
    for (;;) {
        if (j == cellCount) {
            // All cells hold a byte; only an F7h next says the last one was a checksum.
            const auto after = in.nextNotRealTime();
            if (!after) {
                if (in.stop != FileError::None) return Failed(out, in.stop);
                break;
            }
            if (*after != 0xF7) break;
            j = j - 1;
            where = Between;
            continue;
        }
        const auto b = in.nextNotRealTime();
        if (!b) return Failed(out, in.missing());
        if (where == Between) {
            if (*b != 0xF0) return Failed(out, FileError::OutsideMessage);
            where = InHeader;
            headerBytes = 1;
            continue;
        }
        if (*b == 0xF7) {
            if (where == InData) {
                // The byte before was the checksum; without one the message is broken.
                if (inData == 0) return Failed(out, FileError::BadFraming);
                j = j - 1;
            } else if (where == InHeader && headerBytes >= 5) {
                return Failed(out, FileError::BadFraming);  // a data message cut short
            }
            where = Between;
            continue;
        }
        if (*b >= 0x80) return Failed(out, FileError::StatusByte);
        if (where == SteppedOver) continue;
        if (where == InHeader) {
            header[headerBytes] = *b;
            headerBytes = headerBytes + 1;
            if (headerBytes == 5) {
                const bool roland = header[1] == 0x41;
                const bool d50 = header[3] == 0x14;
                const bool carriesData = header[4] == 0x12 || header[4] == 0x42;
                if (!(roland && d50 && carriesData)) where = SteppedOver;
            }
            if (where == InHeader && headerBytes == 8) {
                where = InData;
                inData = 0;
            }
            continue;
        }
        out.cells[j] = *b;
        j = j + 1;
        inData = inData + 1;
    }
    out.consumed = in.position();
    return out;
}

std::string Disagreement(const WalkOutcome& expected, const WalkOutcome& actual) {
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (actual.error != expected.error) {
        add("error " + std::to_string(static_cast<int>(actual.error)) + ", not " +
            std::to_string(static_cast<int>(expected.error)));
    }
    if (actual.form != expected.form) add("form differs");
    if (const std::string cells = Mismatch(actual.cells, expected.cells); !cells.empty())
        add(cells);
    if (expected.error == FileError::None && actual.consumed && expected.consumed &&
        *actual.consumed != *expected.consumed) {
        add("read " + std::to_string(*actual.consumed) + " bytes, not " +
            std::to_string(*expected.consumed));
    }
    return text;
}

}  // namespace bw::fixtures
