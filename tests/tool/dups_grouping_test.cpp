// The grouping engine, fed the files dups reads, groups as dups does today.
#include <random>

#include "core/patch_names.h"
#include "tool/patch_groups.h"
#include "tool/patch_place.h"
#include "tool_runner.h"

namespace bw::tool_test {
namespace {

using DupsGrouping = DumpToolTest;

struct Input {
    std::string path;
    std::vector<PatchData> patches;  // 64 for a set, 1 for a single-patch file
};

// dups' lines for `inputs` as the engine groups them.
std::string EngineLines(const std::vector<Input>& inputs, GroupRule rule) {
    // Ordinals number the patches across all files in the order they are added, so ordinals and
    // grouper must be fed in step for locate to lead back to the right file and patch.
    PatchGrouper grouper(rule);
    PatchOrdinals ordinals;
    for (const Input& input : inputs) {
        ordinals.addFile(static_cast<std::uint32_t>(input.patches.size()));
        for (const PatchData& patch : input.patches) grouper.add(patch);
    }
    auto patchAt = [&](std::uint32_t ordinal) -> const PatchData& {
        const auto [file, patch] = ordinals.locate(ordinal);
        return inputs[file].patches[patch];
    };
    // The grouper asks for some patches a second time, by ordinal. They have to be provided after
    // the last add and before finish.
    for (const std::uint32_t w : grouper.wanted()) grouper.provide(w, patchAt(w));
    PatchGroups groups;
    EXPECT_EQ(grouper.finish(groups), GroupError::None);
    std::string lines;
    for (std::size_t g = 0; g < groups.groups.size(); ++g) {
        if (g > 0) lines += "\n";
        const PatchGroup& group = groups.groups[g];
        // A group is a run of size entries from begin, and members and names run in parallel over
        // the same index k.
        for (std::size_t k = group.begin; k < group.begin + group.size; ++k) {
            const auto [file, patch] = ordinals.locate(groups.members[k]);
            // ShownName looks for the name at its place within a patch, so the bare name is put
            // there, with zeros in the cells before it.
            std::array<std::uint8_t, kNameFirstCell + kNameCodes> cells{};
            std::copy(groups.names[k].begin(), groups.names[k].end(),
                      cells.begin() + kNameFirstCell);
            const bool set = inputs[file].patches.size() == kSetPatches;
            lines += inputs[file].path + "\t" + (set ? PatchPlace(static_cast<int>(patch)) : "-") +
                     "\t" + ShownName(cells) + "\n";
        }
    }
    return lines;
}

TEST_F(DupsGrouping, EngineGroupsAsDupsDoes) {
    // A fixed seed, and plain remainders instead of a standard distribution, give the same patches
    // with every standard library.
    std::mt19937 random(11);
    auto randomPatch = [&] {
        PatchData patch{};
        for (auto& b : patch) b = static_cast<std::uint8_t>(random() % 128);
        // Name cells are drawn again to lie within 0 to 63, while the other cells use the full 0
        // to 127.
        for (int c = kNameFirstCell; c < kNameFirstCell + kNameCodes; ++c) {
            patch[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(random() % 64);
        }
        return patch;
    };
    // A small pool, so that sounds recur across files and within one, some renamed.
    std::vector<PatchData> pool;
    // The six sets draw 6 * 64 = 384 patches from these 120, so repeats are certain.
    for (int i = 0; i < 120; ++i) pool.push_back(randomPatch());
    std::vector<Input> inputs;
    for (int f = 0; f < 6; ++f) {
        Input input{path("set" + std::to_string(f) + ".syx"), {}};
        SetStream stream;
        for (int p = 0; p < kSetPatches; ++p) {
            PatchData patch = pool[random() % pool.size()];
            // About one patch in four has the lowest bit of one name cell flipped, which keeps the
            // code within 0 to 63. Such a copy still matches its original by sound but not under
            // --exact.
            if (random() % 4 == 0) patch[kNameFirstCell + random() % kNameCodes] ^= 1;
            input.patches.push_back(patch);
            std::copy(patch.begin(), patch.end(), stream.begin() + p * kPatchBytes);
        }
        put("set" + std::to_string(f) + ".syx", SetFileOf(stream));
        inputs.push_back(std::move(input));
    }
    for (int f = 0; f < 3; ++f) {
        const PatchData patch = pool[static_cast<std::size_t>(f * 7)];
        put("one" + std::to_string(f) + ".syx", PatchFileOf(patch));
        inputs.push_back({path("one" + std::to_string(f) + ".syx"), {patch}});
    }
    // The files go to dups in the order of inputs, since the order of lines and groups depends on
    // it.
    std::vector<std::string> args;
    for (const Input& input : inputs) args.push_back(input.path);

    for (const bool exact : {false, true}) {
        std::vector<std::string> command = {"dups"};
        if (exact) command.push_back("--exact");
        command.insert(command.end(), args.begin(), args.end());
        // The variable hides the fixture's method of the same name, so the call needs this->.
        const ToolRun run = this->run(command);
        ASSERT_EQ(run.status, 0) << run.err;
        // Without this, two empty outputs would pass as equal.
        ASSERT_FALSE(run.out.empty());
        EXPECT_EQ(run.out, EngineLines(inputs, GroupRule{exact, 0})) << (exact ? "--exact" : "");
    }
}

}  // namespace
}  // namespace bw::tool_test
