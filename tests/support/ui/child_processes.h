#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bw::testing {

// The processes whose parent is this one, zombies included, as /proc lists them now.
inline std::vector<pid_t> ChildProcesses() {
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return children;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold anything, so the fields after the
        // last ')' are counted.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || close + 4 > line.size()) continue;
        const long parent = std::strtol(line.c_str() + close + 4, nullptr, 10);
        if (parent == ::getpid()) children.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return children;
}

}  // namespace bw::testing
