// Any patch or set of data bytes below 80h, saved and read back, gives the same bytes; data
// with a byte of 80h or above is refused and writes nothing.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"

namespace {

const bw::PatchData& backData(const bw::PatchFileRead& r) {
    return r.data;
}
const bw::SetStream& backData(const bw::SetFileRead& r) {
    return r.stream;
}

// Fills `out` from the input, repeated; `mask` keeps the bytes below 80h.
template <typename Array>
void fill(Array& out, const std::uint8_t* data, std::size_t size, bool mask) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t b = size == 0 ? 0 : data[i % size];
        out[i] = mask ? static_cast<std::uint8_t>(b & 0x7F) : b;
    }
}

template <typename Array, typename Write, typename Read>
void roundTrip(const std::uint8_t* data, std::size_t size, bool mask, std::size_t fileBytes,
               Write write, Read read) {
    Array in{};
    fill(in, data, size, mask);
    std::vector<std::uint8_t> file;
    const auto error = write(in, file);
    const bool sevenBit =
        std::all_of(in.begin(), in.end(), [](std::uint8_t b) { return b < 0x80; });
    if (!sevenBit) {
        if (error != bw::FileError::NotSevenBit || !file.empty()) std::abort();
        return;
    }
    if (error != bw::FileError::None || file.size() != fileBytes) std::abort();
    bw::MemorySource source(file);
    const auto back = read(source);
    if (back.error != bw::FileError::None || back.form != bw::FileForm::SystemExclusive)
        std::abort();
    if (!std::equal(in.begin(), in.end(), backData(back).begin())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    const bool set = selector & 1;
    const bool mask = !(selector & 2);  // mostly valid data, sometimes raw bytes
    ++data;
    --size;
    if (set) {
        roundTrip<bw::SetStream>(
            data, size, mask, bw::kSetFileBytes,
            [](const bw::SetStream& s, std::vector<std::uint8_t>& out) {
                return bw::WriteSetFile(s, out);
            },
            [](bw::ByteSource& src) { return bw::ReadSetFile(src); });
    } else {
        roundTrip<bw::PatchData>(
            data, size, mask, bw::kPatchFileBytes,
            [](const bw::PatchData& p, std::vector<std::uint8_t>& out) {
                return bw::WritePatchFile(p, out);
            },
            [](bw::ByteSource& src) { return bw::ReadPatchFile(src); });
    }
    return 0;
}
