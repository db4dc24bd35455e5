#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "core/patch_names.h"
#include "tool/command.h"
#include "tool/dump_commands.h"
#include "tool/dump_input.h"
#include "tool/patch_groups.h"
#include "tool/patch_place.h"

namespace bw {

namespace {

// The patches of one file as the grouper takes them: a set's 64 (with -a, those of every set in
// turn) or a single patch.
struct FilePatches {
    InputRead read;
    bool isSet = false;
    SetStream stream{};
    std::vector<SetStream> more;  // -a: the sets after the first
    PatchData data{};

    std::uint32_t count() const {
        if (!read.ok()) return 0;
        return isSet ? static_cast<std::uint32_t>(1 + more.size()) * kSetPatches : 1;
    }
    std::span<const std::uint8_t, kPatchBytes> patch(std::uint32_t p) const {
        if (!isSet) return std::span(data);
        const std::uint32_t set = p / kSetPatches;
        return PatchBytesOf(set == 0 ? stream : more[set - 1], static_cast<int>(p % kSetPatches));
    }
};

FilePatches ReadPatches(const InputName& file, bool allSets) {
    FilePatches patches;
    if (allSets) {
        const SetsRead every = ReadEverySet(file, MidiFileReading::AsRecordedStream);
        if (every.read.ok()) {
            patches.read = every.read;
            patches.isSet = true;
            patches.stream = every.sets.front().stream;
            for (std::size_t k = 1; k < every.sets.size(); ++k) {
                patches.more.push_back(every.sets[k].stream);
            }
            return patches;
        }
    }
    patches.read = ReadSetOrPatchInput(file, patches.stream, patches.data, patches.isSet);
    return patches;
}

// True the first time the regular file `input` names is met; anything else counts as new, its
// read then reporting why it is not read.
bool FirstSighting(const InputName& input, FileIdentities& identities) {
    struct stat st {};
    const int got = input.standardInput ? ::fstat(input.standardInput->fd(), &st)
                    : input.followLinks ? ::stat(input.path.c_str(), &st)
                                        : ::lstat(input.path.c_str(), &st);
    return got != 0 || !S_ISREG(st.st_mode) || identities.firstTime(st.st_dev, st.st_ino);
}

// The files of a run, each once, in the order met: their paths one after another, so that a
// collection's names take little room beside its patches.
class DupsFiles {
  public:
    void add(const InputName& input) {
        if (input.standardInput) {
            standardInput_ = input.standardInput;
            standardIndex_ = ends_.size();
        }
        paths_ += input.path;
        ends_.push_back(paths_.size());
        followLinks_.push_back(input.followLinks);
        sets_.push_back(false);
    }
    std::size_t size() const { return ends_.size(); }
    std::string_view path(std::size_t f) const {
        const std::size_t begin = f == 0 ? 0 : ends_[f - 1];
        return std::string_view(paths_).substr(begin, ends_[f] - begin);
    }
    InputName input(std::size_t f) const {
        if (f == standardIndex_) return InputName::Standard(*standardInput_);
        InputName name{std::string(path(f))};
        name.followLinks = followLinks_[f];
        return name;
    }
    bool isSet(std::size_t f) const { return sets_[f]; }
    void setIsSet(std::size_t f, bool isSet) { sets_[f] = isSet; }

  private:
    std::string paths_;
    std::vector<std::size_t> ends_;
    std::vector<bool> followLinks_;
    std::vector<bool> sets_;
    StandardInput* standardInput_ = nullptr;
    std::size_t standardIndex_ = static_cast<std::size_t>(-1);
};

// Takes every file of `list` once; the list and what told the files apart go with the return.
DupsFiles TakeFiles(InputList list, ToolOutput& output) {
    DupsFiles files;
    FileIdentities identities;
    while (std::optional<InputEntry> entry = list.next()) {
        if (ReportedFailure(*entry, output)) continue;
        if (FirstSighting(entry->input, identities)) files.add(entry->input);
    }
    return files;
}

std::string NameOf(const NameCodes& codes) {
    std::array<std::uint8_t, kNameFirstCell + kNameCodes> cells{};
    std::copy(codes.begin(), codes.end(), cells.begin() + kNameFirstCell);
    return ShownName(cells);
}

// Reads every file and gives the grouper its patches, then the bytes it wants once more, each
// file read again; a file that no longer holds what the first reading found is reported.
void GivePatches(PatchGrouper& grouper, PatchOrdinals& ordinals, DupsFiles& files, bool allSets,
                 ToolOutput& output) {
    grouper.reserve(files.size() * kSetPatches);
    for (std::size_t f = 0; f < files.size(); ++f) {
        const InputName input = files.input(f);
        const FilePatches patches = ReadPatches(input, allSets);
        if (!patches.read.ok()) {
            output.fileFailed(input.path, DescribeReadFailure(patches.read.failure));
        }
        files.setIsSet(f, patches.isSet);
        ordinals.addFile(patches.count());
        // Standard input cannot be read again: its patches are kept.
        const bool keep = input.standardInput != nullptr;
        for (std::uint32_t p = 0; p < patches.count(); ++p) grouper.add(patches.patch(p), keep);
    }
    const std::vector<std::uint32_t>& wanted = grouper.wanted();
    for (std::size_t w = 0; w < wanted.size();) {
        const std::uint32_t f = ordinals.locate(wanted[w]).first;
        const InputName input = files.input(f);
        const FilePatches again = ReadPatches(input, allSets);
        if (!again.read.ok() || again.isSet != files.isSet(f)) {
            output.fileFailed(input.path, again.read.ok()
                                              ? DescribeFileError(FileError::ChangedWhileRead)
                                              : DescribeReadFailure(again.read.failure));
        }
        for (; w < wanted.size() && ordinals.locate(wanted[w]).first == f; ++w) {
            const std::uint32_t p = ordinals.locate(wanted[w]).second;
            if (p < again.count()) grouper.provide(wanted[w], again.patch(p));
        }
    }
}

void PrintGroups(const PatchGroups& groups, const PatchOrdinals& ordinals, const DupsFiles& files,
                 bool near, ToolOutput& output) {
    for (std::size_t g = 0; g < groups.groups.size(); ++g) {
        const PatchGroup& group = groups.groups[g];
        if (g > 0) output.line("");
        if (near) {
            output.line(group.maxBytes == 0 ? std::string("same")
                                            : "near, at most " + std::to_string(group.maxBytes) +
                                                  (group.maxBytes == 1 ? " byte" : " bytes"));
        }
        for (std::size_t k = group.begin; k < group.begin + group.size; ++k) {
            const auto [f, p] = ordinals.locate(groups.members[k]);
            const std::string place =
                files.isSet(f)
                    ? PatchPlaceInSet(p / kSetPatches + 1, static_cast<int>(p % kSetPatches))
                    : "-";
            output.line(output.fileField(files.path(f)) + place + "\t" + NameOf(groups.names[k]));
        }
    }
}

}  // namespace

int DupsCommand(InputList list, GroupRule rule, bool allSets, ToolOutput& output) {
    // The names first, so that the patches' table is made once at its size: a set file's 64 are
    // the common case. A file met again (by another name, or in folders that overlap) is read
    // once, so that no patch is a duplicate of itself.
    DupsFiles files = TakeFiles(std::move(list), output);
    PatchOrdinals ordinals;
    PatchGroups groups;
    {
        PatchGrouper grouper(rule);
        GivePatches(grouper, ordinals, files, allSets, output);
        if (grouper.finish(groups) != GroupError::None) {
            output.error("the files changed while they were read; no groups written");
            output.markFailed();
            return output.exitStatus();
        }
    }
    PrintGroups(groups, ordinals, files, rule.nearBytes > 0, output);
    return output.exitStatus();
}

namespace {

constexpr OptionSpec kExact{0, "--exact", "", "", "group only patches equal in all 448 bytes"};
constexpr OptionSpec kNear{
    0, "--near", "N", "a number of bytes",
    "also group patches whose bytes outside the name codes differ in at most N\n"
    "(1 to 16), and start each group with a line: same, or near, at most K bytes"};

constexpr OptionSpec kDupsOptions[] = {
    kExact,
    kNear,
    AllSetsOption("the patches of every set in a file, those of the k-th (from 2) as k:b-s"),
    NullOption(),
    RecursiveOption("read the *.syx, *.d50, *.p50 and *.mid files below each folder"),
    FilesFromOption("the names of the files to read, each ended by a NUL, from F (- for\n"
                    "standard input) instead of the command line"),
};

int RunDups(CommandLine& line, ToolOutput& output) {
    GroupRule rule{.wholePatch = line.has(kExact)};
    if (const std::optional<std::string> near = line.value(kNear)) {
        const char* end = near->data() + near->size();
        const auto [stop, error] = std::from_chars(near->data(), end, rule.nearBytes);
        if (error != std::errc() || stop != end || rule.nearBytes < 1 ||
            rule.nearBytes > kMaxNearBytes) {
            return output.usageError(
                "dups", "--near takes a number of bytes from 1 to 16, not " + Quoted(*near));
        }
        if (rule.wholePatch) return output.usageError("dups", "--near cannot go with --exact");
    }
    return DupsCommand(InputList(std::move(line.inputs), line.has(kRecursiveName)), rule,
                       line.has(kAllSetsName), output);
}

}  // namespace

extern const ToolCommand kDupsCommand{
    .name = "dups",
    .synopsis = "dups [-arz] [--exact | --near=N] FILE...",
    .summary = "patches that are the same sound under any name",
    .about =
        "Usage: bankwright-dump dups [OPTION]... FILE...\n"
        "  or:  bankwright-dump dups [OPTION]... --files0-from=F\n"
        "Groups the patches of all files (sets and single patches) by sound: patches equal in "
        "every\n"
        "byte but the 18 name codes. Each group of two or more is printed as lines FILE, TAB,\n"
        "bank-slot (- for a single-patch file), TAB, name; groups apart by an empty line, the "
        "largest\n"
        "first, each in the order the files were given. A file given more than once is read "
        "once.\n"
        "A FILE of - is standard input.\n",
    .options = kDupsOptions,
    .minOperands = 1,
    .maxOperands = -1,
    .readsManyFiles = true,
    .run = RunDups,
};

}  // namespace bw
