#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/patch_names.h"
#include "tool/command.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"
#include "tool/patch_place.h"

namespace bw {

namespace {

constexpr int kNameEnd = kNameFirstCell + kNameCodes;

// A patch as dups remembers it: a hash of its data, its place and its name codes, never the data
// itself, in 40 bytes, so that a whole collection fits in little memory.
struct Sighting {
    std::uint64_t hashHigh;
    std::uint64_t hashLow;
    std::uint32_t file;  // index into the files read
    std::int8_t index;   // patch 0..63 of a set, -1 for a single-patch file
    std::array<std::uint8_t, kNameCodes> name;

    bool sameSound(const Sighting& other) const {
        return hashHigh == other.hashHigh && hashLow == other.hashLow;
    }
    // Also the order the patches were met in: files in order, a file's patches by place.
    bool metBefore(const Sighting& other) const {
        return file != other.file ? file < other.file : index < other.index;
    }
};
static_assert(sizeof(Sighting) == 40);

Sighting SightingOf(std::span<const std::uint8_t> data, bool exact, std::uint32_t file, int index) {
    XXH128_hash_t hash;
    if (exact) {
        hash = XXH3_128bits(data.data(), data.size());
    } else {
        // Everything but the 18 name cells.
        std::array<std::uint8_t, kPatchBytes - kNameCodes> sound{};
        std::memcpy(sound.data(), data.data(), kNameFirstCell);
        std::memcpy(sound.data() + kNameFirstCell, data.data() + kNameEnd, kPatchBytes - kNameEnd);
        hash = XXH3_128bits(sound.data(), sound.size());
    }
    Sighting s{hash.high64, hash.low64, file, static_cast<std::int8_t>(index), {}};
    std::memcpy(s.name.data(), data.data() + kNameFirstCell, kNameCodes);
    return s;
}

std::string NameOf(const Sighting& s) {
    std::array<std::uint8_t, kNameEnd> cells{};
    std::copy(s.name.begin(), s.name.end(), cells.begin() + kNameFirstCell);
    return ShownName(cells);
}

// Every patch of `file` (index f), as one sighting each; a file that cannot be read is reported.
void SightFile(const InputName& file, std::uint32_t f, bool exact, std::vector<Sighting>& seen,
               ToolOutput& output) {
    SetStream stream;
    PatchData data;
    bool isSet = false;
    const InputRead read = ReadSetOrPatchInput(file, stream, data, isSet);
    if (!read.ok()) {
        output.fileFailed(file.path, DescribeReadFailure(read.failure));
    } else if (isSet) {
        for (int p = 0; p < kSetPatches; ++p) {
            seen.push_back(SightingOf(PatchBytesOf(stream, p), exact, f, p));
        }
    } else {
        seen.push_back(SightingOf(data, exact, f, -1));
    }
}

// A run of sightings of one sound.
struct Group {
    std::size_t begin;
    std::size_t size;
};

// The groups of two or more, largest first; among equals, the one met first. Sorts `seen` so
// that equal hashes stand side by side, each run in the order the patches were met; in place,
// since a sighting's place makes it unique.
std::vector<Group> GroupsOf(std::vector<Sighting>& seen) {
    std::sort(seen.begin(), seen.end(), [](const Sighting& a, const Sighting& b) {
        if (a.hashHigh != b.hashHigh) return a.hashHigh < b.hashHigh;
        if (a.hashLow != b.hashLow) return a.hashLow < b.hashLow;
        return a.metBefore(b);
    });
    std::vector<Group> groups;
    for (std::size_t i = 0; i < seen.size();) {
        std::size_t j = i + 1;
        while (j < seen.size() && seen[i].sameSound(seen[j])) ++j;
        if (j - i >= 2) groups.push_back({i, j - i});
        i = j;
    }
    std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        if (a.size != b.size) return a.size > b.size;
        return seen[a.begin].metBefore(seen[b.begin]);
    });
    return groups;
}

}  // namespace

int DupsCommand(InputList& list, bool exact, ToolOutput& output) {
    // The names first, so that the patches' table is made once at its size: a set file's 64 are
    // the common case, and what a smaller file leaves unused is never touched.
    std::vector<InputName> files;
    files.reserve(list.givenCount());
    while (std::optional<InputEntry> entry = list.next()) {
        if (!ReportedFailure(*entry, output)) files.push_back(std::move(entry->input));
    }
    std::vector<Sighting> seen;
    seen.reserve(files.size() * kSetPatches);
    for (std::uint32_t f = 0; f < files.size(); ++f) SightFile(files[f], f, exact, seen, output);

    const std::vector<Group> groups = GroupsOf(seen);
    std::vector<std::string> shownFiles(files.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) output.line("");
        for (std::size_t k = 0; k < groups[g].size; ++k) {
            const Sighting& s = seen[groups[g].begin + k];
            if (shownFiles[s.file].empty()) shownFiles[s.file] = EscapedPath(files[s.file].path);
            output.line(shownFiles[s.file] + "\t" + (s.index < 0 ? "-" : PatchPlace(s.index)) +
                        "\t" + NameOf(s));
        }
    }
    return output.exitStatus();
}

namespace {

constexpr OptionSpec kExact{0, "--exact", "", "", "group only patches equal in all 448 bytes"};

constexpr OptionSpec kDupsOptions[] = {
    kExact,
    RecursiveOption("read the *.syx, *.d50, *.p50 and *.mid files below each folder"),
    FilesFromOption("the names of the files to read, each ended by a NUL, from F (- for\n"
                    "standard input) instead of the command line"),
};

int RunDups(CommandLine& line, ToolOutput& output) {
    InputList files(std::move(line.inputs), line.has(kRecursiveName));
    return DupsCommand(files, line.has(kExact), output);
}

}  // namespace

extern const ToolCommand kDupsCommand{
    .name = "dups",
    .synopsis = "dups [-r] [--exact] FILE...",
    .summary = "patches that are the same sound under any name",
    .about =
        "Usage: bankwright-dump dups [OPTION]... FILE...\n"
        "  or:  bankwright-dump dups [OPTION]... --files0-from=F\n"
        "Groups the patches of all files (sets and single patches) by sound: patches equal in "
        "every\n"
        "byte but the 18 name codes. Each group of two or more is printed as lines FILE, TAB,\n"
        "bank-slot (- for a single-patch file), TAB, name; groups apart by an empty line, the "
        "largest\n"
        "first, each in the order the files were given. A FILE of - is standard input.\n",
    .options = kDupsOptions,
    .minOperands = 1,
    .maxOperands = -1,
    .readsManyFiles = true,
    .run = RunDups,
};

}  // namespace bw
