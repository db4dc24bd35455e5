/*
 * Gives tests scratch folders, whole-file access and child processes through plain POSIX calls,
 * without Qt. A ScratchFolder owns its directory from constructor to destructor, and an empty
 * path_ marks one that was not made. Writing a file goes through WriteAllBytes and then
 * BackdateOpen on the same descriptor, while SetModifiedMinuteAgo applies the same times by path.
 */
#include "support/files/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

extern char** environ;

namespace bw::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view pattern) {
    std::string text(pattern);
    if (text.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        text = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/bw-XXXXXX";
    }
    // mkdtemp replaces the X's in place, so text holds the real name afterwards. On failure path_
    // stays empty, which isValid() and the destructor test.
    if (::mkdtemp(text.data()) == nullptr) return;
    std::error_code error;
    path_ = fs::canonical(text, error);
    if (error) path_ = fs::absolute(text);
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing filesystem_error out of a
    // destructor.
    fs::remove_all(path_, ignored);
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    ::close(fd);
    return bytes;
}

bool WriteAllBytes(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would leave `done` unchanged and loop forever, so it ends the loop
        // like an error.
        if (n <= 0) break;
        // If 4 of 10 bytes were taken, the next write starts at offset 4 with 6 left.
        done += static_cast<std::size_t>(n);
    }
    return done == bytes.size();
}

namespace {

std::array<timespec, 2> MinuteAgo() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec -= 60;
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    return {timespec{0, UTIME_OMIT}, now};
}

bool BackdateOpen(int fd) {
    return ::futimens(fd, MinuteAgo().data()) == 0;
}

}  // namespace

bool WriteFileBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Backdating comes last because each write sets the modification time to now.
    const bool whole = WriteAllBytes(fd, bytes) && BackdateOpen(fd);
    // close() stands first so that the descriptor is released even when the write failed.
    return ::close(fd) == 0 && whole;
}

bool SetModifiedMinuteAgo(const fs::path& path) {
    return ::utimensat(AT_FDCWD, path.c_str(), MinuteAgo().data(), 0) == 0;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               std::string* output) {
    if (argv.empty()) return -1;
    int pipe[2] = {-1, -1};
    // O_CLOEXEC closes both pipe ends at exec; the dup2 copies do not inherit the flag and stay
    // open as the program's output.
    if (output != nullptr && ::pipe2(pipe, O_CLOEXEC) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (output != nullptr) {
            ::dup2(pipe[1], STDOUT_FILENO);
            ::dup2(pipe[1], STDERR_FILENO);
        }
        for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent. The parent turns
        // 127 into -1, also when the program itself exits with it.
        _exit(127);
    }
    // The parent closes its write end, or read would never report the end. It drains the pipe
    // before waitpid, since a child blocked on a full pipe would never exit.
    if (output != nullptr) {
        ::close(pipe[1]);
        char block[4096];
        for (ssize_t got; (got = ::read(pipe[0], block, sizeof block)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            output->append(block, static_cast<std::size_t>(got));
        }
        ::close(pipe[0]);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
    return WEXITSTATUS(status);
}

fs::path FindProgram(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        // With "/usr/bin:/bin" the colon is at 8: "/usr/bin" is tried, 9 characters are dropped,
        // and "/bin" is the last entry.
        const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

}  // namespace bw::testing
