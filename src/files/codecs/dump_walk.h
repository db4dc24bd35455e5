#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Fills every byte of `cells` from a raw or System Exclusive dump in `source`.
// Form: a first byte of F0h means System Exclusive: from position 9 on every byte below 80h is
// data, except that an F7h ends a message; the byte before it was a checksum and the 8 header
// bytes after it are stepped over unexamined, whatever their values (a header begins with F0h).
// Real-time bytes (F8h..FFh) are skipped wherever they fall after the first byte: in data, in the
// headers (which are still 8 bytes without them) and before the look-ahead. Nothing else in the
// messages is checked. Any other first byte means raw data, cell i from byte i, whatever it is.
// Reading: forward, in bounded memory, never past the last byte needed, plus, in the System
// Exclusive form, the one byte after the last cell (to tell whether the last cell held a
// checksum); and no more than `limit` bytes, real-time bytes included.
// Failure: Truncated when the source ends first, BadFraming on an F7h where the first data byte
// belongs, StatusByte on any other byte of 80h or above where data belongs, OverReadLimit when
// the walk needs a byte past the limit (one byte more is read to tell; a source that ends right
// at the limit is judged as any ending source), ReadFailed on a read error; `cells` then holds
// zeros.
DumpRead ReadDump(ByteSource& source, std::span<std::uint8_t> cells, const CellsFilled& filled = {},
                  std::size_t limit = kReadLimit);

}  // namespace bw
