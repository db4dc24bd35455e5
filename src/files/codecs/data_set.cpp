#include "files/codecs/data_set.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace bw {

std::uint8_t DataSetChecksum(int sum) {
    return static_cast<std::uint8_t>((256 - (sum % 256)) & 0x7F);
}

FileError WriteDataSet(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3,
                       std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
                       std::uint8_t device) {
    const std::array<std::uint8_t, kDataSetHeaderBytes> header{
        kSysExStart, kRolandId, device, kD50ModelId, kDataSetCommand, a1, a2, a3};
    out.insert(out.end(), header.begin(), header.end());
    // The sum of a whole message fits in a long by far; only then find where it passed the limit.
    const long total = std::accumulate(data.begin(), data.end(), 0L) + a1 + a2 + a3;
    if (total <= kMaxChecksumSum) {
        out.insert(out.end(), data.begin(), data.end());
        out.push_back(DataSetChecksum(static_cast<int>(total)));
        out.push_back(kSysExEnd);
        return FileError::None;
    }
    int sum = 0;
    for (const std::uint8_t b : data) {
        out.push_back(b);  // the byte that overflows the sum is still written
        sum += b;
        if (sum > kMaxChecksumSum) return FileError::SumOverflow;
    }
    return FileError::SumOverflow;  // the address bytes overflowed it
}

bool IsSevenBit(std::span<const std::uint8_t> data) {
    return std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b < 0x80; });
}

}  // namespace bw
