#pragma once

#include <grp.h>
#include <pwd.h>

namespace bw::testing {

// The ids a root test hands files to, or becomes, to play an ordinary user.
inline uid_t NobodyUid() {
    const passwd* p = ::getpwnam("nobody");
    return p ? p->pw_uid : 65534;
}
inline gid_t NogroupGid() {
    const group* g = ::getgrnam("nogroup");
    return g ? g->gr_gid : 65534;
}

}  // namespace bw::testing
