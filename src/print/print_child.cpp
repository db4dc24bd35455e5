#include "print/print_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace bw {

namespace {

// How often a child's exit is looked for where no pidfd tells of it.
constexpr std::chrono::milliseconds kExitPoll{10};

// posix_spawn's actions and attributes, destroyed however the start ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    bool haveActions = false;
    bool haveAttributes = false;
    bool ready = false;

    explicit SpawnSetup(int childEnd) {
        haveActions = ::posix_spawn_file_actions_init(&actions) == 0;
        haveAttributes = ::posix_spawnattr_init(&attributes) == 0;
        if (!haveActions || !haveAttributes) return;
        sigset_t none;
        sigset_t defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        // Signals the window ignores or handles start at their defaults in the child.
        for (const int signal :
             {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
            sigaddset(&defaults, signal);
        }
        // The child's end becomes its standard input and output, and its standard error goes
        // nowhere: it keeps no descriptor of the window's, close-on-exec or not.
        ready = ::posix_spawn_file_actions_adddup2(&actions, childEnd, STDIN_FILENO) == 0 &&
                ::posix_spawn_file_actions_adddup2(&actions, childEnd, STDOUT_FILENO) == 0 &&
                ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY,
                                                   0) == 0 &&
                ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0 &&
                ::posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                ::posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
                ::posix_spawnattr_setflags(&attributes,
                                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnSetup() {
        if (haveAttributes) ::posix_spawnattr_destroy(&attributes);
        if (haveActions) ::posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

PrintChild::PrintChild(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int ends[2];
    // Close-on-exec both: the child gets its end only as the copies on 0 and 1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    {
        const SpawnSetup setup(ends[1]);
        pid_t pid = -1;
        if (setup.ready && ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                         argv.data(), environ) == 0) {
            pid_ = pid;
        }
    }
    ::close(ends[1]);
    if (pid_ <= 0) {
        ::close(ends[0]);
        return;
    }
    socket_ = ends[0];
    // Called directly: glibc 2.36 declares pidfd_open without C linkage for C++.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0U));
    channel_.emplace(socket_, socket_);
}

PrintChild::~PrintChild() {
    if (pid_ > 0) end(Clock::now());
    if (pidfd_ >= 0) ::close(pidfd_);
    if (socket_ >= 0) ::close(socket_);
}

bool PrintChild::send(const print_protocol::Message& message, Clock::time_point deadline) {
    return channel_ && !reaped_ && channel_->send(message, deadline);
}

std::optional<print_protocol::Message> PrintChild::receive(Clock::time_point deadline) {
    if (!channel_) return std::nullopt;
    return channel_->receive(deadline);
}

bool PrintChild::reap(bool wait) {
    if (pid_ <= 0) return true;
    for (;;) {
        const pid_t done = ::waitpid(pid_, nullptr, wait ? 0 : WNOHANG);
        if (done < 0 && errno == EINTR) continue;
        // Reaped now, or by someone else (ECHILD): either way it is gone.
        if (done == pid_ || done < 0) {
            pid_ = -1;
            reaped_ = true;
            return true;
        }
        return false;
    }
}

void PrintChild::kill() const {
    // Through the pidfd where there is one: it names this child even where a process that
    // ignores SIGCHLD has its children reaped by the kernel.
    if (pidfd_ >= 0 && ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0U) == 0) return;
    ::kill(pid_, SIGKILL);
}

void PrintChild::end(Clock::time_point deadline) {
    while (pid_ > 0 && !reap(false)) {
        const auto now = Clock::now();
        if (now >= deadline) {
            kill();
            reap(true);
            break;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (pidfd_ >= 0) {
            pollfd poll{pidfd_, POLLIN, 0};
            ::poll(&poll, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        } else {
            ::poll(nullptr, 0, static_cast<int>(std::min(left, kExitPoll).count()));
        }
    }
}

}  // namespace bw
