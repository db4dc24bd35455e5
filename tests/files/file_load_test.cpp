// Loads of files that are not what they seem: names of FIFOs and devices, files another program
// rewrites while they are read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/access/file_access.h"
#include "support/codecs/dump_fixtures.h"
#include "support/files/scratch_folder.h"
#include "support/files/watchdog.h"

namespace bw {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Watchdog;

class FileLoad : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static void Put(const std::string& path, const Bytes& bytes) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        ASSERT_TRUE(testing::SetModifiedMinuteAgo(path));  // read at once
    }
    // Rewrites the file in place, as an editor saving without a new file does.
    static void Rewrite(const std::string& path, const Bytes& bytes) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
        ::close(fd);
    }
    // Times long past, so that the next write shows however coarse the clock is.
    static void Age(const std::string& path) {
        const timespec past[2] = {{946684800, 0}, {946684800, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    }

    testing::ScratchFolder dir_;
};

// Each would block an open or a read without O_NONBLOCK and the fstat of the open descriptor.
TEST_F(FileLoad, NamesOfWhatIsNotAFileFailAtOnce) {
    ASSERT_EQ(::mkfifo(path("lonely").c_str(), 0600), 0);  // no writer: a blocking open waits
    ASSERT_EQ(::mkfifo(path("held").c_str(), 0600), 0);    // a writer that never writes
    const int writer = ::open(path("held").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const struct {
        const char* name;
        std::string target;
    } links[] = {
        {"fifo.syx", path("lonely")},
        {"held.syx", path("held")},
        {"ptmx.syx", "/dev/ptmx"},  // a terminal: the read would wait for input
        {"zero.syx", "/dev/zero"},  // endless zeros
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        ASSERT_EQ(::symlink(link.target.c_str(), path(link.name).c_str()), 0);
        Watchdog guard(10);
        EXPECT_EQ(LoadSetFile(std::filesystem::path(path(link.name))).error,
                  FileError::NotRegularFile);
        EXPECT_EQ(LoadPatchFile(std::filesystem::path(path(link.name))).error,
                  FileError::NotRegularFile);
    }
    ::close(writer);
}

// Opening a device can act on its own (a tape rewinds, a watchdog arms), so a load must not even
// open one: inotify reports every open of a watched node, and the load must cause none. The
// nodes lie in the test's own folder, so no other program's opens are seen.
TEST_F(FileLoad, WhatIsNotAFileIsNeverOpened) {
    std::vector<std::string> nodes{"pipe"};
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // The same device as /dev/zero and one as /dev/tty; making device nodes needs root.
    if (::mknod(path("zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0)
        nodes.emplace_back("zero");
    if (::mknod(path("tty").c_str(), S_IFCHR | 0600, makedev(5, 0)) == 0) nodes.emplace_back("tty");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto opens = [&] {
        alignas(inotify_event) char events[4096];
        int count = 0;
        for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if ((event->mask & IN_OPEN) != 0) ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    };
    for (const std::string& node : nodes) {
        SCOPED_TRACE(node);
        ASSERT_EQ(::symlink(node.c_str(), path(node + ".syx").c_str()), 0);
        ASSERT_GE(::inotify_add_watch(watch, path(node).c_str(), IN_OPEN), 0);
        {
            Watchdog guard(10);
            for (const std::string& name : {node, node + ".syx"}) {
                const std::filesystem::path file(path(name));
                EXPECT_EQ(LoadSetFile(file).error, FileError::NotRegularFile);
                EXPECT_EQ(LoadPatchFile(file).error, FileError::NotRegularFile);
                EXPECT_EQ(FileSource(file).openError(), FileError::NotRegularFile);
            }
        }
        EXPECT_EQ(opens(), 0);
        // The watch does see an open: the test can tell.
        const int fd = ::open(path(node).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            EXPECT_GT(opens(), 0);
        }
    }
    ::close(watch);
}

TEST_F(FileLoad, FileRewrittenOnceWhileReadLoadsTheNewContent) {
    const std::string file = path("set.syx");
    const SetStream before = fixtures::SampleSet(1);
    const SetStream after = fixtures::SampleSet(40);
    // Same size as the old file, and one byte longer: only the times, or the size too, show it.
    for (const std::size_t extra : {0u, 1u}) {
        SCOPED_TRACE("longer by " + std::to_string(extra));
        Put(file, fixtures::SysExDump(before, fixtures::SetFileLayout()));
        Age(file);
        Bytes rewritten = fixtures::SysExDump(after, fixtures::SetFileLayout());
        rewritten.insert(rewritten.end(), extra, 0x00);
        int passes = 0;
        const SetFileRead read = LoadSetFile(std::filesystem::path(file), [&](int k) {
            if (k == 0) ++passes;
            if (k == 20 && passes == 1) Rewrite(file, rewritten);
        });
        ASSERT_EQ(read.error, FileError::None) << DescribeFileError(read.error);
        EXPECT_EQ(fixtures::Mismatch(read.stream, after), "");
        EXPECT_EQ(passes, 2);
    }
}

TEST_F(FileLoad, FileRewrittenOnEveryReadFails) {
    const std::string file = path("set.syx");
    const auto layout = fixtures::SetFileLayout();
    Put(file, fixtures::SysExDump(fixtures::SampleSet(1), layout));
    int passes = 0;
    // Every rewrite makes the file longer, so each shows even within one tick of a coarse clock.
    const SetFileRead read = LoadSetFile(std::filesystem::path(file), [&](int k) {
        if (k != 20) return;
        ++passes;
        auto grown = layout;
        grown.extraMessages = static_cast<std::size_t>(passes);
        Rewrite(file, fixtures::SysExDump(fixtures::SampleSet(10 * passes), grown));
    });
    EXPECT_EQ(read.error, FileError::ChangedWhileRead) << DescribeFileError(read.error);
    EXPECT_EQ(fixtures::Mismatch(read.stream, SetStream{}), "");
    EXPECT_EQ(passes, 2);
}

// Data-less messages make a walk that fills nothing however far it reads: it must stop at the
// limit, not at the end of the file.
TEST_F(FileLoad, DatalessMessagesStopAtTheReadLimit) {
    const std::string file = path("endless.syx");
    Put(file, fixtures::DatalessMessages(2 * kReadLimit / 10));  // 2 MiB
    EXPECT_EQ(LoadSetFile(std::filesystem::path(file)).error, FileError::OverReadLimit);
    EXPECT_EQ(LoadPatchFile(std::filesystem::path(file)).error, FileError::OverReadLimit);
}

}  // namespace
}  // namespace bw
