// Any byte string read as a Standard MIDI File: the source must yield the same stream and the same
// verdict whatever the read sizes, never more stream bytes than file bytes parsed, never read more
// than one byte past its limit, and end either with a reason or after at least one F0h event.
#include <cstdlib>
#include <vector>

#include "files/codecs/midi_file_source.h"
#include "files/codecs/set_file.h"

namespace {

constexpr std::size_t kLimit = 4096;  // small, so inputs of a few KiB reach it

struct Drained {
    std::vector<std::uint8_t> stream;
    bw::MidiError error;
    bool failed;
};

Drained Drain(const std::uint8_t* data, std::size_t size, std::size_t request) {
    bw::MemorySource file({data, size});
    bw::MidiFileSource source(file, kLimit);
    Drained d{{}, bw::MidiError::None, false};
    std::vector<std::uint8_t> buffer(request);
    for (;;) {
        const auto got = source.read(buffer);
        if (!got) {
            d.failed = true;
            break;
        }
        if (*got > buffer.size()) std::abort();
        if (*got == 0) break;
        d.stream.insert(d.stream.end(), buffer.begin(), buffer.begin() + *got);
        if (d.stream.size() > source.fileBytes()) std::abort();
    }
    d.error = source.error();
    if (source.fileBytes() > kLimit || source.fileBytes() > size) std::abort();
    // Taken from the file: at most one byte past the limit, to see whether the file goes on.
    if (file.consumed() > kLimit + 1) std::abort();
    if (d.failed != (d.error != bw::MidiError::None)) std::abort();
    if (!d.failed && source.sysExEvents() == 0) std::abort();
    if (!d.stream.empty() && d.stream[0] != 0xF0) std::abort();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Drained whole = Drain(data, size, 65536);
    const Drained bytewise = Drain(data, size, 1);
    if (whole.stream != bytewise.stream || whole.error != bytewise.error) std::abort();

    bw::MemorySource file({data, size});
    bw::MidiFileSource source(file, kLimit);
    const auto read = bw::ReadSetFile(source);
    if (read.error == bw::FileError::ReadFailed && source.error() == bw::MidiError::None) {
        std::abort();
    }
    return 0;
}
