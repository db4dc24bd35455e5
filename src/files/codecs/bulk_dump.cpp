#include "files/codecs/bulk_dump.h"

#include <algorithm>
#include <span>

#include "files/codecs/data_set.h"
#include "files/codecs/set_file.h"

namespace bw {

namespace {
constexpr std::size_t kMessageBytes = 256;
}

AfterSet ReadAfterSet(DumpWalk& walk, ReverbArea& area, bool toMessageEnd) {
    AfterSet result;
    const std::span<std::uint8_t> cells(area);
    const std::size_t endedBefore = walk.messagesEnded();
    // The walk stands in the message of the set's last byte: the first further data byte tells
    // where the data go on, and whether that message ended on the way.
    FileError error = walk.readNextCells(cells.first(1));
    const bool setMessageEnded = walk.messagesEnded() > endedBefore;
    const bool reverb = error == FileError::None && walk.firstCellAddress() == kReverbAddress;
    if (reverb) {
        error = walk.readNextCells(cells.subspan(1));
        result.reverb = error == FileError::None ? ReverbFound::Complete : ReverbFound::Incomplete;
        result.reverbError = error;
    }
    if (result.reverb != ReverbFound::Complete) std::fill(area.begin(), area.end(), 0);
    if (!toMessageEnd) return result;
    if (error == FileError::None && (reverb || !setMessageEnded)) error = walk.finishMessage();
    // Past the set's message, only a reverb area has to be whole.
    if (error != FileError::None && (reverb || !setMessageEnded)) {
        result.cutOff = error;
        result.cutInsideMessage = walk.insideMessage();
    }
    return result;
}

FileError WriteBulkDump(const SetStream& stream, const ReverbArea& area,
                        std::vector<std::uint8_t>& out, std::uint8_t device) {
    FileError error = WriteSetFile(stream, out, {}, device);
    if (error == FileError::None && !IsSevenBit(area)) error = FileError::NotSevenBit;
    std::uint32_t address = kReverbAddress;
    const std::span<const std::uint8_t> bytes(area);
    for (std::size_t s = 0; error == FileError::None && s < bytes.size(); s += kMessageBytes) {
        const auto data = bytes.subspan(s, std::min(kMessageBytes, bytes.size() - s));
        error = WriteDataSet(static_cast<std::uint8_t>((address >> 14) & 0x7F),
                             static_cast<std::uint8_t>((address >> 7) & 0x7F),
                             static_cast<std::uint8_t>(address & 0x7F), data, out, device);
        address += static_cast<std::uint32_t>(data.size());
    }
    if (error != FileError::None) out.clear();
    return error;
}

}  // namespace bw
