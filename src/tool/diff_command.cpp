/*
 * Compares two operands, each a whole file or one patch picked out of a set, and prints what
 * differs. RunDiff parses both operands, has ReadOperand fill a DiffSide for each, and passes the
 * pair to DiffSets or DiffPair according to isSet. Those two print as they go and return whether
 * anything differed, which becomes exit status 1 or 0. Both sides are read before the first
 * comparison line is written, so a failed read leaves no half listing.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/patch_diff.h"
#include "core/patch_names.h"
#include "files/codecs/bulk_dump.h"
#include "tool/command.h"
#include "tool/dump_input.h"
#include "tool/patch_diff_text.h"
#include "tool/patch_place.h"

namespace bw {

namespace {

// Kept apart from 1, which RunDiff returns when the two sides differ.
constexpr int kDiffTrouble = 2;

// One side of a diff as it was read: a set (with a Bulk Dump's reverb area when it has a whole
// one) or one patch.
struct DiffSide {
    // Tells which member to compare: set when true, patch when false. A patch picked out of a set
    // also fills set on the way, but isSet stays false.
    bool isSet = false;
    SetStream set{};
    PatchData patch{};
    std::optional<ReverbArea> reverb;
};

// The operand as it was given, and the file it names.
struct DiffOperand {
    std::string text;
    PatchItem item;
    InputName input;
};

// Reads the whole file of `operand` as convert reads it: a set, through a Bulk Dump's reverb
// area, or else a single patch. Returns the reason it failed, empty when it was read.
std::string ReadWholeFile(const InputName& input, DiffSide& side) {
    ReverbArea area{};
    const InputRead read = ReadSetOrPatchInput(input, side.set, side.patch, side.isSet, {},
                                               Extent::ThroughReverbArea, &area);
    if (!read.ok()) return DescribeReadFailure(read.failure);
    // An incomplete reverb area does not fail the read. The set is still compared, and this side
    // counts as having no area.
    if (side.isSet && read.reverb == ReverbFound::Complete) side.reverb = area;
    return {};
}

// Reads the patch `index` of the k-th set in `input`: the first as the window reads it, a later
// one through the reading of every set.
std::string ReadPatchOfSet(const InputName& input, std::size_t k, int index, DiffSide& side) {
    SetsRead every;
    if (k == 1) {
        // The first set goes straight into side.set and every.sets stays empty, so the code below
        // may index every.sets only when k > 1.
        every.read = ReadSetInput(input, MidiFileReading::AsRecordedStream, side.set);
    } else {
        // With k as the limit the walk stops once it has k sets. Its read.ending is not looked at,
        // so a later set cut short shows up only as too few sets.
        every = ReadEverySet(input, MidiFileReading::AsRecordedStream, {}, k);
    }
    const InputRead& set = every.read;
    if (!set.ok()) {
        // Only a set read that failed for what the file holds is worth a look as a patch.
        PatchData data;
        const bool patch = set.contentFailed() &&
                           ReadPatchInput(input, MidiFileReading::AsRecordedStream, data).ok();
        return patch ? "holds a single patch, not a set" : DescribeReadFailure(set.failure);
    }
    if (k > 1) {
        // The read is ok as soon as the first set is whole. Asking for set 3 of a file with two
        // gets here with size 2 and must return before sets[2] is indexed.
        if (every.sets.size() < k) return NoSuchSet(every.sets.size(), k);
        side.set = every.sets[k - 1].stream;
    }
    const auto bytes = PatchBytesOf(side.set, index);
    std::copy(bytes.begin(), bytes.end(), side.patch.begin());
    return {};
}

std::string Counted(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

std::string Line(const std::string& place, std::span<const std::uint8_t, kPatchBytes> a,
                 std::span<const std::uint8_t, kPatchBytes> b, const std::string& what) {
    return place + "\t" + ShownName(a) + "\t" + ShownName(b) + "\t" + what;
}

// Writes the line of one pair of patches that differ, and with `verbose` its byte lines;
// false when they are the same.
bool DiffPair(const std::string& place, std::span<const std::uint8_t, kPatchBytes> a,
              std::span<const std::uint8_t, kPatchBytes> b, bool verbose, ToolOutput& output) {
    const PatchDiff diff = DiffPatches(a, b);
    if (diff.same()) return false;
    output.line(Line(place, a, b, DiffWhat(diff)));
    if (verbose) {
        for (const std::string& byteLine : DiffByteLines(diff)) output.line(byteLine);
    }
    return true;
}

struct DiffOptions {
    bool verbose = false;
    bool moved = false;
};

// Goes through the slots in order, then the reverb areas, and returns true when at least one line
// was written.
bool DiffSets(const DiffSide& a, const DiffSide& b, DiffOptions options, ToolOutput& output) {
    bool differ = false;
    for (int p = 0; p < kSetPatches; ++p) {
        const auto patchA = PatchBytesOf(a.set, p);
        const auto patchB = PatchBytesOf(b.set, p);
        // A patch that changed only its name has the same sound, so it skips the search and is
        // reported by DiffPair as a difference in place.
        if (options.moved && !SameSound(patchA, patchB)) {
            // Slot p of B was just ruled out by SameSound, so a hit here is a different slot; the
            // first one is named when several match.
            const std::optional<int> to = FirstWithSound(b.set, patchA);
            if (to) {
                output.line(Line(PatchPlace(p), patchA, patchB, "moved to " + PatchPlace(*to)));
                differ = true;
                // The "moved to" line stands in for the pair's comparison, so no byte lines follow
                // it even with verbose.
                continue;
            }
        }
        // DiffPair has to stand before the ||. With differ first, short-circuiting would skip the
        // call, and its output, for each slot after the first difference.
        differ = DiffPair(PatchPlace(p), patchA, patchB, options.verbose, output) || differ;
    }
    // Two sets without an area, or with equal areas, add no line. An area on one side alone counts
    // as a difference whatever its bytes are.
    if (a.reverb && b.reverb) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < a.reverb->size(); ++i) {
            if ((*a.reverb)[i] != (*b.reverb)[i]) ++bytes;
        }
        if (bytes > 0) {
            output.line("reverb 17-32: " + Counted(bytes));
            differ = true;
        }
    } else if (a.reverb || b.reverb) {
        output.line(std::string("reverb 17-32: only in ") + (a.reverb ? "A" : "B"));
        differ = true;
    }
    return differ;
}

// Reads one operand; reports a failure and returns false.
bool ReadOperand(const DiffOperand& operand, DiffSide& side, ToolOutput& output) {
    const std::optional<PatchAddress>& address = operand.item.address;
    std::string failure;
    if (!address) {
        failure = ReadWholeFile(operand.input, side);
    } else {
        failure = ReadPatchOfSet(operand.input, static_cast<std::size_t>(address->set),
                                 address->index(), side);
    }
    // An empty string is the only sign of success, so both helpers must return a non-empty reason
    // whenever they fail.
    if (failure.empty()) return true;
    output.fileFailed(operand.input.path, failure);
    return false;
}

constexpr OptionSpec kVerbose{'v', "--verbose", "", "",
                              "also one line a differing byte under its patch's line"};
constexpr OptionSpec kMoved{
    0, "--moved", "", "",
    "a patch whose sound stands in another slot of B is reported as moved there"};

constexpr OptionSpec kDiffOptions[] = {kVerbose, kMoved, NullOption()};

int RunDiff(CommandLine& line, ToolOutput& output) {
    std::vector<DiffOperand> operands;
    for (const std::string& text : line.operands) {
        PatchItem item = ParsePatchItem(text);
        // Refused before anything is read, since a bank is neither a whole set nor a single patch.
        if (item.address && item.address->isBank()) {
            return output.usageError("diff", Quoted(text) +
                                                 " names a bank: diff compares two "
                                                 "sets or two patches");
        }
        // Built from item.file before item is moved into the vector below; the other way round the
        // name would be read from a moved-from string.
        InputName input =
            item.file == "-" ? InputName::Standard(*line.standardInput) : InputName(item.file);
        operands.push_back({text, std::move(item), std::move(input)});
    }
    // Compares the file part rather than the operand's text, so a patch picked from standard input
    // clashes with a plain "-" too. Indexing both entries relies on the command's minOperands and
    // maxOperands of 2.
    if (operands[0].item.file == "-" && operands[1].item.file == "-") {
        return output.usageError("diff", "'-' (standard input) named more than once");
    }
    DiffSide a;
    DiffSide b;
    // When A fails, B is not read, so only the first failure is reported.
    if (!ReadOperand(operands[0], a, output) || !ReadOperand(operands[1], b, output)) {
        return kDiffTrouble;
    }
    if (a.isSet != b.isSet) {
        const DiffOperand& patch = a.isSet ? operands[1] : operands[0];
        output.error(Quoted(patch.text) + " is a single patch and " +
                     Quoted((a.isSet ? operands[0] : operands[1]).text) +
                     " a set: diff compares two sets or two patches");
        return kDiffTrouble;
    }
    const DiffOptions options{line.has(kVerbose), line.has(kMoved)};
    const bool differ = a.isSet ? DiffSets(a, b, options, output)
                                : DiffPair("-", a.patch, b.patch, options.verbose, output);
    // A non-zero status already held by output wins over the comparison, so 0 or 1 is returned
    // only when output holds no failure.
    if (output.exitStatus() != 0) return kDiffTrouble;
    return differ ? 1 : 0;
}

}  // namespace

// A const object at namespace scope has internal linkage by default; extern lets other source
// files refer to this one.
extern const ToolCommand kDiffCommand{
    .name = "diff",
    .synopsis = "diff [-vz] [--moved] A B",
    .summary = "the patches in which two sets, or two patches, differ",
    .about =
        "Usage: bankwright-dump diff [OPTION]... A B\n"
        "A and B are both sets, or both patches: a single-patch file or FILE:b-s, a patch of a "
        "set\n"
        "(FILE:k:b-s of its k-th set). Compares them slot by slot; one line a slot that differs, "
        "in\n"
        "slot order: bank-slot (- for two patches), TAB, the name in A, TAB, the name in B, TAB, "
        "what\n"
        "differs: name, sound: N bytes in BLOCK, BLOCK..., name and sound: ..., or with --moved\n"
        "moved to bank-slot. The blocks are Upper Partial 1, Upper Partial 2, Upper Common, Lower\n"
        "Partial 1, Lower Partial 2, Lower Common and Patch. Two Bulk Dumps also compare their "
        "reverb\n"
        "areas (reverb 17-32: N bytes); when only one is a Bulk Dump, reverb 17-32: only in A (or "
        "B).\n"
        "An A or B of - is standard input. Exit status: 0 the same, 1 they differ, 2 trouble.\n",
    .options = kDiffOptions,
    .minOperands = 2,
    .maxOperands = 2,
    .readsManyFiles = false,
    .run = RunDiff,
};

}  // namespace bw
