// Writes a collection of set files for bench/dump_bench.sh: COUNT dumps as the window saves them,
// each set different, and every tenth one sharing a bank with the one before, so dups has groups
// to report. With "varied" (bench/dups_bench.sh), every patch's bytes are drawn at random, as
// unrelated sounds are, and every seventh file also holds a patch of the one before with two
// bytes changed, so that dups --near has near groups to find among sounds that lie far apart.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "files/codecs/set_file.h"
#include "support/codecs/dump_fixtures.h"

int main(int argc, char** argv) {
    const bool varied = argc == 4 && std::string(argv[3]) == "varied";
    if (argc != 3 && !varied) {
        std::fprintf(stderr, "usage: make_dump_collection DIR COUNT [varied]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const int count = std::atoi(argv[2]);
    std::mt19937 random(50);
    std::filesystem::create_directories(dir);
    bw::SetStream previous{};
    for (int i = 0; i < count; ++i) {
        bw::SetStream set = bw::fixtures::SampleSet(i * 64);
        if (varied) {
            for (auto& cell : set) cell = static_cast<std::uint8_t>(random() & 0x7F);
            for (int p = 0; p < bw::kSetPatches; ++p) {
                for (int c = 0; c < bw::kNameCodes; ++c) {
                    set[static_cast<std::size_t>(p * bw::kPatchBytes + bw::kNameFirstCell + c)] =
                        static_cast<std::uint8_t>(random() % 64);
                }
            }
            if (i % 7 == 6) {
                std::copy_n(previous.begin(), bw::kPatchBytes, set.begin() + 9 * bw::kPatchBytes);
                set[9 * bw::kPatchBytes + 5] ^= 1;
                set[9 * bw::kPatchBytes + 300] ^= 1;
            }
        } else {
            // Sample patches repeat every 127 seeds; two cells from the file's number keep sets
            // apart.
            for (int p = 0; p < bw::kSetPatches; ++p) {
                set[p * bw::kPatchBytes] = static_cast<std::uint8_t>((i >> 7) & 0x7F);
                set[p * bw::kPatchBytes + 1] = static_cast<std::uint8_t>(i & 0x7F);
                set[p * bw::kPatchBytes + 2] = static_cast<std::uint8_t>(p);
            }
        }
        if (i % 10 == 9) std::copy_n(previous.begin(), 8 * bw::kPatchBytes, set.begin());
        std::vector<std::uint8_t> bytes;
        if (bw::WriteSetFile(set, bytes) != bw::FileError::None) return 1;
        char name[32];
        std::snprintf(name, sizeof name, "set%04d.syx", i);
        {
            std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out) return 1;
        }
        // A minute old: a load waits for a file written less than half a second before it.
        std::error_code failed;
        std::filesystem::last_write_time(
            dir / name, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1),
            failed);
        if (failed) return 1;
        previous = set;
    }
    return 0;
}
