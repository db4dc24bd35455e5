#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw::fixtures {

struct NamedDump {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// Set files as found in collections, loadable and not: own files, other devices, addresses and
// checksums, raw files, other message sizes, F7h in odd places, truncations. What the window makes
// of each is the readers' business; the bytes alone are given.
std::vector<NamedDump> SetDumpVariants();
// The same for single-patch files.
std::vector<NamedDump> PatchDumpVariants();

}  // namespace bw::fixtures
