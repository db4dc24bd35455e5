#include <cstdio>
#include <string>
#include <vector>

#include "tool/dump_tool.h"

// The arguments stay bytes: paths of old archives need not be UTF-8.
int main(int argc, char** argv) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return bw::RunDumpTool(args, stdout, stderr);
}
