#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tool/dump_input.h"
#include "tool/input_list.h"
#include "tool/patch_groups.h"
#include "tool/tool_output.h"

namespace bw {

// The subcommands, on their parsed arguments. Each handles every file it is given, reports a
// failing one on the error stream (check: on its own line) and goes on; the result is the exit
// status, 0 when every file was handled and 1 otherwise (check: also when one is unsound).
// `allSets`: every set of a file, the patches of the k-th (from 2) at "k:b-s".
int NamesCommand(InputList& files, bool printout, bool allSets, ToolOutput& output);
// `allSets`: every set of a file read, and what follows the last judged.
int CheckCommand(InputList& files, bool verbose, bool allSets, ToolOutput& output);
// `patchesOnly`: a Bulk Dump's reverb area is left out, as the window's Save Patch Set leaves it.
// `device`: the device ID written; nullopt keeps the input's (KeptDeviceId).
int ConvertCommand(const InputName& in, const std::string& out, bool patch, bool patchesOnly,
                   std::optional<std::uint8_t> device, ToolOutput& output);
// `index` is the place 0..63, as ParsePatchPlace gives it, in the `k`-th set of SET (from 1).
int ExtractCommand(const InputName& set, std::size_t k, int index, const std::string& out,
                   std::optional<std::uint8_t> device, ToolOutput& output);
// Every set of IN to its own new file in the folder DIR (with `patches`, every patch), never
// over a file there; `device` as for convert.
int SplitCommand(const InputName& in, const std::string& dir, bool patches,
                 std::optional<std::uint8_t> device, ToolOutput& output);
// Groups by `rule`; the near rule's groups each start with a line of their own. The list is let
// go once its files are known, before their patches are read. `allSets`: every set of a file,
// the patches of the k-th (from 2) at "k:b-s".
int DupsCommand(InputList files, GroupRule rule, bool allSets, ToolOutput& output);

}  // namespace bw
