// split through the tool: every set of a file to its own file, or every patch, named as the user
// reads them, each written as convert writes it, and never over a file already in the folder.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/patch_names.h"
#include "support/codecs/dump_fixtures.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using Split = DumpToolTest;
using Bytes = std::vector<std::uint8_t>;

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// `set` as Save Patch Set writes it, every message with device ID `device`.
Bytes SetFileFrom(const SetStream& set, std::uint8_t device) {
    fixtures::DumpLayout layout = fixtures::SetFileLayout();
    layout.device = device;
    return fixtures::SysExDump(set, layout);
}

Streams Piped(Bytes bytes) {
    Streams streams;
    streams.input = std::move(bytes);
    return streams;
}

TEST_F(Split, EverySetToItsOwnFile) {
    const SetStream a = fixtures::SampleSet(1);
    const SetStream b = fixtures::SampleSet(2);
    const SetStream c = fixtures::SampleSet(3);
    const Bytes reverb = fixtures::SampleReverb(5);
    // From device 05h, a Bulk Dump from 00h, and 03h.
    const std::string in =
        put("bank.a.syx",
            Joined({SetFileFrom(a, 0x05), fixtures::BulkDump(b, reverb), SetFileFrom(c, 0x03)}));
    ASSERT_EQ(::mkdir(path("out").c_str(), 0700), 0);
    const ToolRun r = run({"split", in, path("out")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(get(path("out/bank.a-1.syx")), SetFileFrom(a, 0x05));
    EXPECT_EQ(get(path("out/bank.a-2.syx")), fixtures::BulkDump(b, reverb));
    EXPECT_EQ(get(path("out/bank.a-3.syx")), SetFileFrom(c, 0x03));

    // A chosen device ID for all; standard input's stem; a folder named with its slash.
    ASSERT_EQ(::mkdir(path("chosen").c_str(), 0700), 0);
    const ToolRun chosen = run({"split", "--device-id=0a", "-", path("chosen/")},
                               Piped(Joined({SetFileOf(a), SetFileOf(c)})));
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(get(path("chosen/stdin-1.syx")), SetFileFrom(a, 0x0A));
    EXPECT_EQ(get(path("chosen/stdin-2.syx")), SetFileFrom(c, 0x0A));
    struct stat st {};
    ASSERT_EQ(::stat(path("chosen/stdin-1.syx").c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(Split, EveryPatchToItsOwnFile) {
    SetStream a = fixtures::SampleSet(1);
    // An empty name: the file name has none either.
    std::fill_n(a.begin() + kNameFirstCell, kNameCodes, 0);  // code 0: a space
    const SetStream b = fixtures::SampleSet(9);
    const std::string in = put("two.syx", Joined({SetFileOf(a), SetFileOf(b)}));
    ASSERT_EQ(::mkdir(path("out").c_str(), 0700), 0);
    const ToolRun r = run({"split", "--patches", in, path("out")});
    EXPECT_EQ(r.status, 0) << r.err;

    std::vector<std::string> expected;
    for (int k = 0; k < 2; ++k) {
        const SetStream& set = k == 0 ? a : b;
        for (int p = 0; p < kSetPatches; ++p) {
            const std::string name = ShownName(PatchBytesOf(set, p));
            const std::string file = std::string(k == 0 ? "two " : "two-2 ") +
                                     std::to_string(p / 8 + 1) + "-" + std::to_string(p % 8 + 1) +
                                     (name.empty() ? "" : " " + name) + ".syx";
            expected.push_back(file);
            EXPECT_EQ(get(path("out/" + file)), PatchFileOf(PatchOf(set, p))) << file;
        }
    }
    EXPECT_EQ(expected[0], "two 1-1.syx");
    EXPECT_EQ(expected[64 + 19], "two-2 3-4 Patch 28.syx");
    std::sort(expected.begin(), expected.end());
    DIR* folder = ::opendir(path("out").c_str());
    ASSERT_NE(folder, nullptr);
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            found.push_back(entry->d_name);
        }
    }
    ::closedir(folder);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);  // nothing else, no hidden file left
}

// A file already in the folder stays as it is; the others are written and the run fails.
TEST_F(Split, NeverReplacesAFileMadeBefore) {
    const SetStream a = fixtures::SampleSet(1);
    const SetStream b = fixtures::SampleSet(2);
    const std::string in = put("two.syx", Joined({SetFileOf(a), SetFileOf(b)}));
    ASSERT_EQ(::mkdir(path("out").c_str(), 0700), 0);
    const Bytes mine = {'m', 'i', 'n', 'e'};
    put("out/two-1.syx", mine);
    ASSERT_EQ(::symlink("elsewhere.syx", path("out/two-2.syx").c_str()), 0);
    const ToolRun r = run({"split", in, path("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "bankwright-dump: " + path("out/two-1.syx") +
                         ": cannot create the file: File exists\nbankwright-dump: " +
                         path("out/two-2.syx") + ": cannot create the file: File exists\n");
    EXPECT_EQ(get(path("out/two-1.syx")), mine);
    EXPECT_FALSE(exists(path("out/elsewhere.syx")));  // the link was not followed either

    // With one of the two free, that one is written.
    ASSERT_EQ(::unlink(path("out/two-2.syx").c_str()), 0);
    const ToolRun again = run({"split", in, path("out")});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(get(path("out/two-2.syx")), SetFileOf(b));
    EXPECT_EQ(get(path("out/two-1.syx")), mine);
}

// A file made in the folder while split writes the others is not replaced either: as soon as the
// first file appears, the test makes the last one's name.
TEST_F(Split, NeverReplacesAFileMadeMeanwhile) {
    constexpr int kSets = 80;
    Bytes many;
    for (int k = 0; k < kSets; ++k) {
        const Bytes set = SetFileOf(fixtures::SampleSet(k));
        many.insert(many.end(), set.begin(), set.end());
    }
    const std::string in = put("many.syx", many);
    ASSERT_EQ(::mkdir(path("out").c_str(), 0700), 0);
    const int events = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(::inotify_add_watch(events, path("out").c_str(), IN_CREATE | IN_MOVED_TO), 0);
    const std::string last = path("out/many-" + std::to_string(kSets) + ".syx");
    bool madeFirst = false;
    std::thread maker([&] {
        std::array<char, 4096> buffer{};
        for (;;) {
            // A guard against a run that never writes, not a wait for it.
            pollfd ready{events, POLLIN, 0};
            if (::poll(&ready, 1, 20000) <= 0) return;
            const ssize_t n = ::read(events, buffer.data(), buffer.size());
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if (event->len > 0 && std::string(event->name) == "many-1.syx") {
                    const int fd = ::open(last.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                    if (fd >= 0) {
                        madeFirst = ::write(fd, "mine", 4) == 4;
                        ::close(fd);
                    }
                    return;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    });
    const ToolRun r = run({"split", in, path("out")});
    maker.join();
    ::close(events);
    if (!madeFirst) GTEST_SKIP() << "split wrote the last file before the test could make it";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "bankwright-dump: " + last + ": cannot create the file: File exists\n");
    EXPECT_EQ(get(last), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(get(path("out/many-79.syx")), SetFileOf(fixtures::SampleSet(78)));
}

TEST_F(Split, Failures) {
    const std::string in = put("one.syx", SetFileOf(fixtures::SampleSet(1)));
    const std::string file = put("file", {1});
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"no such folder",
         {"split", in, path("none")},
         1,
         "bankwright-dump: " + path("none") +
             ": cannot open the folder: No such file or directory\n"},
        {"a file for the folder",
         {"split", in, file},
         1,
         "bankwright-dump: " + file + ": cannot open the folder: Not a directory\n"},
        {"no such input",
         {"split", path("none.syx"), dir_},
         1,
         "bankwright-dump: " + path("none.syx") +
             ": cannot open the file for reading: No such file or directory\n"},
        {"a folder missing",
         {"split", in},
         2,
         "bankwright-dump: split: wrong number of arguments\nTry 'bankwright-dump split "
         "--help'.\n"},
        {"a bad device ID",
         {"split", "--device-id=10", in, dir_},
         2,
         "bankwright-dump: split: '10' is not a device ID: two hex digits, 00 to 0F\nTry "
         "'bankwright-dump split --help'.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(exists(path("one-1.syx")));
}

}  // namespace
}  // namespace bw::tool_test
