#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bw::testing {

// A fresh folder made with mkdtemp, removed with everything in it when this goes, whatever its
// names' encoding. Its path is absolute and canonical.
class ScratchFolder {
  public:
    // `pattern` as mkdtemp takes it, ending in XXXXXX; a relative one lies in the working
    // directory (which ctest sets inside the build tree), the default in $TMPDIR or /tmp.
    explicit ScratchFolder(std::string_view pattern = {});
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // False when the folder could not be made.
    bool isValid() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    // `relative` under the folder.
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

  private:
    std::filesystem::path path_;
};

// The whole content of a file; nothing when it does not exist or cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path);
// Creates or replaces the file with `bytes`, its modification time a minute back so that a load
// takes it as quiet and reads it at once; false when it could not be written whole.
bool WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Sets the modification time of `path` a minute back, as if the file had been left alone that
// long, so that a load reads it at once instead of waiting for a write under way; false on failure.
bool SetModifiedMinuteAgo(const std::filesystem::path& path);
// Writes all of `bytes` to the open `fd`, going on after an interrupted or short write; false
// when the write stopped before the end. Leaves `fd` open.
bool WriteAllBytes(int fd, std::span<const std::uint8_t> bytes);
// The names in a folder, hidden ones included, sorted; empty when it cannot be listed.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// Runs `argv` (argv[0] looked up on PATH) with `environment` ("NAME=value") added to this
// process's, and waits for it. Its exit status; -1 when it could not be started or did not exit
// normally. `output`, when given, gets what it wrote on standard output and standard error.
int RunProgram(const std::vector<std::string>& argv,
               const std::vector<std::string>& environment = {}, std::string* output = nullptr);
// The full path of `name` on PATH; empty when there is none.
std::filesystem::path FindProgram(std::string_view name);

}  // namespace bw::testing
