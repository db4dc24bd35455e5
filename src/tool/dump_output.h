#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/patch.h"
#include "tool/dump_input.h"
#include "tool/tool_output.h"

namespace bw {

// False, with the failure reported, when OUT is the same file as IN (the same device and inode
// once links are followed; IN "-" by standard input's fstat), which a write would destroy before
// it is read. OUT "-" is the same file when standard output is that regular file (>> IN).
bool OutputIsNotInput(const InputName& in, const std::string& out, ToolOutput& output);

// Writes `bytes` as OUT: "-" to standard output, whole; any other name replaced atomically, as
// the window saves. A failure is reported under OUT, with the system's reason. True when written.
bool WriteOutput(const std::string& out, std::span<const std::uint8_t> bytes, ToolOutput& output);

// `bytes` as an encoder made them from IN's data, with its result `encoded`, written as OUT. Data
// bytes of 80h and above (NotSevenBit) are refused before OUT is touched, reported under IN,
// which holds them. True when OUT was written.
bool WriteEncodedOutput(const InputName& in, const std::string& out, FileError encoded,
                        std::span<const std::uint8_t> bytes, ToolOutput& output);

// `stream` / `data` written to OUT as Save Patch Set / Save Patch write them, as above, every
// message with device ID `device`.
bool WriteSetOutput(const InputName& in, const std::string& out, const SetStream& stream,
                    std::uint8_t device, ToolOutput& output);
bool WritePatchOutput(const InputName& in, const std::string& out, const PatchData& data,
                      std::uint8_t device, ToolOutput& output);

// `stream` written to OUT as convert writes a set: a Bulk Dump whole, its reverb area `area`
// after the patches, when `reverb` is Complete; else as WriteSetOutput, with a note under IN,
// giving `reverbFailure`, when the area was Incomplete. True when OUT was written.
bool WriteSetKeepingReverb(const InputName& in, const std::string& out, const SetStream& stream,
                           ReverbFound reverb, const ReverbArea& area,
                           const ReadFailure& reverbFailure, std::uint8_t device,
                           ToolOutput& output);

}  // namespace bw
