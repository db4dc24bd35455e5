/*
 * Builds one set of 64 patches from the patches and banks of other files, on top of an optional
 * base set. Assignments from the operands and the list file go into one vector, and an array of 64
 * indexes into it says which assignment owns each slot, so the vector's order must stay as it is
 * once that array is filled. The files named are gathered into a map and read together before any
 * slot is copied. OUT is written last, after the usage checks, the reads and the data checks have
 * all passed, so an earlier failure leaves it untouched.
 */
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/patch.h"
#include "files/codecs/bulk_dump.h"
#include "files/codecs/data_set.h"
#include "tool/command.h"
#include "tool/device_id.h"
#include "tool/dump_input.h"
#include "tool/dump_output.h"
#include "tool/patch_place.h"

namespace bw {

namespace {

// Passed to the usage errors and to ChosenDeviceId; kComposeCommand spells the same name again,
// and the two must agree.
constexpr std::string_view kCommand = "compose";

// One SLOT=ITEM as given, with where it was given for the messages about it.
struct Assignment {
    // The parsed form: the slot to fill and the item (file, and optional address in it) that fills
    // it.
    SlotAssignment given;
    // An owned copy, since a line of the list is only a view into bytes that are gone when
    // TakeList returns.
    std::string text;
};

// The reads of one FILE the items name, each made once: its sets up to the highest one asked
// for, and its single patch.
struct Source {
    explicit Source(InputName name) : name(std::move(name)) {}
    InputName name;
    // The highest k asked for, counting from 1; 0 means that no item takes a patch or bank of a
    // set, and the file is then not read as sets.
    std::size_t setsWanted = 0;
    // Set by an item that is a plain FILE, without an address.
    bool patchWanted = false;
    SetsRead sets;
    PatchData patch{};
    // Set by the first read that fails, so that one file does not get a second message from its
    // other read.
    bool failed = false;
};

using Sources = std::map<std::string, Source>;

// What the base gives the slots no item fills.
struct Base {
    // Value-initialized, as are the reverb bytes, so neither holds indeterminate bytes before
    // ReadBase fills them.
    SetStream stream{};
    ReverbArea reverb{};
    // Kept after the read because Write still needs its reverb result and reverb failure.
    InputRead read;
    // Device IDs of the base's messages, from which the written ID is taken when --device-id is
    // not given.
    std::vector<std::uint8_t> devices;
};

std::string SlotText(const PatchAddress& slot) {
    return slot.isBank() ? "bank " + AddressText(slot) : "slot " + AddressText(slot);
}

// The usage problem of an assignment whose item does not fit its slot; empty when it fits.
std::string MisfitProblem(const Assignment& a) {
    // Empty for a plain FILE, which fits a patch slot but not a bank slot; hence the two tests
    // below treat a missing address differently.
    const std::optional<PatchAddress>& address = a.given.item.address;
    if (a.given.slot.isBank() && !(address && address->isBank())) {
        return Quoted(a.text) + ": a bank slot takes a bank, FILE:b";
    }
    if (!a.given.slot.isBank() && address && address->isBank()) {
        return Quoted(a.text) + ": a patch slot takes a patch, FILE or FILE:b-s";
    }
    return {};
}

// Fills `owner` (the assignment each of the 64 slots takes its patch from); the usage problem
// of a slot given twice, or of a bank and a patch inside it, else empty.
std::string OverlapProblem(const std::vector<Assignment>& given,
                           std::array<int, kSetPatches>& owner) {
    // -1 marks a slot no assignment has claimed; RunCompose and FillSlots rely on it too.
    owner.fill(-1);
    for (std::size_t a = 0; a < given.size(); ++a) {
        const PatchAddress& slot = given[a].given.slot;
        // Banks count from 0 here, so the bank typed as 2 is bank 1, and claims the slots 8 to 15;
        // a patch slot claims its own index alone.
        const int first = slot.isBank() ? slot.bank * kSlots : slot.index();
        const int count = slot.isBank() ? kSlots : 1;
        for (int i = first; i < first + count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (owner[at] < 0) {
                owner[at] = static_cast<int>(a);
                continue;
            }
            // The slot is taken already, so its owner's index leads back to the earlier assignment
            // for the message.
            const PatchAddress& other = given[static_cast<std::size_t>(owner[at])].given.slot;
            // Two different patches, or two different banks, never share a slot. An overlap that
            // is not a repeat is therefore a bank and a patch inside it, and the message names the
            // bank first whichever was given first.
            if (other == slot) return SlotText(slot) + " is given twice";
            return SlotText(other.isBank() ? other : slot) + " and " +
                   SlotText(other.isBank() ? slot : other) + " are both given";
        }
    }
    return {};
}

// The bytes of a list and the errno of the failure; with a systemError other than 0 the bytes may
// be only a part and are not used.
struct ListRead {
    std::vector<std::uint8_t> bytes;
    int systemError = 0;
};

// Reads the whole list into memory. The name "-" takes the run's shared copy of standard input, so
// `standardInput` must not be null for it.
ListRead ReadList(const std::string& name, StandardInput* standardInput) {
    ListRead list;
    if (name == "-") {
        const StandardInput::Copy& copy = standardInput->copy();
        list.bytes = copy.bytes;
        list.systemError = copy.systemError;
        return list;
    }
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        list.systemError = errno;
        return list;
    }
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        list.bytes.insert(list.bytes.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
        // A short count means either the end or an error, and only ferror tells them apart. A file
        // of exactly 4,096 bytes fills the first chunk and ends on a second read of 0 bytes.
        if (got < chunk.size()) {
            if (std::ferror(file)) list.systemError = errno;
            break;
        }
    }
    std::fclose(file);
    return list;
}

// Appends the SLOT=ITEM lines of the list `name` to `given`, skipping empty lines and those
// starting with '#'. Returns an exit status when the run ends here.
std::optional<int> TakeList(const std::string& name, StandardInput* standardInput,
                            std::vector<Assignment>& given, ToolOutput& output) {
    // A list that cannot be read ends the run before any of its lines is parsed.
    const ListRead list = ReadList(name, standardInput);
    if (list.systemError != 0) {
        output.fileFailed(name, "cannot read the list of slots: " + SystemReason(list.systemError));
        return output.exitStatus();
    }
    const std::string_view text(reinterpret_cast<const char*>(list.bytes.data()),
                                list.bytes.size());
    // Counts skipped lines as well, so the number in the message is the line's place in the file.
    std::size_t number = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        // The last line may lack its newline; `begin` then passes the size and ends the loop. In
        // "a\nb" the lines start at 0 and 2, and `begin` becomes 4 with a size of 3.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        ++number;
        // Only a '#' in the first column makes a comment; a line with a space before it goes to
        // the parser.
        if (line.empty() || line.front() == '#') continue;
        const std::optional<SlotAssignment> parsed = ParseSlotAssignment(line);
        if (!parsed) {
            return output.usageError(kCommand, Quoted(line) + " (line " + std::to_string(number) +
                                                   " of " + Quoted(name) +
                                                   ") is not SLOT=ITEM, SLOT b-s or b");
        }
        given.push_back({*parsed, std::string(line)});
    }
    return std::nullopt;
}

// Only "-" dereferences `standardInput`; for other paths it may be null.
InputName NameOf(const std::string& path, StandardInput* standardInput) {
    return path == "-" ? InputName::Standard(*standardInput) : InputName(path);
}

// Reads every source once, reporting each that fails; true when all were read.
bool ReadSources(Sources& sources, ToolOutput& output) {
    bool ok = true;
    // The map goes by path, so failures come in that order and not in the order of the
    // assignments. The loop goes on after a failure, so that one run names every file that cannot
    // be read.
    for (auto& [path, source] : sources) {
        if (source.setsWanted > 0) {
            source.sets =
                ReadEverySet(source.name, MidiFileReading::AsRecordedStream, {}, source.setsWanted);
            // A successful read may still have found fewer sets than wanted; PatchFrom checks that
            // for each assignment.
            if (!source.sets.read.ok()) {
                output.fileFailed(path, HoldsSinglePatch(source.name, source.sets.read)
                                            ? "holds a single patch where a set belongs"
                                            : DescribeReadFailure(source.sets.read.failure));
                source.failed = true;
            }
        }
        if (source.patchWanted && !source.failed) {
            // Needed only as a place for a set, should the file hold one; it is then dropped, as a
            // set is a failure here.
            SetStream stream;
            bool isSet = false;
            const InputRead read = ReadSetOrPatchInput(source.name, stream, source.patch, isSet);
            if (read.ok() && isSet) {
                output.fileFailed(path, "holds a set where a single patch belongs (give FILE:b-s)");
                source.failed = true;
            } else if (!read.ok()) {
                output.fileFailed(path, DescribeReadFailure(read.failure));
                source.failed = true;
            }
        }
        ok = ok && !source.failed;
    }
    return ok;
}

// The 448 bytes an assignment gives slot `index`; nullptr, with the failure reported, when its
// file holds no such set.
const std::uint8_t* PatchFrom(const Assignment& a, const Source& source, int index,
                              ToolOutput& output) {
    const std::optional<PatchAddress>& address = a.given.item.address;
    // Points into `source`, which must stay alive and unchanged while the caller uses the bytes.
    if (!address) return source.patch.data();
    // Sets count from 1, hence the k - 1 below; the size test before it keeps that index in range.
    const auto k = static_cast<std::size_t>(address->set);
    if (source.sets.sets.size() < k) {
        output.fileFailed(source.name.path,
                          NoSuchSet(source.sets.sets.size(), k) + " for " + Quoted(a.text));
        return nullptr;
    }
    const PatchAddress& slot = a.given.slot;
    // A bank item keeps each patch's position within its bank. With bank 5 of a file going to bank
    // 2, slot index 10 takes patch 4 * 8 + (10 - 8) = 34 of that file.
    const int from =
        slot.isBank() ? address->bank * kSlots + (index - slot.bank * kSlots) : address->index();
    return PatchBytesOf(source.sets.sets[k - 1].stream, from).data();
}

// Fills the slots the assignments give into `stream`; false, with the failures reported, when
// a file lacks its set or holds data bytes of 80h and above, which no save writes.
bool FillSlots(const std::vector<Assignment>& given, const std::array<int, kSetPatches>& owner,
               const Sources& sources, SetStream& stream, ToolOutput& output) {
    bool ok = true;
    // Keyed by path, so a file with many such patches is reported once, after the loop.
    std::map<std::string, bool> notSevenBit;
    for (int i = 0; i < kSetPatches; ++i) {
        const int a = owner[static_cast<std::size_t>(i)];
        // Nobody claimed this slot, so it keeps what `stream` held on entry: the base's patch.
        if (a < 0) continue;
        const Assignment& assignment = given[static_cast<std::size_t>(a)];
        const Source& source = sources.at(assignment.given.item.file);
        const std::uint8_t* from = PatchFrom(assignment, source, i, output);
        if (!from) {
            ok = false;
            continue;
        }
        const std::span<const std::uint8_t> patch(from, kPatchBytes);
        // The patch is copied all the same; the false result at the end is what keeps the caller
        // from writing it.
        if (!IsSevenBit(patch)) notSevenBit[source.name.path] = true;
        // Slot i starts at i * 448, so slot index 10 starts at byte 4,480.
        std::copy(patch.begin(), patch.end(),
                  stream.begin() + static_cast<long>(i) * static_cast<long>(kPatchBytes));
    }
    for (const auto& [path, bad] : notSevenBit) {
        output.fileFailed(path, DescribeFileError(FileError::NotSevenBit));
    }
    return ok && notSevenBit.empty();
}

// Reads --base into `base`. With `patchesOnly` the read stops at the patch data, so no reverb area
// is there to be kept later. After false, `base` must not be used.
bool ReadBase(const InputName& name, bool patchesOnly, Base& base, ToolOutput& output) {
    base.read = ReadSetInput(
        name, MidiFileReading::AsRecordedStream, base.stream, KeepDevices(base.devices),
        patchesOnly ? Extent::DataOnly : Extent::ThroughReverbArea, &base.reverb);
    if (base.read.ok()) {
        // Narrows the device IDs to those of the first set, the one whose patches are used.
        base.devices = FirstSetDevices(name, std::move(base.devices));
        return true;
    }
    output.fileFailed(name.path, HoldsSinglePatch(name, base.read)
                                     ? "holds a single patch where a set belongs"
                                     : DescribeReadFailure(base.read.failure));
    return false;
}

constexpr OptionSpec kBase{0, "--base", "SET", "a set",
                           "the patches of SET in every slot not given; a Bulk Dump's reverb\n"
                           "area kept"};
// Looked at only when --base is given; without a base there is no reverb area to leave out, and
// the option changes nothing.
constexpr OptionSpec kSetPatchesOnly{0, "--patches-only", "", "",
                                     "the 112 messages alone, without --base's reverb area"};
constexpr OptionSpec kFromFile{0, "--from-file", "F", "a file",
                               "the SLOT=ITEM lines of F (- standard input) too; empty lines and\n"
                               "lines starting with # are skipped"};
constexpr OptionSpec kDeviceId = DeviceIdOption(
    "the device ID of every message written, 00 to 0F; without it, that of\n"
    "--base's data messages when they all carry the same one, else 00");
// The options the parser accepts for this command, in the order its help lists them; a new option
// must be added here as well.
constexpr OptionSpec kComposeOptions[] = {kBase, kSetPatchesOnly, kFromFile, kDeviceId};

// The assignments of the command line and the list, checked as a usage error checks them.
std::optional<int> TakeAssignments(CommandLine& line, std::vector<Assignment>& given,
                                   std::array<int, kSetPatches>& owner, ToolOutput& output) {
    // Starts at 1, as operand 0 is OUT.
    for (std::size_t i = 1; i < line.operands.size(); ++i) {
        const std::string& text = line.operands[i];
        const std::optional<SlotAssignment> parsed = ParseSlotAssignment(text);
        if (!parsed) {
            return output.usageError(kCommand, Quoted(text) + " is not SLOT=ITEM, SLOT b-s or b");
        }
        given.push_back({*parsed, text});
    }
    // The list's lines join those of the command line as equals: a slot given in both is a usage
    // error, not an override.
    if (const std::optional<std::string> list = line.value(kFromFile)) {
        if (const std::optional<int> exit = TakeList(*list, line.standardInput, given, output)) {
            return exit;
        }
    }
    // Fit is checked for every assignment before overlap, so a misfit is reported first when both
    // problems are present.
    for (const Assignment& a : given) {
        if (const std::string problem = MisfitProblem(a); !problem.empty()) {
            return output.usageError(kCommand, problem);
        }
    }
    // This also fills `owner`, which is complete only when no problem comes back.
    if (const std::string problem = OverlapProblem(given, owner); !problem.empty()) {
        return output.usageError(kCommand, problem);
    }
    return std::nullopt;
}

// The files the assignments read, each once; the list from standard input leaves none for them.
std::optional<int> GatherSources(const CommandLine& line, const std::vector<Assignment>& given,
                                 Sources& sources, ToolOutput& output) {
    // False also when --from-file was not given, as an empty optional does not equal "-".
    const bool listFromStandardInput = line.value(kFromFile) == "-";
    for (const Assignment& a : given) {
        const std::string& path = a.given.item.file;
        // Standard input holds the list then, and its bytes cannot be a dump as well. An item and
        // --base may both name "-".
        if (path == "-" && listFromStandardInput) {
            return output.usageError(kCommand, "'-' (standard input) both the list and a file");
        }
        // Adds the path at its first mention and finds the same Source later. Paths are compared
        // as typed, so two spellings of one file are two sources.
        Source& source = sources.try_emplace(path, NameOf(path, line.standardInput)).first->second;
        if (const std::optional<PatchAddress>& address = a.given.item.address) {
            // One read serves the highest set asked for: items from set 3 and set 1 of a file
            // leave 3 here.
            source.setsWanted = std::max(source.setsWanted, static_cast<std::size_t>(address->set));
        } else {
            source.patchWanted = true;
        }
    }
    if (line.value(kBase) == "-" && listFromStandardInput) {
        return output.usageError(kCommand, "'-' (standard input) both the list and --base");
    }
    return std::nullopt;
}

// False, with the failure reported, when OUT is one of the files read.
bool OutputIsNoInput(const CommandLine& line, const std::string& out, const Sources& sources,
                     ToolOutput& output) {
    // Every file the run reads counts, the list and the base too, since replacing one of them with
    // OUT would destroy an input.
    std::vector<InputName> inputs;
    for (const auto& [path, source] : sources) inputs.push_back(source.name);
    for (const OptionSpec* option : {&kBase, &kFromFile}) {
        if (const std::optional<std::string> path = line.value(*option)) {
            inputs.push_back(NameOf(*path, line.standardInput));
        }
    }
    for (const InputName& in : inputs) {
        if (!OutputIsNotInput(in, out, output)) return false;
    }
    return true;
}

// With a base, its reverb area, or the failure to read it, goes along to the writer; without one,
// only the patches are written.
int Write(const std::string& out, const InputName& named, const SetStream& stream,
          const std::optional<Base>& base, std::uint8_t device, ToolOutput& output) {
    if (base) {
        WriteSetKeepingReverb(named, out, stream, base->read.reverb, base->reverb,
                              base->read.reverbFailure, device, output);
    } else {
        WriteSetOutput(named, out, stream, device, output);
    }
    return output.exitStatus();
}

// Settles usage errors first, then empty slots and a clash of OUT with an input, and only then
// reads dumps. Keep that order: each step relies on what the earlier ones filled or ruled out.
int RunCompose(CommandLine& line, ToolOutput& output) {
    const DeviceIdChoice device = ChosenDeviceId(kCommand, line, output);
    if (device.usage) return *device.usage;
    const std::string out = line.operands.front();
    std::vector<Assignment> given;
    std::array<int, kSetPatches> owner{};
    if (const std::optional<int> exit = TakeAssignments(line, given, owner, output)) return *exit;
    Sources sources;
    if (const std::optional<int> exit = GatherSources(line, given, sources, output)) return *exit;
    const std::optional<std::string> basePath = line.value(kBase);
    // Without a base an unclaimed slot would have no patch, so the run ends at the first one,
    // before any dump is read.
    if (!basePath) {
        for (int i = 0; i < kSetPatches; ++i) {
            if (owner[static_cast<std::size_t>(i)] >= 0) continue;
            output.fileFailed(out, "slot " + PatchPlace(i) +
                                       " is left empty and there is no --base; nothing written");
            return output.exitStatus();
        }
    }
    if (!OutputIsNoInput(line, out, sources, output)) return output.exitStatus();
    std::optional<Base> base;
    // Without --base this is OUT's own name, which is not read but only passed on to Write.
    const InputName baseName = NameOf(basePath.value_or(out), line.standardInput);
    // base.emplace() runs only when --base was given, so from here on `base` has a value exactly
    // in that case.
    if (basePath && !ReadBase(baseName, line.has(kSetPatchesOnly), base.emplace(), output)) {
        return output.exitStatus();
    }
    // The base's patches come first and the assignments overwrite theirs. Without a base every
    // slot has an owner, so none of the initial bytes remain.
    SetStream stream = base ? base->stream : SetStream{};
    // FillSlots must not run after a failed read, as it takes bytes from every source.
    if (!ReadSources(sources, output) || !FillSlots(given, owner, sources, stream, output)) {
        return output.exitStatus();
    }
    // FillSlots has already checked each patch it copied, so a byte of 80h or above left here
    // comes from a base slot nobody replaced. Such a byte in a replaced slot does no harm.
    if (base && !IsSevenBit(stream)) {
        output.fileFailed(baseName.path, DescribeFileError(FileError::NotSevenBit));
        return output.exitStatus();
    }
    const std::uint8_t written =
        device.id.value_or(base ? KeptDeviceId(base->devices) : kWrittenDeviceId);
    return Write(out, baseName, stream, base, written, output);
}

}  // namespace

// The `extern` matters: a namespace-scope const is otherwise local to its file, and
// command_list.cpp could not link to it. OUT alone is enough for minOperands because the
// assignments may come from --from-file. RunCompose finds its inputs in the items and options, not
// in `line.inputs`.
extern const ToolCommand kComposeCommand{
    .name = "compose",
    .synopsis = "compose [--base=SET] [--from-file=F] OUT SLOT=ITEM...",
    .summary = "a set built from the patches and banks of other files",
    .about =
        "Usage: bankwright-dump compose [OPTION]... OUT SLOT=ITEM...\n"
        "Builds a set and writes it to OUT as Save Patch Set does. SLOT is b-s (a patch) or b (a\n"
        "bank, 1 to 8). ITEM is FILE (a single-patch file, for a patch slot), FILE:b-s (that\n"
        "patch of a set) or FILE:b (that bank of a set, for a bank slot); FILE:k:b-s and\n"
        "FILE:k:b take the k-th set of FILE. Slots not given keep the patches of --base; without\n"
        "it every slot must be given, else nothing is written and the first slot left empty is\n"
        "named. A slot given twice, or a bank and a patch inside it, is a usage error. OUT is\n"
        "replaced atomically and may not be one of the files read; an OUT of - is standard\n"
        "output, a FILE or SET of - standard input.\n",
    .options = kComposeOptions,
    .minOperands = 1,
    .maxOperands = -1,
    .readsManyFiles = false,
    .run = RunCompose,
};

}  // namespace bw
