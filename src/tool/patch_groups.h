#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/patch.h"

namespace bw {

// Which patches dups takes for alike.
struct GroupRule {
    bool wholePatch = false;  // all 448 bytes equal; else equal outside the 18 name codes
    // 1..16: also link patches whose bytes outside the name codes differ in at most this many;
    // 0 for none. Never with wholePatch.
    int nearBytes = 0;
};

inline constexpr int kMaxNearBytes = 16;

using NameCodes = std::array<std::uint8_t, kNameCodes>;

// One group: members[begin, begin + size) of PatchGroups, in the order the patches were met.
struct PatchGroup {
    std::size_t begin = 0;
    std::size_t size = 0;
    // 0 when all its patches are alike by the rule's equality ("same"); else the most bytes
    // outside the name codes in which one of them differs from the first ("near, at most K").
    int maxBytes = 0;
};

struct PatchGroups {
    std::vector<std::uint32_t> members;  // ordinals, group after group
    std::vector<NameCodes> names;        // the name codes of each member, beside `members`
    std::vector<PatchGroup> groups;      // largest first; among equals, the one met first
};

enum class GroupError {
    None,
    Missing,  // a wanted patch was not given again
    Changed,  // a patch given again differs from the one first given
};

// Groups a stream of patches in two passes without keeping their bytes. add() takes every patch
// in the order met and numbers it (its ordinal, from 0), keeping 12 bytes of it (and with a near
// rule 4 bytes for each of nearBytes + 1 parts of it). wanted() then lists the few patches whose
// bytes it needs once more: those that may be in a group, for their names, and with a near rule
// those that share a part with another sound, to count their differing bytes; the caller reads
// them again in that (rising) order and gives each to provide(). finish() gives the groups.
// A patch is never alike to itself; the caller gives a file read twice only once (FileIdentities).
class PatchGrouper {
  public:
    explicit PatchGrouper(GroupRule rule);

    // Room for `patches` patches in all, so that the table never grows past it.
    void reserve(std::size_t patches);
    // Takes the next patch met and returns its ordinal. With `keep` (data that cannot be read
    // again, as standard input's) its bytes are kept here and never wanted.
    std::uint32_t add(std::span<const std::uint8_t, kPatchBytes> data, bool keep = false);
    std::size_t count() const { return count_; }

    // After the last add(): the ordinals whose bytes provide() must give, rising, each once.
    const std::vector<std::uint32_t>& wanted();
    // The bytes of a wanted patch, read again; any other ordinal is ignored.
    void provide(std::uint32_t ordinal, std::span<const std::uint8_t, kPatchBytes> data);
    // The groups of two or more. Fails with Missing when a wanted patch was not given, with
    // Changed when one given differs from its first reading (`out` is then empty).
    GroupError finish(PatchGroups& out);

  private:
    struct Sound {  // 4-byte aligned, so that a table of them takes 12 bytes a patch
        std::uint32_t hashLow;
        std::uint32_t hashHigh;
        std::uint32_t ordinal;
        std::uint64_t hash() const { return (std::uint64_t{hashHigh} << 32) | hashLow; }
    };
    struct Wanted {
        std::uint32_t ordinal;
        std::uint64_t hash;
        std::int32_t sound = -1;  // its bytes outside the name codes in sounds_, for a near rule
        bool given = false;
        bool changed = false;
        NameCodes name{};
    };

    std::uint64_t hashOf(std::span<const std::uint8_t, kPatchBytes> data) const;
    void addParts(std::span<const std::uint8_t> sound);
    void markFirstOfSounds();
    void findCandidates(std::vector<bool>& candidate);
    Wanted* wantedEntry(std::uint32_t ordinal);
    std::span<const std::uint8_t> soundOf(std::uint32_t ordinal) const;
    void linkNear();
    void collectNear(PatchGroups& out);
    void collectExact(PatchGroups& out);

    GroupRule rule_;
    std::uint32_t count_ = 0;
    std::vector<Sound> sounds_;
    // A near rule: each patch's nearBytes + 1 part hashes until wanted(), then the runs of first
    // patches that share a part, run after run (sharedEnds_ where each ends).
    std::vector<std::uint32_t> partHashes_;
    std::vector<std::uint32_t> shared_;
    std::vector<std::size_t> sharedEnds_;
    std::unordered_map<std::uint32_t, PatchData> kept_;
    bool sorted_ = false;
    std::vector<Wanted> wanted_;
    std::vector<std::uint32_t> wantedOrdinals_;
    std::vector<std::uint8_t> soundBytes_;  // the wanted sounds a near rule compares
    std::vector<std::uint32_t> class_;      // a near rule: each patch's first of its sound
    std::vector<std::uint32_t> parent_;     // a near rule: union-find over first patches
};

// The files a run has read, by device and inode, so that one given twice is read once.
class FileIdentities {
  public:
    // True the first time a file is met, false after.
    bool firstTime(dev_t device, ino_t inode) { return seen_.insert({device, inode}).second; }

  private:
    struct Hash {
        std::size_t operator()(const std::pair<dev_t, ino_t>& id) const {
            return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.second) * 31U +
                                              static_cast<std::uint64_t>(id.first));
        }
    };
    std::unordered_set<std::pair<dev_t, ino_t>, Hash> seen_;
};

// Where each ordinal lies: the file (an index into the files read) and the patch in it.
class PatchOrdinals {
  public:
    // The next file read holds `patches` patches from the next ordinal on.
    void addFile(std::uint32_t patches);
    // The file and the patch (0.. in that file) of `ordinal`.
    std::pair<std::uint32_t, std::uint32_t> locate(std::uint32_t ordinal) const;

  private:
    std::vector<std::uint32_t> first_;  // first ordinal of each file
    std::uint32_t next_ = 0;
};

}  // namespace bw
