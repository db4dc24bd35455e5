// Set load and save against plain file I/O of the same bytes with the same durability.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/patch.h"
#include "core/patch_names.h"
#include "files/access/file_access.h"
#include "files/codecs/set_file.h"
#include "support/codecs/dump_fixtures.h"
#include "support/files/scratch_folder.h"

namespace {

// A set with names and data in every patch, saved once as the file the load benchmarks read.
struct Fixture {
    Fixture() {
        if (!dir.isValid() ||
            bw::SaveSetFile(Bytes(dir.filePath("set.syx")), stream) != bw::FileError::None) {
            std::fprintf(stderr, "cannot write the benchmark file\n");
            std::abort();
        }
        setPath = dir.filePath("set.syx");
        setPathBytes = setPath.toStdString();
        // A minute old: a load waits for a file written less than half a second before it.
        if (!bw::testing::SetModifiedMinuteAgo(setPathBytes)) {
            std::fprintf(stderr, "cannot set the benchmark file back in time\n");
            std::abort();
        }
        setFile = Bytes(setPath);
        saveFile = Bytes(dir.filePath("saved.syx"));
        plainPathBytes = dir.filePath("plain.syx").toStdString();
        plainTempBytes = dir.filePath("plain.syx.tmp").toStdString();
        dirBytes = dir.path().toStdString();
        std::vector<std::uint8_t> out;
        (void)bw::WriteSetFile(stream, out);
        bytes = out;
    }
    // Beside the build tree rather than in a RAM disk, so syncs reach a real file system.
    QTemporaryDir dir{"bench-files-XXXXXX"};
    bw::SetStream stream = bw::fixtures::SampleSet();
    static std::filesystem::path Bytes(const QString& path) {
        return std::filesystem::path(QFile::encodeName(path).toStdString());
    }
    QString setPath;
    std::string setPathBytes;
    std::filesystem::path setFile;
    std::filesystem::path saveFile;
    std::string plainPathBytes;
    std::string plainTempBytes;
    std::string dirBytes;
    std::vector<std::uint8_t> bytes;
};

Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

// Goal: at most 2.5 times PlainRead, with everything a load checks: the O_PATH open and its fstat
// before the read, the reopen through the kept descriptor of /proc/self/fd (one open more than a
// plain read, so that nothing but the regular file looked at is ever opened), the clock read
// that tells a quiet file, the fstat after the walk, the read limit and the scan for status bytes.
// Comments in the readers that name "the set load's goal" point here.
void SetLoad(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {
        const bw::SetFileRead read = bw::LoadSetFile(f.setFile);
        if (read.error != bw::FileError::None) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(read.stream.data());
    }
}
BENCHMARK(SetLoad);

// The window's load, which looks for a Bulk Dump's reverb types after the set. Goal: as SetLoad.
void SetLoadWithReverb(benchmark::State& state) {
    Fixture& f = Files();
    bw::ReverbArea reverb;
    for (auto _ : state) {
        const bw::SetFileRead read = bw::LoadSetFile(f.setFile, reverb);
        if (read.error != bw::FileError::None) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(read.stream.data());
        benchmark::DoNotOptimize(reverb.data());
    }
}
BENCHMARK(SetLoadWithReverb);

// The load and the 64 names the bank lists then show.
void SetLoadAndNames(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {
        const bw::SetFileRead read = bw::LoadSetFile(f.setFile);
        if (read.error != bw::FileError::None) state.SkipWithError("load failed");
        for (int k = 0; k < bw::kSetPatches; ++k) {
            std::string name = bw::DecodePatchName(
                std::span(read.stream).subspan(k * bw::kPatchBytes, bw::kPatchBytes));
            benchmark::DoNotOptimize(name);
        }
    }
}
BENCHMARK(SetLoadAndNames);

// The whole file into memory with plain system calls.
void PlainRead(benchmark::State& state) {
    Fixture& f = Files();
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (auto _ : state) {
        const int fd = ::open(f.setPathBytes.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t total = 0;
        for (ssize_t got; (got = ::read(fd, buffer.data() + total, buffer.size() - total)) > 0;) {
            total += static_cast<std::size_t>(got);
        }
        ::close(fd);
        if (total != f.bytes.size()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(PlainRead);

// The same through Qt's usual way of reading a whole file, for comparison.
void QFileReadAll(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {
        QFile file(f.setPath);
        if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("open failed");
        const QByteArray all = file.readAll();
        if (all.size() != static_cast<qsizetype>(f.bytes.size()))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(all.data());
    }
}
BENCHMARK(QFileReadAll);

// Goal: at most 1.2 times PlainWrite, with everything a save does: the walk of the path, the
// search of the folder for what crashed saves left, the lock on its own file, the old file's
// attributes and mode.
void SetSave(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {
        if (bw::SaveSetFile(f.saveFile, f.stream) != bw::FileError::None) {
            state.SkipWithError("save failed");
        }
    }
}
BENCHMARK(SetSave);

// The same beside 2,000 other files, all of which the search for leftovers lists.
void SetSaveInCrowdedFolder(benchmark::State& state) {
    Fixture& f = Files();
    static const std::filesystem::path crowded = [&] {
        const QString folder = f.dir.filePath("crowded");
        QDir().mkdir(folder);
        for (int i = 0; i < 2000; ++i) {
            QFile file(folder + QStringLiteral("/patch-%1.syx").arg(i));
            if (!file.open(QIODevice::WriteOnly)) std::abort();
        }
        return Fixture::Bytes(folder + QStringLiteral("/saved.syx"));
    }();
    for (auto _ : state) {
        if (bw::SaveSetFile(crowded, f.stream) != bw::FileError::None) {
            state.SkipWithError("save failed");
        }
    }
}
BENCHMARK(SetSaveInCrowdedFolder);

// The same bytes with the same durability as the atomic save, in bare system calls: a new file
// beside the target, synced with fdatasync, renamed over the target, then the folder synced so
// the rename survives a power cut.
void PlainWrite(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {
        const int fd =
            ::open(f.plainTempBytes.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        bool ok =
            fd >= 0 &&
            ::write(fd, f.bytes.data(), f.bytes.size()) == static_cast<ssize_t>(f.bytes.size()) &&
            ::fdatasync(fd) == 0;
        if (fd >= 0) ::close(fd);
        ok = ok && ::rename(f.plainTempBytes.c_str(), f.plainPathBytes.c_str()) == 0;
        const int dir = ::open(f.dirBytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = ok && dir >= 0 && ::fsync(dir) == 0;
        if (dir >= 0) ::close(dir);
        if (!ok) state.SkipWithError("write failed");
    }
}
BENCHMARK(PlainWrite);

}  // namespace

BENCHMARK_MAIN();
