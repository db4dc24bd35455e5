#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bw {

// The whole program on its arguments (argv without the program name, as bytes): parses them,
// runs one subcommand and returns the exit status, 2 for a usage error. Records go to `out`,
// reasons and usage errors to `err`; help and the version go to `out`. `in` is the descriptor
// a FILE or IN of "-" and --files0-from=- read.
int RunDumpTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, int in = 0);

}  // namespace bw
