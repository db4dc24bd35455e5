// Any byte string read as a single-patch file: the reader must end with data or an error,
// never read out of bounds, and report System Exclusive exactly when the file starts F0h.
#include <cstdlib>

#include "files/codecs/patch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bw::MemorySource source({data, size});
    const auto read = bw::ReadPatchFile(source);
    if (read.error == bw::FileError::None) {
        const bool sysex = size > 0 && data[0] == 0xF0;
        if (sysex != (read.form == bw::FileForm::SystemExclusive)) std::abort();
        if (!sysex && size < bw::kPatchBytes) std::abort();  // a short raw file never loads
    }
    return 0;
}
