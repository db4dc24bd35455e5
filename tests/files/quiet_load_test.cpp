// Loads of a file that another program is writing or swapping: a load reads a file only once it
// has been left alone for a moment, so no load ever hands on a mix of two versions, and it opens
// nothing but a regular file. The writers here
// rewrite a raw set in place with one pwrite of the whole file per version, as the loops that
// once got mixed loads through did.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/access/file_access.h"
#include "support/codecs/dump_fixtures.h"
#include "support/files/scratch_folder.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const SetStream kFirst = fixtures::SampleSet(1);
const SetStream kSecond = fixtures::SampleSet(2);

// What a load of the rewritten file came back with.
struct Tally {
    int loads = 0;
    int refused = 0;  // changed while read
    int mixed = 0;    // accepted, but neither version whole
    int other = 0;    // any other failure
};

// Rewrites `path` in place with one version after the other until stopped, `pause` between
// two writes (none: as fast as it goes).
class Rewriter {
  public:
    Rewriter(const fs::path& path, std::chrono::microseconds pause) : pause_(pause) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        versions_[0] = fixtures::RawDump(kFirst);
        versions_[1] = fixtures::RawDump(kSecond);
        if (fd_ >= 0) write(0);
        thread_ = std::thread([this] {
            for (std::size_t k = 1; !stop_.load(); ++k) {
                write(k % 2);
                if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
            }
        });
    }
    ~Rewriter() {
        stop_ = true;
        thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0 && !failed_.load(); }

  private:
    void write(std::size_t version) {
        const auto& bytes = versions_[version];
        if (::pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            failed_ = true;
        }
    }
    std::chrono::microseconds pause_;
    int fd_ = -1;
    std::vector<std::uint8_t> versions_[2];
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

// Loads `path` `count` times, or for `span` when a span is given.
Tally LoadRepeatedly(const fs::path& path, int count, Clock::duration span) {
    Tally tally;
    const Clock::time_point end = Clock::now() + span;
    while (span.count() > 0 ? Clock::now() < end : tally.loads < count) {
        const SetFileRead read = LoadSetFile(path);
        ++tally.loads;
        if (read.error == FileError::ChangedWhileRead) {
            ++tally.refused;
        } else if (read.error != FileError::None) {
            ++tally.other;
        } else if (read.stream != kFirst && read.stream != kSecond) {
            ++tally.mixed;
        }
    }
    return tally;
}

// The folders the loops run in: the build tree's file system (ext4 on the usual machine) and a
// RAM disk, whose times are finer.
std::vector<fs::path> Places() {
    std::vector<fs::path> places{fs::current_path()};
    struct stat st {};
    if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0) {
        places.emplace_back("/dev/shm");
    }
    return places;
}

// Short runs of each loop, all at once: a writer that never stops refuses every load (each load
// waits twice for a quiet file, and each wait sees another write), and one that rewrites every
// 2 s lets every load through; none is ever mixed.
TEST(QuietLoad, RewrittenInPlaceNeverLoadsMixed) {
    struct Case {
        std::chrono::microseconds pause;
        bool refused;  // every load refused, else every load accepted
        const char* what;
    };
    const Case cases[] = {
        {std::chrono::microseconds(0), true, "no pause"},
        {std::chrono::microseconds(100), true, "100 us"},
        {std::chrono::microseconds(1000), true, "1 ms"},
        {std::chrono::microseconds(2'000'000), false, "2 s"},
    };
    struct Run {
        const Case* c;
        fs::path place;
        Tally tally;
        bool writerOk = true;
    };
    std::vector<std::unique_ptr<testing::ScratchFolder>> folders;
    std::vector<Run> runs;
    const std::vector<fs::path> places = Places();
    for (const fs::path& place : places) {
        folders.push_back(
            std::make_unique<testing::ScratchFolder>((place / "bw-quiet-XXXXXX").string()));
        ASSERT_TRUE(folders.back()->isValid()) << place;
    }
    for (std::size_t p = 0; p < places.size(); ++p) {
        for (const Case& c : cases) runs.push_back({&c, folders[p]->path(), {}, true});
    }
    std::vector<std::thread> loaders;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        loaders.emplace_back([&run = runs[k], k] {
            const fs::path file = run.place / ("set" + std::to_string(k) + ".d50");
            Rewriter writer(file, run.c->pause);
            // Beside the slow writer for as long as it takes to see its next write.
            run.tally = run.c->refused ? LoadRepeatedly(file, 3, {})
                                       : LoadRepeatedly(file, 0, milliseconds(2600));
            run.writerOk = writer.ok();
        });
    }
    for (std::thread& t : loaders) t.join();
    for (const Run& run : runs) {
        SCOPED_TRACE(run.place.string() + ", rewritten with " + run.c->what + " between writes");
        ASSERT_TRUE(run.writerOk);
        EXPECT_EQ(run.tally.mixed, 0);
        EXPECT_EQ(run.tally.other, 0);
        EXPECT_EQ(run.tally.refused, run.c->refused ? run.tally.loads : 0);
        EXPECT_GT(run.tally.loads, 0);
    }
}

double Seconds(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Only the modification time tells whether a file is quiet: a file just written waits until it
// is half a second old (2.5 s where the time has no fraction of a second, as on file systems
// with whole seconds), while one whose time was set back after the write, as tar sets it, is
// read at once although its change time is fresh, and so is one whose time lies ahead.
TEST(QuietLoad, TheModificationTimeAloneTellsAQuietFile) {
    testing::ScratchFolder dir;
    ASSERT_TRUE(dir.isValid());
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec tenthAgo = now.tv_nsec >= 100'000'000
                                  ? timespec{now.tv_sec, (now.tv_nsec - 100'000'000) | 1}
                                  : timespec{now.tv_sec - 1, (now.tv_nsec + 900'000'000) | 1};
    struct Case {
        const char* what;
        timespec modified;
        double quiet;  // seconds after `modified` the load may read; 0: read at once
    };
    const Case cases[] = {
        {"a minute old", {now.tv_sec - 60, now.tv_nsec | 1}, 0},
        {"an hour ahead", {now.tv_sec + 3600, now.tv_nsec | 1}, 0},
        {"a tenth of a second old", tenthAgo, 0.5},
        {"whole seconds, a second or two old", {now.tv_sec - 1, 0}, 2.5},
        {"a second or two old with a fraction", {now.tv_sec - 1, 1}, 0},
    };
    const auto bytes = fixtures::RawDump(kFirst);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "set.d50";
        ASSERT_TRUE(testing::WriteFileBytes(file, bytes));
        const timespec times[2] = {{0, UTIME_OMIT}, c.modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        const Clock::time_point start = Clock::now();
        const SetFileRead read = LoadSetFile(file);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        timespec after{};
        ::clock_gettime(CLOCK_REALTIME, &after);
        ASSERT_EQ(read.error, FileError::None);
        EXPECT_EQ(read.stream, kFirst);
        if (c.quiet > 0) {
            EXPECT_GE(Seconds(after), Seconds(c.modified) + c.quiet);
        } else {
            EXPECT_LT(took, 0.4);  // a wait would take a good part of half a second at least
        }
    }
}

}  // namespace
}  // namespace bw

namespace bw {
namespace {

// A loop exchanges a regular file with a FIFO under one name while loads open the name: a load
// either opens the regular file or refuses the name unopened, so the FIFO is never opened (an
// inotify watch on it counts every open) and no open waits for a writer.
TEST(QuietLoad, AFifoSwappedInUnderTheNameIsNeverOpened) {
    testing::ScratchFolder dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path file = dir / "set.syx";
    const fs::path fifo = dir / "fifo.syx";
    ASSERT_TRUE(testing::WriteFileBytes(file, fixtures::RawDump(kFirst)));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    const auto opens = [watch] {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    };
    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        for (int k = 0; k < 2'000'000 && !stop; ++k) {
            if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) == 0) {
                ++swaps;
            }
        }
    });
    int opened = 0;
    int refused = 0;
    for (int k = 0; k < 20'000; ++k) {
        FileSource source(file);
        if (source.isOpen()) {
            ++opened;
            const std::optional<FileStamp> now = source.stamp();
            ASSERT_TRUE(now.has_value());
            EXPECT_TRUE(now->regular);
        } else {
            ++refused;
            EXPECT_EQ(source.openError(), FileError::NotRegularFile);
        }
    }
    stop = true;
    swapper.join();
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(opens(), 0);
    // The watch does see an open of the FIFO, under whichever name the loop left it.
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    const fs::path fifoNow = S_ISFIFO(st.st_mode) ? fifo : file;
    const int reader = ::open(fifoNow.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ::close(reader);
    EXPECT_EQ(opens(), 1);
    ::close(watch);
}

}  // namespace
}  // namespace bw

namespace bw {
namespace {

// Without /proc there is no reopen of what a name was found to be: the name is opened as such,
// and what is not a regular file after the open is refused all the same. Run in a child with an
// empty file system over /proc in a mount namespace of its own; the exit status tells the first
// case that went wrong.
TEST(QuietLoad, WithoutProcLoadsStillOpenOnlyRegularFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hide /proc in a mount namespace";
    testing::ScratchFolder dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path file = dir / "set.d50";
    ASSERT_TRUE(testing::WriteFileBytes(file, fixtures::RawDump(kFirst)));
    ASSERT_EQ(::mkfifo((dir / "fifo.syx").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("set.d50", (dir / "link.syx").c_str()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
            _exit(101);
        }
        if (::access("/proc/self/fd", F_OK) == 0) _exit(102);
        const SetFileRead read = LoadSetFile(file);
        if (read.error != FileError::None || read.stream != kFirst) _exit(1);
        if (LoadSetFile(dir / "fifo.syx").error != FileError::NotRegularFile) _exit(2);
        const int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (!FileSource(folder, "set.d50").isOpen()) _exit(3);
        if (FileSource(folder, "link.syx").openError() != FileError::NotRegularFile) _exit(4);
        if (FileSource(folder, "fifo.syx").openError() != FileError::NotRegularFile) _exit(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 101) GTEST_SKIP() << "cannot hide /proc in a mount namespace";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace bw
