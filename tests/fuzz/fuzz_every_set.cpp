// Any byte string read as a file of several sets must give what the plain reference walk gives
// over the same bytes: the sets one after another are the reference's cells, 28,672 at a time,
// as long as no set is followed by a reverb area; a set more would not have been whole. Raw data
// holds one set. The input reaches the reader as standard input does, through a descriptor.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/codecs/reference_walk.h"
#include "tool/dump_input.h"

namespace {

// A descriptor whose reading gives `data`, as a file or pipe on standard input would.
int DescriptorOf(std::span<const std::uint8_t> data) {
    const int fd = ::memfd_create("every-set", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    std::size_t put = 0;
    while (put < data.size()) {
        const ssize_t n = ::write(fd, data.data() + put, data.size() - put);
        if (n <= 0) std::abort();
        put += static_cast<std::size_t>(n);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) std::abort();
    return fd;
}

void Fail(const char* what, std::size_t sets) {
    std::fprintf(stderr, "%s (%zu sets read)\n", what, sets);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reference reads under one limit for the whole file; the reader renews it for each set.
    // Within one limit's worth of input the two must agree.
    if (size > bw::kReadLimit) return 0;
    const std::span<const std::uint8_t> file(data, size);
    const int fd = DescriptorOf(file);
    bw::StandardInput input(fd);
    const bw::SetsRead read =
        bw::ReadEverySet(bw::InputName::Standard(input), bw::MidiFileReading::AsRawBytes);
    ::close(fd);

    const std::size_t sets = read.sets.size();
    if (!read.read.ok()) {
        if (sets != 0) Fail("sets from a failed read", sets);
        const auto first = bw::fixtures::ReferenceWalk(file, bw::kSetBytes, bw::kReadLimit);
        if (first.error == bw::FileError::None) Fail("the first set failed, not the reference", 0);
        return 0;
    }
    if (sets == 0) Fail("a read that held no set", 0);
    const bool raw = size == 0 || data[0] != 0xF0;
    if (raw && sets != 1) Fail("raw data of more than one set", sets);
    const bool reverb = std::any_of(read.sets.begin(), read.sets.end(), [](const auto& set) {
        return set.reverb != bw::ReverbFound::None;
    });
    if (raw || reverb) return 0;

    const auto whole = bw::fixtures::ReferenceWalk(file, sets * bw::kSetBytes, bw::kReadLimit);
    if (whole.error != bw::FileError::None) Fail("sets the reference did not read whole", sets);
    for (std::size_t k = 0; k < sets; ++k) {
        const auto from = whole.cells.begin() + static_cast<std::ptrdiff_t>(k * bw::kSetBytes);
        if (!std::equal(read.sets[k].stream.begin(), read.sets[k].stream.end(), from)) {
            Fail("a set that differs from the reference", k + 1);
        }
    }
    const auto more = bw::fixtures::ReferenceWalk(file, (sets + 1) * bw::kSetBytes, bw::kReadLimit);
    if (more.error == bw::FileError::None) Fail("a whole set left unread", sets);
    return 0;
}
