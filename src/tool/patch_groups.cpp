#include "tool/patch_groups.h"

#include <xxhash.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <numeric>

namespace bw {

namespace {

constexpr std::size_t kNameBegin = kNameFirstCell;
constexpr std::size_t kNameEnd = kNameFirstCell + kNameCodes;
constexpr std::size_t kSoundBytes = kPatchBytes - kNameCodes;  // 430
constexpr std::uint64_t kCheckSeed = 0x5EED;

using SoundData = std::array<std::uint8_t, kSoundBytes>;

SoundData SoundOf(std::span<const std::uint8_t, kPatchBytes> data) {
    SoundData sound{};
    std::memcpy(sound.data(), data.data(), kNameBegin);
    std::memcpy(sound.data() + kNameBegin, data.data() + kNameEnd, kPatchBytes - kNameEnd);
    return sound;
}

// The bytes in which two sounds differ, counted up to `limit` + 1 at most.
int DifferingBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int limit) {
    int count = 0;
    for (std::size_t i = 0; i < a.size() && count <= limit; ++i) count += a[i] != b[i] ? 1 : 0;
    return count;
}

std::uint32_t Root(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

// Sorts keys by their upper 32 bits, stably, so that keys made in rising order of their lower
// 32 bits end up in the order of the whole key: four passes of a byte each.
void SortByHighHalf(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& spare) {
    spare.resize(keys.size());
    for (int shift = 32; shift < 64; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (const std::uint64_t key : keys) ++start[((key >> shift) & 0xFF) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const std::uint64_t key : keys) spare[start[(key >> shift) & 0xFF]++] = key;
        keys.swap(spare);
    }
}

// Calls `run(first, last)` for each run of two or more keys with the same upper half.
template <typename Run>
void ForEachSharedPart(const std::vector<std::uint64_t>& keys, Run run) {
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i + 1;
        while (j < keys.size() && (keys[j] >> 32) == (keys[i] >> 32)) ++j;
        if (j - i >= 2) run(i, j);
        i = j;
    }
}

// Links, within a set of sounds that agree on all cells but `rest`, every two that differ in at
// most `limit` cells. Two such differ only in `rest`, so they agree wholly on one of limit + 1
// parts of it: a large set is split by those parts, recursively, and only small sets are
// compared pair by pair. Cells on which the whole set agrees are dropped from `rest` first.
struct NearLinker {
    struct Member {
        std::uint32_t ordinal;
        const std::uint8_t* sound;
    };
    static constexpr std::size_t kSmallSet = 48;
    // Deeper splits cost more than they save on sets of near copies of one sound, whose members
    // turn up again in most parts of a split.
    static constexpr int kMaxDepth = 2;

    int limit;
    std::vector<std::uint32_t>& parent;

    // Links the two when they are not linked yet and lie within the limit; a union keeps the
    // smaller root.
    void linkIfNear(const Member& x, const Member& y) {
        const std::uint32_t rootX = Root(parent, x.ordinal);
        const std::uint32_t rootY = Root(parent, y.ordinal);
        if (rootX == rootY) return;
        if (DifferingBytes(std::span(x.sound, kSoundBytes), std::span(y.sound, kSoundBytes),
                           limit) <= limit) {
            parent[std::max(rootX, rootY)] = std::min(rootX, rootY);
        }
    }

    void linkPairs(std::span<const Member> members) {
        for (std::size_t a = 0; a < members.size(); ++a) {
            for (std::size_t b = a + 1; b < members.size(); ++b) linkIfNear(members[a], members[b]);
        }
    }

    // Links each member within the limit of the first: sets of near copies of one sound, the
    // common case, are then mostly linked before they are split.
    void linkToFirst(std::span<const Member> members) {
        for (const Member& m : members.subspan(1)) linkIfNear(members.front(), m);
    }

    // The hash of each member's cells rest[begin, end), beside its index.
    static std::vector<std::pair<std::uint64_t, std::uint32_t>> PartKeys(
        std::span<const Member> members, std::span<const std::uint16_t> cells) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keys;
        keys.reserve(members.size());
        std::array<std::uint8_t, kSoundBytes> gathered{};
        for (std::size_t m = 0; m < members.size(); ++m) {
            for (std::size_t k = 0; k < cells.size(); ++k) gathered[k] = members[m].sound[cells[k]];
            keys.emplace_back(XXH3_64bits(gathered.data(), cells.size()),
                              static_cast<std::uint32_t>(m));
        }
        return keys;
    }

    // Drops from `rest` each part on which every member agrees; true when one was dropped.
    bool dropAgreedParts(std::span<const Member> members, std::vector<std::uint16_t>& rest) const {
        const auto parts = static_cast<std::size_t>(limit) + 1;
        std::vector<std::uint16_t> kept;
        for (std::size_t p = 0; p < parts; ++p) {
            const std::span<const std::uint16_t> cells = std::span(rest).subspan(
                p * rest.size() / parts, (p + 1) * rest.size() / parts - p * rest.size() / parts);
            const bool agreed = std::all_of(cells.begin(), cells.end(), [&](std::uint16_t c) {
                return std::all_of(members.begin(), members.end(), [&](const Member& m) {
                    return m.sound[c] == members[0].sound[c];
                });
            });
            if (!agreed) kept.insert(kept.end(), cells.begin(), cells.end());
        }
        const bool dropped = kept.size() < rest.size();
        rest.swap(kept);
        return dropped;
    }

    // True when the members are linked already, so that no split of them can add a link.
    bool oneGroup(std::span<const Member> members) const {
        const std::uint32_t root = Root(parent, members.front().ordinal);
        return std::all_of(members.begin(), members.end(),
                           [&](const Member& m) { return Root(parent, m.ordinal) == root; });
    }

    void link(std::span<const Member> members, std::vector<std::uint16_t> rest, int depth) {
        if (oneGroup(members)) return;
        while (members.size() > kSmallSet && depth < kMaxDepth &&
               rest.size() > static_cast<std::size_t>(limit)) {
            if (dropAgreedParts(members, rest)) continue;
            linkToFirst(members);
            if (oneGroup(members)) return;
            splitByParts(members, rest, depth);
            return;
        }
        if (rest.size() <= static_cast<std::size_t>(limit)) {
            linkToFirst(members);  // they differ in at most the cells left
        } else {
            linkPairs(members);
        }
    }

    void splitByParts(std::span<const Member> members, const std::vector<std::uint16_t>& rest,
                      int depth) {
        const auto parts = static_cast<std::size_t>(limit) + 1;
        std::vector<Member> run;
        for (std::size_t p = 0; p < parts; ++p) {
            const std::size_t begin = p * rest.size() / parts;
            const std::size_t end = (p + 1) * rest.size() / parts;
            auto keys = PartKeys(members, std::span(rest).subspan(begin, end - begin));
            std::sort(keys.begin(), keys.end());
            std::vector<std::uint16_t> others(rest.begin(),
                                              rest.begin() + static_cast<std::ptrdiff_t>(begin));
            others.insert(others.end(), rest.begin() + static_cast<std::ptrdiff_t>(end),
                          rest.end());
            for (std::size_t i = 0; i < keys.size();) {
                std::size_t j = i + 1;
                while (j < keys.size() && keys[j].first == keys[i].first) ++j;
                if (j - i >= 2) {
                    run.clear();
                    for (std::size_t k = i; k < j; ++k) run.push_back(members[keys[k].second]);
                    link(run, others, depth + 1);
                }
                i = j;
            }
        }
    }
};

// Appends the groups of one hash's run of patches (in the order met), parted by their second
// hash, taken when read again: patches whose first hash met by chance are no group.
template <typename Entry>
void AppendByCheck(std::vector<const Entry*>& run, PatchGroups& out) {
    std::stable_sort(run.begin(), run.end(),
                     [](const Entry* a, const Entry* b) { return a->check < b->check; });
    for (std::size_t a = 0; a < run.size();) {
        std::size_t b = a + 1;
        while (b < run.size() && run[b]->check == run[a]->check) ++b;
        if (b - a >= 2) {
            out.groups.push_back({out.members.size(), b - a, 0});
            for (std::size_t k = a; k < b; ++k) {
                out.members.push_back(run[k]->ordinal);
                out.names.push_back(run[k]->name);
            }
        }
        a = b;
    }
}

// The entry of `ordinal` among entries in rising order of their ordinals; nullptr when none.
template <typename Entries>
auto FindByOrdinal(Entries& entries, std::uint32_t ordinal) -> decltype(&entries.front()) {
    const auto at = std::lower_bound(
        entries.begin(), entries.end(), ordinal,
        [](const auto& entry, std::uint32_t value) { return entry.ordinal < value; });
    return at != entries.end() && at->ordinal == ordinal ? &*at : nullptr;
}

}  // namespace

PatchGrouper::PatchGrouper(GroupRule rule) : rule_(rule) {
    assert(rule.nearBytes >= 0 && rule.nearBytes <= kMaxNearBytes);
    assert(!(rule.wholePatch && rule.nearBytes > 0));
}

void PatchGrouper::reserve(std::size_t patches) {
    sounds_.reserve(patches);
    if (rule_.nearBytes > 0) {
        partHashes_.reserve(patches * static_cast<std::size_t>(rule_.nearBytes) + 1);
    }
}

std::uint64_t PatchGrouper::hashOf(std::span<const std::uint8_t, kPatchBytes> data,
                                   std::uint64_t seed) const {
    if (rule_.wholePatch) return XXH3_64bits_withSeed(data.data(), data.size(), seed);
    const SoundData sound = SoundOf(data);
    return XXH3_64bits_withSeed(sound.data(), sound.size(), seed);
}

void PatchGrouper::addParts(std::span<const std::uint8_t> sound) {
    const auto parts = static_cast<std::size_t>(rule_.nearBytes) + 1;
    for (std::size_t p = 0; p < parts; ++p) {
        const std::size_t begin = p * kSoundBytes / parts;
        const std::size_t end = (p + 1) * kSoundBytes / parts;
        partHashes_.push_back(
            static_cast<std::uint32_t>(XXH3_64bits_withSeed(sound.data() + begin, end - begin, p)));
    }
}

std::uint32_t PatchGrouper::add(std::span<const std::uint8_t, kPatchBytes> data, bool keep) {
    assert(!sorted_);
    const std::uint32_t ordinal = count_++;
    std::uint64_t hash = 0;
    if (rule_.nearBytes > 0) {
        const SoundData sound = SoundOf(data);
        hash = XXH3_64bits(sound.data(), sound.size());
        addParts(sound);
    } else {
        hash = hashOf(data);
    }
    sounds_.push_back(
        {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(hash >> 32), ordinal});
    if (keep) std::copy(data.begin(), data.end(), kept_[ordinal].begin());
    return ordinal;
}

// Marks each first patch of its sound that shares a part with another sound's first patch, and
// keeps the runs of first patches that share a part. One part at a time, so that only one part's
// keys are sorted at once; the part hashes are then let go.
void PatchGrouper::findCandidates(std::vector<bool>& candidate) {
    const auto parts = static_cast<std::size_t>(rule_.nearBytes) + 1;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> spare;
    for (std::size_t p = 0; p < parts; ++p) {
        keys.clear();
        for (std::uint32_t ordinal = 0; ordinal < count_; ++ordinal) {
            if (class_[ordinal] != ordinal) continue;
            const std::uint32_t hash = partHashes_[std::size_t{ordinal} * parts + p];
            keys.push_back((std::uint64_t{hash} << 32) | ordinal);
        }
        SortByHighHalf(keys, spare);
        ForEachSharedPart(keys, [&](std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) {
                const auto ordinal = static_cast<std::uint32_t>(keys[k]);
                candidate[ordinal] = true;
                shared_.push_back(ordinal);
            }
            sharedEnds_.push_back(shared_.size());
            sharedParts_.push_back(static_cast<std::uint8_t>(p));
        });
    }
    std::vector<std::uint32_t>().swap(partHashes_);
}

// With sounds_ sorted: each patch's first patch of its sound, in class_.
void PatchGrouper::markFirstOfSounds() {
    class_.resize(count_);
    for (std::size_t i = 0; i < sounds_.size();) {
        std::size_t j = i;
        while (j < sounds_.size() && sounds_[j].hash() == sounds_[i].hash()) {
            class_[sounds_[j].ordinal] = sounds_[i].ordinal;
            ++j;
        }
        i = j;
    }
}

const std::vector<std::uint32_t>& PatchGrouper::wanted() {
    if (sorted_) return wantedOrdinals_;
    sorted_ = true;
    std::sort(sounds_.begin(), sounds_.end(), [](const Sound& a, const Sound& b) {
        if (a.hash() != b.hash()) return a.hash() < b.hash();
        return a.ordinal < b.ordinal;
    });
    const bool near = rule_.nearBytes > 0;
    std::vector<bool> candidate;
    if (near) {
        markFirstOfSounds();
        candidate.assign(count_, false);
        findCandidates(candidate);
    }
    std::size_t soundsKept = 0;
    for (std::size_t i = 0; i < sounds_.size();) {
        std::size_t j = i + 1;
        while (j < sounds_.size() && sounds_[j].hash() == sounds_[i].hash()) ++j;
        const bool linked = near && candidate[sounds_[i].ordinal];
        if (j - i >= 2 || linked) {
            for (std::size_t k = i; k < j; ++k) {
                Wanted entry{sounds_[k].ordinal, sounds_[k].hash()};
                if (linked && k == i) entry.sound = static_cast<std::int32_t>(soundsKept++);
                wanted_.push_back(entry);
            }
        }
        i = j;
    }
    std::sort(wanted_.begin(), wanted_.end(),
              [](const Wanted& a, const Wanted& b) { return a.ordinal < b.ordinal; });
    soundBytes_.resize(soundsKept * kSoundBytes);
    wantedOrdinals_.reserve(wanted_.size());
    for (const Wanted& entry : wanted_) {
        if (kept_.contains(entry.ordinal)) continue;
        wantedOrdinals_.push_back(entry.ordinal);
    }
    for (const auto& [ordinal, data] : kept_) provide(ordinal, data);
    return wantedOrdinals_;
}

PatchGrouper::Wanted* PatchGrouper::wantedEntry(std::uint32_t ordinal) {
    return FindByOrdinal(wanted_, ordinal);
}

void PatchGrouper::provide(std::uint32_t ordinal, std::span<const std::uint8_t, kPatchBytes> data) {
    Wanted* entry = wantedEntry(ordinal);
    if (entry == nullptr) return;
    entry->given = true;
    entry->changed = hashOf(data) != entry->hash;
    entry->check = hashOf(data, kCheckSeed);
    std::copy(data.begin() + kNameBegin, data.begin() + kNameEnd, entry->name.begin());
    if (entry->sound >= 0) {
        const SoundData sound = SoundOf(data);
        std::copy(sound.begin(), sound.end(),
                  soundBytes_.begin() + static_cast<std::ptrdiff_t>(
                                            static_cast<std::size_t>(entry->sound) * kSoundBytes));
    }
}

std::span<const std::uint8_t> PatchGrouper::soundOf(std::uint32_t ordinal) const {
    const Wanted* at = FindByOrdinal(wanted_, ordinal);
    assert(at != nullptr && at->sound >= 0);
    return std::span<const std::uint8_t>(soundBytes_)
        .subspan(static_cast<std::size_t>(at->sound) * kSoundBytes, kSoundBytes);
}

// Links every two first patches of their sounds that share a part and lie within nearBytes.
void PatchGrouper::linkNear() {
    parent_.resize(count_);
    std::iota(parent_.begin(), parent_.end(), 0U);
    const auto parts = static_cast<std::size_t>(rule_.nearBytes) + 1;
    NearLinker linker{rule_.nearBytes, parent_};
    std::vector<NearLinker::Member> members;
    std::size_t first = 0;
    for (std::size_t r = 0; r < sharedEnds_.size(); ++r) {
        const std::size_t last = sharedEnds_[r];
        members.clear();
        for (std::size_t k = first; k < last; ++k) {
            members.push_back({shared_[k], soundOf(shared_[k]).data()});
        }
        // The rest: every cell of the sound but those of the part the run shares.
        const std::size_t begin = sharedParts_[r] * kSoundBytes / parts;
        const std::size_t end = (sharedParts_[r] + 1) * kSoundBytes / parts;
        std::vector<std::uint16_t> rest;
        for (std::size_t c = 0; c < kSoundBytes; ++c) {
            if (c < begin || c >= end) rest.push_back(static_cast<std::uint16_t>(c));
        }
        linker.link(members, std::move(rest), 0);
        first = last;
    }
}

void PatchGrouper::collectNear(PatchGroups& out) {
    linkNear();
    // Each wanted patch under the root of its sound's first patch; the root is its group's
    // first patch, since a union keeps the smaller.
    std::vector<std::pair<std::uint32_t, std::size_t>> byRoot;  // root, index into wanted_
    byRoot.reserve(wanted_.size());
    for (std::size_t w = 0; w < wanted_.size(); ++w) {
        byRoot.emplace_back(Root(parent_, class_[wanted_[w].ordinal]), w);
    }
    std::sort(byRoot.begin(), byRoot.end());
    for (std::size_t i = 0; i < byRoot.size();) {
        std::size_t j = i + 1;
        while (j < byRoot.size() && byRoot[j].first == byRoot[i].first) ++j;
        if (j - i >= 2) {
            PatchGroup group{out.members.size(), j - i, 0};
            const std::uint32_t first = wanted_[byRoot[i].second].ordinal;
            for (std::size_t k = i; k < j; ++k) {
                const Wanted& entry = wanted_[byRoot[k].second];
                out.members.push_back(entry.ordinal);
                out.names.push_back(entry.name);
                const std::uint32_t sound = class_[entry.ordinal];
                if (sound != class_[first]) {
                    group.maxBytes =
                        std::max(group.maxBytes,
                                 DifferingBytes(soundOf(sound), soundOf(first), kSoundBytes));
                }
            }
            out.groups.push_back(group);
        }
        i = j;
    }
}

void PatchGrouper::collectExact(PatchGroups& out) {
    std::vector<const Wanted*> run;
    for (std::size_t i = 0; i < sounds_.size();) {
        std::size_t j = i + 1;
        while (j < sounds_.size() && sounds_[j].hash() == sounds_[i].hash()) ++j;
        if (j - i >= 2) {
            run.clear();
            for (std::size_t k = i; k < j; ++k) run.push_back(wantedEntry(sounds_[k].ordinal));
            AppendByCheck(run, out);
        }
        i = j;
    }
}

GroupError PatchGrouper::finish(PatchGroups& out) {
    wanted();
    out = {};
    for (const Wanted& entry : wanted_) {
        if (!entry.given) return GroupError::Missing;
        if (entry.changed) return GroupError::Changed;
    }
    if (rule_.nearBytes > 0) {
        collectNear(out);
    } else {
        collectExact(out);
    }
    const std::vector<std::uint32_t>& members = out.members;
    std::stable_sort(out.groups.begin(), out.groups.end(),
                     [&](const PatchGroup& a, const PatchGroup& b) {
                         if (a.size != b.size) return a.size > b.size;
                         return members[a.begin] < members[b.begin];
                     });
    // Members and names group after group, in the groups' new order.
    PatchGroups ordered;
    ordered.members.reserve(out.members.size());
    ordered.names.reserve(out.names.size());
    for (const PatchGroup& group : out.groups) {
        const auto begin = static_cast<std::ptrdiff_t>(group.begin);
        const auto end = static_cast<std::ptrdiff_t>(group.begin + group.size);
        ordered.groups.push_back({ordered.members.size(), group.size, group.maxBytes});
        ordered.members.insert(ordered.members.end(), out.members.begin() + begin,
                               out.members.begin() + end);
        ordered.names.insert(ordered.names.end(), out.names.begin() + begin,
                             out.names.begin() + end);
    }
    out = std::move(ordered);
    return GroupError::None;
}

void PatchOrdinals::addFile(std::uint32_t patches) {
    first_.push_back(next_);
    next_ += patches;
}

std::pair<std::uint32_t, std::uint32_t> PatchOrdinals::locate(std::uint32_t ordinal) const {
    const auto at = std::upper_bound(first_.begin(), first_.end(), ordinal);
    assert(at != first_.begin());
    const auto file = static_cast<std::uint32_t>(at - first_.begin() - 1);
    return {file, ordinal - first_[file]};
}

}  // namespace bw
