#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "files/codecs/byte_source.h"
#include "files/codecs/file_error.h"

namespace bw {

// The most bytes a walk reads from a file before it gives up (OverReadLimit): a set in one-byte
// messages, the longest real dump, takes about 320 KB.
inline constexpr std::size_t kReadLimit = std::size_t{1} << 20;

// Shared by the patch and set readers.
struct DumpRead {
    FileError error = FileError::None;
    FileForm form = FileForm::Raw;
};

// Called as cells are filled, with the form and how many leading cells hold their bytes so far.
// In the System Exclusive form the count can step back by one at the end of a message.
using CellsFilled = std::function<void(FileForm form, std::size_t filled)>;

// One forward walk through a raw or System Exclusive dump in `source`, shared by the patch and set
// readers; the tool goes on with it past the cells a load needs.
// Form: a first byte of F0h means System Exclusive: the file is a run of messages, each from an
// F0h to the next F7h. A message whose bytes 1, 3 and 4 are 41h, 14h and 12h or 42h (Roland, D-50,
// DT1 or DAT) carries data: its bytes from offset 8 up to the one before its F7h, which is the
// checksum. Every other message is stepped over whole. Real-time bytes (F8h..FFh) are skipped
// wherever they fall after the first byte and count for no offset. Device ID, address and checksum
// are not checked. Any other first byte means raw data, cell i from byte i, whatever it is.
// Reading: forward, in bounded memory, never past the last byte needed, plus, in the System
// Exclusive form, the one byte after the last cell (an F7h there means that cell got the
// checksum, and the walk goes on); and no more than `limit` bytes, real-time bytes and skipped
// messages included.
// Failure: Truncated when the source ends first, BadFraming on a data message whose F7h stands at
// offset 8 or earlier, StatusByte on a byte of 80h..F6h or an F0h inside a message,
// OutsideMessage on any byte but F0h after an F7h, OverReadLimit when the walk needs a byte past
// the limit (one byte more is read to tell; a source that ends right at the limit is judged as
// any ending source), ReadFailed on a read error; the cells then hold zeros.
class DumpWalk {
  public:
    // `source` must outlive the walk.
    explicit DumpWalk(ByteSource& source, std::size_t limit = kReadLimit);
    DumpWalk(const DumpWalk&) = delete;
    DumpWalk& operator=(const DumpWalk&) = delete;

    // The first read: fills every byte of `cells` from the start of the source.
    DumpRead read(std::span<std::uint8_t> cells, const CellsFilled& filled = {});

    // System Exclusive only, after read() succeeded: the walk goes on by the same rules and limit
    // and fills `cells` (at least one) with the data bytes that follow, then reads the one byte
    // after them. Fails as read() does, also when the data end before (Truncated), or when the
    // read before stopped at a status byte (StatusByte) or at the end of the source (Truncated);
    // once failed, every later call fails the same way. The cells hold zeros after a failure.
    FileError readNextCells(std::span<std::uint8_t> cells);
    // Reads on to the F7h of the message that holds the last cell filled. Returns None when it
    // gets there; otherwise fails as readNextCells() fails.
    FileError finishMessage();
    // Lets the walk read `limit` bytes again, counted from where it stands: a file of many sets
    // holds each within the limit of the one before.
    void renewLimit() { cursor_.renew(limit_); }
    // The cells the last readNextCells() filled before it ended: all of them when it succeeded.
    std::size_t cellsFilled() const { return filled_; }

    // The address of the first cell of the last read or readNextCells(): its message's address
    // (a1 * 16384 + a2 * 128 + a3) plus its place among that message's bytes from offset 8.
    std::uint32_t firstCellAddress() const { return firstAddress_; }
    // Messages read to their F7h so far, stepped-over ones included.
    std::size_t messagesEnded() const { return ended_; }
    // True when the walk stopped inside a message, not between two.
    bool insideMessage() const { return place_ != Place::Outside; }

  private:
    // Forward reading in bounded memory. Each refill reads at most what the caller allows, so no
    // byte beyond what the walk needs (and its one look-ahead) ever leaves the source. A refill
    // can go straight into the caller's cells instead of the cursor's buffer, which saves a copy.
    // At most `limit` bytes are handed on; one more is read to tell a longer source from one that
    // ends right there.
    class Cursor {
      public:
        Cursor(ByteSource& source, std::size_t limit);
        // The bytes not consumed yet; when none are left, reads at most `allowance` new ones into
        // `into` (or the cursor's buffer when `into` is empty). Empty at the end of the source,
        // after a read error and past the limit (see endError()).
        std::span<const std::uint8_t> fill(std::size_t allowance,
                                           std::span<std::uint8_t> into = {});
        void consume(std::size_t n) { begin_ += n; }
        // Why fill() came back empty: `atEnd` when the source simply ended.
        FileError endError(FileError atEnd) const;
        // Lets `limit` more bytes through from the last one taken.
        void renew(std::size_t limit);

      private:
        static constexpr std::size_t kBufferBytes = std::size_t{32} * 1024;
        ByteSource& source_;
        std::size_t limit_;
        std::array<std::uint8_t, kBufferBytes>
            buffer_;  // only the bytes a refill read are looked at
        const std::uint8_t* data_ = buffer_.data();
        std::size_t begin_ = 0;
        std::size_t end_ = 0;
        std::size_t taken_ = 0;
        bool failed_ = false;
        bool over_ = false;
    };

    // Where the walk stands: between messages, in a header (offsets 1..7), among the bytes of a
    // data message from offset 8 on, or in a message stepped over.
    enum class Place : std::uint8_t { Outside, Header, Body, Skipped };

    FileError readRaw(std::span<std::uint8_t> cells, const CellsFilled& filled);
    // Fills cells s.. of `cells`, then reads the byte after them.
    FileError walk(std::span<std::uint8_t> cells, std::size_t& s, const CellsFilled& filled);
    // The walk's steps, each on the bytes at hand where the walk stands: nullopt while it goes
    // on, else its result. `s` is the next cell to fill.
    std::optional<FileError> byteAfterCells(std::size_t& s, const CellsFilled& filled);
    std::optional<FileError> bodyBytes(std::span<const std::uint8_t> bytes,
                                       std::span<std::uint8_t> cells, std::size_t& s,
                                       const CellsFilled& filled);
    std::optional<FileError> outsideBytes(std::span<const std::uint8_t> bytes);
    std::optional<FileError> headerBytes(std::span<const std::uint8_t> bytes);
    std::optional<FileError> skippedBytes(std::span<const std::uint8_t> bytes);
    std::size_t allowance(std::size_t cellsLeft) const;
    bool takeHeader(std::span<const std::uint8_t> bytes);
    FileError failed(std::span<std::uint8_t> cells, FileError error);

    Cursor cursor_;
    const std::size_t limit_;
    std::size_t filled_ = 0;
    Place place_ = Place::Outside;
    int offset_ = 0;  // header bytes of the current message read, its F0h included
    std::array<std::uint8_t, 8> header_{};
    std::size_t body_ = 0;  // bytes of the current data message read from offset 8 on
    std::uint32_t address_ = 0;
    std::uint32_t firstAddress_ = 0;
    std::size_t ended_ = 0;
    // After a read: true when the byte after the cells, kept in heldByte_, was one of the
    // message's bytes below 80h.
    bool holdsByte_ = false;
    std::uint8_t heldByte_ = 0;
    // Why the walk cannot go on: an error, or the kind of byte it stopped at.
    FileError stopReason_ = FileError::None;
};

// Fills every byte of `cells` from a raw or System Exclusive dump in `source`, as DumpWalk::read.
DumpRead ReadDump(ByteSource& source, std::span<std::uint8_t> cells, const CellsFilled& filled = {},
                  std::size_t limit = kReadLimit);

}  // namespace bw
