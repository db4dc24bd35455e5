#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "files/codecs/file_error.h"

namespace bw {

// Owns making the new file `name` (one path component) in the folder open as `folder` with
// exactly `bytes`, whole or not at all, and never replacing a file of that name, not even one made
// there meanwhile: the bytes are written and synced to a file without a name (or, where the file
// system has none of those, under a hidden name of its own), which is then linked to `name`,
// and that fails when the name exists. The new file gets 0666 less the umask.
// Fails with CannotCreate (EEXIST in `systemError` when the name exists; no file can be made
// there) or CannotWrite (writing, syncing or linking failed), leaving nothing behind; `systemError`
// is the errno of the system call that failed.
FileError SaveNewFile(int folder, const std::string& name, std::span<const std::uint8_t> bytes,
                      int& systemError);

}  // namespace bw
