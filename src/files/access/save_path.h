#pragma once

#include <sys/stat.h>

#include <string>

#include "files/access/save_support.h"
#include "files/codecs/file_error.h"

namespace bw {

// Where the new content goes: the folder, the name in it, and the file it replaces, if any.
struct Place {
    Fd dir;            // O_PATH descriptor of the folder
    std::string name;  // one component, never "." or ".."
    Fd file;           // O_PATH descriptor of the old file; not open when there is none
    struct stat old {};
};

// Owns finding where a save of `path` (a path of bytes) writes: walks it one component at a time
// from descriptors it holds, follows each link on the way (at most 40) once the sticky-folder
// rules allow it, and fills `place` with the folder, the last name and the old file, if any.
// Returns None with `place` filled. Fails with CannotCreate (an empty path, no such folder, a
// folder named, a link loop, a link that cannot be read), TargetNotRegular or UnsafeLink, and
// `systemError` set to the errno that decided it (EISDIR for a folder, ELOOP for too many links,
// ENOTDIR for a file on the way), 0 when no system call did.
FileError ResolveSavePath(const std::string& path, Place& place, int& systemError);

// Takes the file `st` describes at `name` in folder `dir` as the old file of `place`, as the end
// of ResolveSavePath does, for a save that finds another file at the name than the one it took.
// Returns None with `place` filled; fails as ResolveSavePath does at its last component, with
// the errno that decided it in t_systemError (0 when no system call did).
FileError TakeOldFileAgain(Fd& dir, std::string& name, const struct stat& st, Place& place);

}  // namespace bw
