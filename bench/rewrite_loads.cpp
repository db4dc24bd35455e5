// Loads of a raw set that other threads rewrite in place, one pwrite of the whole file per
// version: at no pause, 100 us and 1 ms between writes every load is refused, each within 1 s;
// beside a rewrite every 2 s every load succeeds. Goal: no load ever mixed.
// Usage: rewrite_loads FOLDER [LOADS_PER_LOOP [LOADS_BESIDE_2S]] (defaults 300 and 5,000; the
// loads beside the slow rewrite are spaced 2 ms apart so that they meet its writes).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/access/file_access.h"
#include "support/codecs/dump_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Loop {
    const char* what;
    std::chrono::microseconds pause;
    int loads;
    std::chrono::microseconds spacing;
    int refused = 0;
    int mixed = 0;
    int other = 0;
    double slowest = 0;
};

void Run(Loop& loop, const std::filesystem::path& file) {
    const bw::SetStream first = bw::fixtures::SampleSet(1);
    const bw::SetStream second = bw::fixtures::SampleSet(2);
    const std::vector<std::uint8_t> versions[2] = {bw::fixtures::RawDump(first),
                                                   bw::fixtures::RawDump(second)};
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::pwrite(fd, versions[0].data(), versions[0].size(), 0) < 0) std::abort();
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        for (std::size_t k = 1; !stop; ++k) {
            if (::pwrite(fd, versions[k % 2].data(), versions[k % 2].size(), 0) < 0) std::abort();
            if (loop.pause.count() > 0) std::this_thread::sleep_for(loop.pause);
        }
    });
    for (int k = 0; k < loop.loads; ++k) {
        const Clock::time_point start = Clock::now();
        const bw::SetFileRead read = bw::LoadSetFile(file);
        loop.slowest =
            std::max(loop.slowest, std::chrono::duration<double>(Clock::now() - start).count());
        if (read.error == bw::FileError::ChangedWhileRead) {
            ++loop.refused;
        } else if (read.error != bw::FileError::None) {
            ++loop.other;
        } else if (read.stream != first && read.stream != second) {
            ++loop.mixed;
        }
        if (loop.spacing.count() > 0) std::this_thread::sleep_for(loop.spacing);
    }
    stop = true;
    writer.join();
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rewrite_loads FOLDER [LOADS_PER_LOOP [LOADS_BESIDE_2S]]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int perLoop = argc > 2 ? std::atoi(argv[2]) : 300;
    const int beside = argc > 3 ? std::atoi(argv[3]) : 5000;
    using std::chrono::microseconds;
    std::vector<Loop> loops = {
        {"no pause", microseconds(0), perLoop, microseconds(0)},
        {"100 us", microseconds(100), perLoop, microseconds(0)},
        {"1 ms", microseconds(1000), perLoop, microseconds(0)},
        {"2 s", microseconds(2'000'000), beside, microseconds(2000)},
    };
    std::vector<std::thread> runs;
    for (std::size_t k = 0; k < loops.size(); ++k) {
        runs.emplace_back(Run, std::ref(loops[k]), folder / ("rewrite-" + std::to_string(k)));
    }
    for (std::thread& t : runs) t.join();
    int mixed = 0;
    for (std::size_t k = 0; k < loops.size(); ++k) {
        const Loop& l = loops[k];
        std::printf("%-9s %5d loads: %5d refused, %d mixed, %d other failures; slowest %.3f s\n",
                    l.what, l.loads, l.refused, l.mixed, l.other, l.slowest);
        mixed += l.mixed;
        std::filesystem::remove(folder / ("rewrite-" + std::to_string(k)));
    }
    return mixed == 0 ? 0 : 1;
}
