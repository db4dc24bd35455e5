#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace bw::testing {

// Whether the root folder of this process is a mount point of its mount namespace; true when
// /proc/self/mountinfo cannot be read, since then nothing can be told.
inline bool RootIsMountPoint() {
    std::ifstream table("/proc/self/mountinfo");
    if (!table) return true;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        if (fields >> id >> parent >> device >> root >> mountPoint && mountPoint == "/")
            return true;
    }
    return false;
}

// Makes every mount of this process's mount namespace private, so that nothing it mounts from
// then on reaches another namespace. Returns an empty string, or why not: the system's reason,
// and where the kernel refuses because the root folder is no mount point (a chroot whose root
// is a plain folder), that.
inline std::string MakeMountsPrivate() {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) return {};
    const int error = errno;
    std::string reason = std::string("making the mounts private: ") + std::strerror(error);
    if (error == EINVAL && !RootIsMountPoint()) {
        reason +=
            " (the root folder is no mount point, as in a chroot made on a plain folder;"
            " a container, or the chroot's root bind-mounted onto itself, has one)";
    }
    return reason;
}

}  // namespace bw::testing
