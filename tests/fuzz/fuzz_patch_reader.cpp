// Any byte string read as a single-patch file must give what the plain reference walk gives: the
// same error, form and cells, and on success the same number of bytes read. Read at the usual
// limit and at limits inside the input, so that running out of allowance is reached too.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "files/codecs/patch_file.h"
#include "support/codecs/chunked_source.h"
#include "support/codecs/reference_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    for (const std::size_t limit : {bw::kReadLimit, size / 2, size > 0 ? size - 1 : 0}) {
        bw::MemorySource source(file);
        const bw::PatchFileRead read = bw::ReadPatchFile(source, limit);
        const bw::fixtures::WalkOutcome actual{
            read.error, read.form, std::vector<std::uint8_t>(read.data.begin(), read.data.end()),
            source.consumed()};
        const auto expected = bw::fixtures::ReferenceWalk(file, bw::kPatchBytes, limit);
        const std::string differs = bw::fixtures::Disagreement(expected, actual);
        if (!differs.empty()) {
            std::fprintf(stderr, "limit %zu: %s\n", limit, differs.c_str());
            std::abort();
        }
        if (source.consumed() > limit + 1) std::abort();

        // Again in pieces of the sizes the input's tail gives, with a read that may fail.
        bw::fixtures::ChunkedSource pieces(file);
        const bw::PatchFileRead chunked = bw::ReadPatchFile(pieces, limit);
        bw::fixtures::HoldChunkedReadToWalk(
            file, bw::kPatchBytes, limit, pieces,
            {chunked.error, chunked.form,
             std::vector<std::uint8_t>(chunked.data.begin(), chunked.data.end()),
             pieces.consumed()});
    }
    return 0;
}
