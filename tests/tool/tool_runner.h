#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/patch.h"
#include "core/patch_names.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"
#include "support/codecs/dump_fixtures.h"

namespace bw::tool_test {

struct ToolRun {
    int status = -1;  // the exit status; 124 when the guard stopped a run that hung
    std::string out;
    std::string err;
};

// Where a run's standard input comes from and its standard output goes.
struct Streams {
    std::optional<std::vector<std::uint8_t>> input;  // fed through a pipe; else /dev/null
    std::string inputFile;                           // else opened from this file
    bool outputPipe = false;                         // standard output a pipe, not a file
    std::string outputFile;                          // else opened as this file (/dev/full)
    std::vector<std::string> prefix;                 // a command the tool runs under (setpriv)
};

// A temporary folder for each test, and the built tool run in it.
class DumpToolTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs bankwright-dump with `args` (bytes), under a time guard so that a run that blocks
    // fails the test instead of hanging it.
    ToolRun run(const std::vector<std::string>& args) const { return run(args, Streams{}); }
    ToolRun run(const std::vector<std::string>& args, const Streams& streams) const;

    // Writes `bytes` to `name` in the folder; returns its path.
    std::string put(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    static std::vector<std::uint8_t> get(const std::string& path);
    static bool exists(const std::string& path);
    // The names in the folder, sorted.
    std::vector<std::string> entries() const;

    std::string dir_;
};

// The window's verdicts on a file's bytes, from the readers themselves.
SetFileRead WindowSet(const std::vector<std::uint8_t>& bytes);
PatchFileRead WindowPatch(const std::vector<std::uint8_t>& bytes);
// What Save Patch Set / Save Patch write.
std::vector<std::uint8_t> SetFileOf(const SetStream& stream);
std::vector<std::uint8_t> PatchFileOf(const PatchData& data);
using fixtures::PatchOf;
// The `names` lines of a set loaded from `file`.
std::string SetNameLines(const std::string& file, const SetStream& stream);
std::vector<std::string> Lines(const std::string& text);

struct NamedDump {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
// The readers' own variants of set files and of single-patch files, as the reader tests build
// them: what the window makes of each, the readers above say.
std::vector<NamedDump> SetAndPatchVariants();

}  // namespace bw::tool_test
