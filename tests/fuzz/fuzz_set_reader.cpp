// Any byte string read as a patch-set file: the reader must end with a set or an error, never
// read out of bounds, and report only patch counts 0..64.
#include <cstdlib>

#include "files/codecs/set_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bw::MemorySource source({data, size});
    const auto read = bw::ReadSetFile(source, [](int k) {
        if (k < 0 || k > bw::kSetPatches) std::abort();
    });
    if (read.error == bw::FileError::None) {
        const bool sysex = size > 0 && data[0] == 0xF0;
        if (sysex != (read.form == bw::FileForm::SystemExclusive)) std::abort();
        if (!sysex && size < static_cast<std::size_t>(bw::kSetBytes)) std::abort();
    }
    return 0;
}
