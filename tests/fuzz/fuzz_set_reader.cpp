// Any byte string read as a patch-set file must give what the plain reference walk gives: the
// same error, form and stream, and on success the same number of bytes read; progress reports
// only patch counts 0..64, one step at a time. Read at the usual limit and at limits inside the
// input, so that running out of allowance is reached too.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "files/codecs/set_file.h"
#include "support/codecs/chunked_source.h"
#include "support/codecs/reference_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    for (const std::size_t limit : {bw::kReadLimit, size / 2, size > 0 ? size - 1 : 0}) {
        bw::MemorySource source(file);
        int last = -1;
        const bw::SetFileRead read = bw::ReadSetFile(
            source,
            [&](int k) {
                if (k < 0 || k > bw::kSetPatches) std::abort();
                if (last >= 0 && k != last + 1 && k != last - 1) std::abort();
                last = k;
            },
            limit);
        const bw::fixtures::WalkOutcome actual{
            read.error, read.form,
            std::vector<std::uint8_t>(read.stream.begin(), read.stream.end()), source.consumed()};
        const auto expected = bw::fixtures::ReferenceWalk(file, bw::kSetBytes, limit);
        const std::string differs = bw::fixtures::Disagreement(expected, actual);
        if (!differs.empty()) {
            std::fprintf(stderr, "limit %zu: %s\n", limit, differs.c_str());
            std::abort();
        }
        if (source.consumed() > limit + 1) std::abort();

        // Again in pieces of the sizes the input's tail gives, with a read that may fail.
        bw::fixtures::ChunkedSource pieces(file);
        last = -1;
        const bw::SetFileRead chunked = bw::ReadSetFile(
            pieces,
            [&](int k) {
                if (k < 0 || k > bw::kSetPatches || (last >= 0 && k != last + 1 && k != last - 1))
                    std::abort();
                last = k;
            },
            limit);
        bw::fixtures::HoldChunkedReadToWalk(
            file, bw::kSetBytes, limit, pieces,
            {chunked.error, chunked.form,
             std::vector<std::uint8_t>(chunked.stream.begin(), chunked.stream.end()),
             pieces.consumed()});
    }
    return 0;
}
