#include "tool_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/patch_names.h"
#include "files/codecs/byte_source.h"
#include "support/codecs/dump_fixtures.h"
#include "support/codecs/dump_variants.h"
#include "support/files/scratch_folder.h"

extern char** environ;

namespace bw::tool_test {

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void DumpToolTest::SetUp() {
    std::string templ = ::testing::TempDir() + "dumptoolXXXXXX";
    // mkdtemp fills in the X's within this string's own buffer, so the folder's name is known only
    // after the call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
}

void DumpToolTest::TearDown() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_ + ".run", ignored);
    std::filesystem::remove_all(dir_, ignored);
}

// The child keeps the test's current directory, so files in the folder are named by the paths
// put() and path() return. The order matters: the pipes are fed and drained before waitpid, since
// a tool blocked on a full pipe would not exit until the guard killed it.
ToolRun DumpToolTest::run(const std::vector<std::string>& args, const Streams& streams) const {
    // Output goes to files beside the folder, so the folder holds only what the tool writes.
    const std::string runDir = dir_ + ".run";
    ::mkdir(runDir.c_str(), 0700);
    const std::string outPath = runDir + "/out";
    const std::string errPath = runDir + "/err";
    // The guard kills after 30 seconds. The prefix command comes after it and before the tool, so
    // its time counts too.
    std::vector<std::string> argv = {"timeout", "-s", "KILL", "30"};
    argv.insert(argv.end(), streams.prefix.begin(), streams.prefix.end());
    argv.push_back(BANKWRIGHT_DUMP);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // These pointers lead into argv's strings, so argv must not change before the spawn.
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    // The tool's ends of the pipes, and ours.
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the original pipe ends out of the child, while the copies dup2 puts on 0 and
    // 1 stay open. A child that held the write end of its own input would never see that input
    // end.
    if (streams.input) {
        EXPECT_EQ(::pipe2(inPipe, O_CLOEXEC), 0);
    }
    if (streams.outputPipe) {
        EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.input) {
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    } else {
        const std::string& from = streams.inputFile.empty() ? "/dev/null" : streams.inputFile;
        posix_spawn_file_actions_addopen(&actions, 0, from.c_str(), O_RDONLY, 0);
    }
    if (streams.outputPipe) {
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    } else if (!streams.outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, streams.outputFile.c_str(), O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    ToolRun result;
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "timeout", &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With outPipe[1] still open here the read loop would never reach end of file; with inPipe[0]
    // open the writer could block for good after the tool stops reading.
    for (const int fd : {inPipe[0], outPipe[1]}) {
        if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(spawned, 0);
    // The input is written while the output is read, so that neither pipe fills and stops the
    // other; a tool that stops reading early closes its end, which the writer takes as the end.
    std::thread writer;
    // With SIGPIPE ignored, writing to a pipe that nobody reads fails with an error instead of
    // killing the test program.
    if (streams.input) {
        ::signal(SIGPIPE, SIG_IGN);
        // bytes refers to the caller's vector, which is still there because the thread is joined
        // before either return.
        writer = std::thread([fd = inPipe[1], &bytes = *streams.input] {
            bw::testing::WriteAllBytes(fd, bytes);
            ::close(fd);
        });
    }
    if (streams.outputPipe) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            result.out.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(outPipe[0]);
    }
    // This must precede the early return: destroying a thread that is still joinable ends the
    // program.
    if (writer.joinable()) writer.join();
    if (spawned != 0) return result;
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal is given as 128 plus its number. SIGKILL is 9, so 137 stands for it
    // whether timeout exits with that status or dies by the signal itself.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (result.status == 137) result.status = 124;  // the guard's SIGKILL
    if (!streams.outputPipe && streams.outputFile.empty()) result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    return result;
}

std::string DumpToolTest::put(const std::string& name,
                              const std::vector<std::uint8_t>& bytes) const {
    const std::string p = path(name);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr) << p;
    if (!f) return p;
    // An empty vector may hold no buffer at all, which fwrite must not be given.
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
    // Left alone a minute, as far as a load can tell, so that the tool reads it at once.
    EXPECT_TRUE(testing::SetModifiedMinuteAgo(p)) << p;
    return p;
}

// A missing file and an empty one both give an empty vector; exists() tells them apart.
std::vector<std::uint8_t> DumpToolTest::get(const std::string& path) {
    const std::string all = Slurp(path);
    return std::vector<std::uint8_t>(all.begin(), all.end());
}

// lstat does not follow links, so a link whose target is gone still counts.
bool DumpToolTest::exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A subfolder counts as one name and is not entered. The iterator promises no order, hence the
// sort.
std::vector<std::string> DumpToolTest::entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

SetFileRead WindowSet(const std::vector<std::uint8_t>& bytes) {
    MemorySource source(bytes);
    return ReadSetFile(source);
}

PatchFileRead WindowPatch(const std::vector<std::uint8_t>& bytes) {
    MemorySource source(bytes);
    return ReadPatchFile(source);
}

std::vector<std::uint8_t> SetFileOf(const SetStream& stream) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(WriteSetFile(stream, bytes), FileError::None);
    return bytes;
}

std::vector<std::uint8_t> PatchFileOf(const PatchData& data) {
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(WritePatchFile(data, bytes), FileError::None);
    return bytes;
}

std::string SetNameLines(const std::string& file, const SetStream& stream) {
    std::string text;
    for (int p = 0; p < kSetPatches; ++p) {
        // Banks and the places in them count from 1, eight to a bank: p = 20 gives 20 / 8 + 1 = 3
        // and 20 % 8 + 1 = 5, shown as 3-5.
        text += file + "\t" + std::to_string(p / 8 + 1) + "-" + std::to_string(p % 8 + 1) + "\t" +
                ShownName(PatchBytesOf(stream, p)) + "\n";
    }
    return text;
}

// A final newline adds no empty line, but empty lines in between are kept, and so is a last line
// without a newline.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace bw::tool_test

namespace bw::tool_test {

std::vector<NamedDump> SetAndPatchVariants() {
    const SetStream set = fixtures::SampleSet(3);
    const PatchData patch = fixtures::SamplePatch(9);
    // Each otherAddress is built from three base-128 digits, highest first: 0x40, 0x11 and 3 give
    // 64 * 16384 + 17 * 128 + 3 = 1050755.
    const fixtures::DumpSubject subjects[] = {
        {
            .sample = {set.begin(), set.end()},
            .own = SetFileOf(set),
            .layout = fixtures::SetFileLayout(),
            .otherAddress = 0x40 * 16384 + 0x11 * 128 + 3,
            .extraMessages = 5,
            .rawExtraBytes = 4096,
            .f0ExtraBytes = 50,
            .f7hDataByte = 5000,
        },
        {
            .sample = {patch.begin(), patch.end()},
            .own = PatchFileOf(patch),
            .layout = fixtures::PatchFileLayout(),
            .otherAddress = 0x01 * 16384 + 0x23 * 128 + 5,
            .extraMessages = 3,
            .rawExtraBytes = 1000,
            .f0ExtraBytes = 100,
            .f7hDataByte = 100,
        },
    };
    std::vector<NamedDump> all;
    for (const auto& subject : subjects) {
        // Both subjects pass through the same generator; the prefix, chosen by the sample's size,
        // tells their rows apart.
        const std::string kind = subject.sample.size() == kPatchBytes ? "patch " : "set ";
        for (auto& v : fixtures::SharedDumpVariants(subject)) {
            all.push_back({kind + v.name, std::move(v.bytes)});
        }
    }
    // Rows of the set reader alone: other message sizes and truncations.
    const auto own = SetFileOf(set);
    for (const std::size_t n : {128u, 72u, 64u, 255u, 57u}) {
        auto l = fixtures::SetFileLayout();
        l.dataPerMessage = n;
        all.push_back({"set, " + std::to_string(n) + " per message", fixtures::SysExDump(set, l)});
    }
    for (const std::size_t length : {9u, 266u, 1870u, 29789u}) {
        all.push_back(
            {"set truncated to " + std::to_string(length), fixtures::TruncatedTo(own, length)});
    }
    all.push_back({"set raw 448", fixtures::RawDump(std::span(set).first(448))});
    return all;
}

}  // namespace bw::tool_test
