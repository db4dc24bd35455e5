#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "files/codecs/file_error.h"

namespace bw {

// Owns replacing the file `target` names (a path of bytes, any encoding) with exactly `bytes`,
// so that under a crash at any point it holds either its old or its new content. Links on the
// way are followed to the file they name and stay links. A replaced file keeps its extended
// attributes, ACL, group and owner (where the process may set them) and mode; a new file gets
// 0666 less the umask. Each save writes a hidden file of its own beside the target (named from
// HiddenSavePrefix and a random part), held under an open file description lock from before it
// has a name until the end, so two saves at once never touch each other's file: the last rename
// wins. A crash can leave that file behind; the next save of the target removes every such file
// that no save holds.
// Fails with the target as it was: BadName (a NUL byte in the path), CannotCreate (no such
// folder, a directory, a read-only target, a link loop, no new file can be made there),
// TargetNotRegular (a FIFO, device or socket), UnsafeLink (a link in a sticky world-writable
// folder, or the file itself in a sticky folder writable by the world or its group, that
// belongs to neither the user nor the folder's owner), CannotKeepMetadata, or CannotWrite
// (writing, syncing or renaming failed). If only the final sync of the folder fails the target
// already holds the new content, and the result is CannotWrite all the same.
FileError SaveFileAtomically(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes);
// The same, and on failure `systemError` is the errno of the system call that failed (EISDIR for
// a target that is a folder, ELOOP for too many links), or 0 when no system call decided it.
FileError SaveFileAtomically(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes, int& systemError);

// How the hidden files of the saves of a file called `name` (its last path component) begin:
// "." + 16 hex digits of a hash of `name`. Each save's own name follows it with "." + 16 random
// hex digits + ".bwsave", 41 bytes whatever the length of `name`; older versions used the prefix
// + ".bwsave" alone, which the next save removes as well.
std::string HiddenSavePrefix(std::string_view name);

}  // namespace bw
