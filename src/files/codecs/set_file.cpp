/*
 * Reads and writes a whole set of patches as one byte stream. Both ReadSetFile overloads go
 * through ReadSet, which turns the walk's running cell count into patch counts for `progress` and,
 * given a reverb area, continues the same walk past the set. WriteSetFile cuts the stream into
 * equal messages at consecutive addresses.
 */
#include "files/codecs/set_file.h"

#include <span>

#include "files/codecs/data_set.h"

namespace bw {

namespace {

// The set, and with `reverb` the area after it.
SetFileRead ReadSet(ByteSource& source, ReverbArea* reverb, const SetProgress& progress,
                    std::size_t limit) {
    SetFileRead result;  // the walk writes every byte of the stream, on failure too
    int reported = -1;
    CellsFilled filled;
    if (progress) {
        filled = [&](FileForm form, std::size_t cells) {
            const int done = static_cast<int>(cells / kPatchBytes);
            // Raw names the patch just finished: 448 cells make `done` 1 and report 0, and the
            // full 28,672 report up to 63.
            if (form == FileForm::Raw) {
                while (reported + 1 < done) progress(++reported);
                return;
            }
            // Report every count the fill passes, one by one, however many patches one read filled.
            if (reported < 0) progress(reported = 0);
            while (reported < done) progress(++reported);
            if (done < reported) progress(reported = done);
        };
    }
    DumpWalk walk(source, limit);
    const DumpRead read = walk.read(result.stream, filled);
    result.error = read.error;
    result.form = read.form;
    if (!reverb) return result;
    if (read.error == FileError::None && read.form == FileForm::SystemExclusive) {
        result.reverb = ReadAfterSet(walk, *reverb, false).reverb;
    } else {
        // After a raw or failed read the caller's area is zeroed rather than left with old bytes.
        reverb->fill(0);
    }
    return result;
}

}  // namespace

SetFileRead ReadSetFile(ByteSource& source, const SetProgress& progress, std::size_t limit) {
    return ReadSet(source, nullptr, progress, limit);
}

SetFileRead ReadSetFile(ByteSource& source, ReverbArea& reverb, const SetProgress& progress,
                        std::size_t limit) {
    return ReadSet(source, &reverb, progress, limit);
}

FileError WriteSetFile(const SetStream& stream, std::vector<std::uint8_t>& out,
                       const SetProgress& progress, std::uint8_t device) {
    out.clear();
    if (!IsSevenBit(stream)) return FileError::NotSevenBit;
    out.reserve(kSetFileBytes);
    const std::span<const std::uint8_t> bytes(stream);
    std::uint8_t high = 0x02;
    std::uint8_t middle = 0x00;
    for (int m = 0; m < kSetMessages; ++m) {
        const FileError error = WriteDataSet(
            high, middle, 0x00,
            bytes.subspan(static_cast<std::size_t>(m) * kSetMessageDataBytes, kSetMessageDataBytes),
            out, device);
        if (error != FileError::None) {
            out.clear();
            return error;
        }
        // 256 data bytes are two steps of the middle byte, which holds 7 bits: m = 63 goes to
        // 02-7E-00, m = 64 to 03-00-00.
        middle += 2;
        if (middle == 128) {
            ++high;
            middle = 0;
        }
        // Integer division counts whole patches only, so k can repeat: 256 bytes give 0, 512 and
        // 768 both give 1.
        if (progress) progress((m + 1) * kSetMessageDataBytes / kPatchBytes);
    }
    return FileError::None;
}

}  // namespace bw
