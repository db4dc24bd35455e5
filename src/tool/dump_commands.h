#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tool/dump_input.h"
#include "tool/input_list.h"
#include "tool/tool_output.h"

namespace bw {

// The subcommands, on their parsed arguments. Each handles every file it is given, reports a
// failing one on the error stream (check: on its own line) and goes on; the result is the exit
// status, 0 when every file was handled and 1 otherwise (check: also when one is unsound).
int NamesCommand(InputList& files, bool printout, ToolOutput& output);
int CheckCommand(InputList& files, bool verbose, ToolOutput& output);
// `patchesOnly`: a Bulk Dump's reverb area is left out, as the window's Save Patch Set leaves it.
// `device`: the device ID written; nullopt keeps the input's (KeptDeviceId).
int ConvertCommand(const InputName& in, const std::string& out, bool patch, bool patchesOnly,
                   std::optional<std::uint8_t> device, ToolOutput& output);
// `index` is the place 0..63, as ParsePatchPlace gives it.
int ExtractCommand(const InputName& set, int index, const std::string& out,
                   std::optional<std::uint8_t> device, ToolOutput& output);
int DupsCommand(InputList& files, bool exact, ToolOutput& output);

}  // namespace bw
