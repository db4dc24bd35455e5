#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/patch.h"
#include "files/access/dump_open.h"
#include "files/codecs/bulk_dump.h"
#include "files/codecs/dump_survey.h"
#include "files/codecs/file_error.h"
#include "files/codecs/midi_file_source.h"

namespace bw {

// A folder a walk holds open, shared by the inputs met in it, which are opened relative to it;
// closed when the last of them goes.
class HeldFolder {
  public:
    explicit HeldFolder(int fd) : fd_(fd) {}
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// One input of a subcommand: a file by its path (bytes as given), or standard input.
struct InputName {
    // Implicit: a path is a file's name.
    InputName(std::string path) : path(std::move(path)) {}
    InputName(const char* path) : path(path) {}
    static InputName Standard(StandardInput& input) {
        InputName name("-");
        name.standardInput = &input;
        return name;
    }

    std::string path;                        // "-" for standard input, as lines show it
    StandardInput* standardInput = nullptr;  // set: this input is standard input
    bool followLinks = true;                 // false for what was met inside a folder
    // Set for what a walk met inside a folder: opened as `nameInFolder` relative to it, never
    // through `path`, whose folders may have been swapped for links since.
    std::shared_ptr<const HeldFolder> folder;
    std::string nameInFolder;
};

// How far a read goes: no further than the window's load, or on past its data in System Exclusive.
enum class Extent {
    DataOnly,
    // On through a Bulk Dump's reverb area, when the data go on at 03-60-00 (sets only).
    ThroughReverbArea,
    // Also on to the F7h of the message holding the last data byte (of a Bulk Dump, the last
    // reverb byte), and for a Standard MIDI File on to its end.
    ToTheEnd,
};

// The part of a read that fell short: the data a load needs, a Bulk Dump's reverb area after
// them, or the reading on to the end that Extent::ToTheEnd reads to.
enum class ReadPart { Data, ReverbArea, Ending };

// Why a part of a read fell short: the file error (None when it did not), for a Standard MIDI
// File the fault of the stream it records, the errno of the system call that failed, and where
// the read stopped.
struct ReadFailure {
    ReadPart part = ReadPart::Data;
    FileError error = FileError::None;
    MidiError midiError = MidiError::None;
    int systemError = 0;         // 0: no system call failed
    bool folder = false;         // the path names a folder
    bool insideMessage = false;  // stopped inside a message, not between two

    bool failed() const { return error != FileError::None; }
};

// Returns the reason for `failure`, empty when nothing failed: of the data, e.g. "file ends before
// the data is complete", with the system's reason "cannot open the file for reading: No such file
// or directory", or "is a folder"; of the ending, e.g. "cut off inside a message".
std::string DescribeReadFailure(const ReadFailure& failure);

// What became of one read of a file.
struct InputRead {
    ReadFailure failure;  // of the data
    FileForm form = FileForm::Raw;
    bool midiFile = false;  // the file starts with a Standard MIDI File header
    int midiFormat = -1;
    std::size_t midiSysExEvents = 0;
    std::uint64_t fileSize = 0;     // from fstat on the open file (standard input: its copy)
    std::size_t fileBytesRead = 0;  // bytes of the file the reader took

    // Past the data, when the read went on and the load succeeded.
    ReverbFound reverb = ReverbFound::None;
    ReadFailure reverbFailure{.part = ReadPart::ReverbArea};  // why the area is incomplete
    // Extent::ToTheEnd: what kept the read from the end it reads on to.
    ReadFailure ending{.part = ReadPart::Ending};

    bool ok() const { return !failure.failed(); }
    // Returns true when the read failed for what the file holds, not for how it could be read:
    // only then may another reading of the same file (as a single patch) tell more.
    bool contentFailed() const;
};

// Called each time a read of the file ends, with the survey of the bytes the reader took.
using Surveyed = std::function<void(const DumpSurvey&)>;
// Returns a Surveyed that keeps in `devices` the device IDs of the data messages a read took, for
// the device ID a write keeps.
Surveyed KeepDevices(std::vector<std::uint8_t>& devices);

// Reads `input` with the window's set or patch reader. A file is opened as OpenDump opens it
// (regular files only; what a walk met, relative to its folder and never through a link), read
// once it is quiet, and read once more when it changes while it is read; it fails with
// ChangedWhileRead if it changed again. Standard input: its copy. `stream` / `data` hold the
// data only when ok(); `reverb`, when given, the reverb area only when it is complete. The
// survey counts every byte read, those past the data included.
InputRead ReadSetInput(const InputName& input, MidiFileReading reading, SetStream& stream,
                       const Surveyed& surveyed = {}, Extent extent = Extent::DataOnly,
                       ReverbArea* reverb = nullptr);
InputRead ReadPatchInput(const InputName& input, MidiFileReading reading, PatchData& data,
                         const Surveyed& surveyed = {}, Extent extent = Extent::DataOnly);

// One whole set of a file that may hold several, with the reverb area of a Bulk Dump when its
// data go on at 03-60-00 after it.
struct FoundSet {
    SetStream stream{};
    ReverbFound reverb = ReverbFound::None;
    ReadFailure reverbFailure{.part = ReadPart::ReverbArea};  // why the area is incomplete
    ReverbArea area{};                                        // zeros unless it is complete
    // With ReadEverySet's `devices`: the device IDs of its data messages (its reverb area's
    // included), in rising order.
    std::vector<std::uint8_t> devices;
};

// What ReadEverySet read.
struct SetsRead {
    // The read of the first set, as ReadSetInput reads it. Its `ending`: what kept the reading
    // of every set from the end of the file, None when only the end or stepped-over messages
    // follow the last whole set (and its reverb area).
    InputRead read;
    std::vector<FoundSet> sets;      // in file order; empty unless read.ok()
    std::size_t dataBytesAfter = 0;  // data bytes after the last whole set, of one cut off
};

// The most bytes of standard input, or of a Standard MIDI File, a reading of every set takes:
// about 2,250 sets. A regular System Exclusive file has no such bound: it ends.
inline constexpr std::size_t kEverySetInputLimit = std::size_t{64} << 20;

// Reads every set of `input` with the window's set reader, the first one as ReadSetInput does;
// in System Exclusive (also as a MIDI file records it) the walk goes on after each set's data
// through the next one, by the same rules, keeping a reverb area at 03-60-00 as convert does.
// Raw data holds one set. The read limit counts from the end of the set before, so that a file
// of many sets is read whole (standard input and a MIDI file up to kEverySetInputLimit). Stops
// after `most` sets (the k-th set: most = k), else reads to the end of the file. With `devices`,
// each set tells the device IDs of its own messages. Fails as ReadSetInput fails, for the first
// set only: a later set cut short ends the reading, with its reason in read.ending.
SetsRead ReadEverySet(const InputName& input, MidiFileReading reading,
                      const Surveyed& surveyed = {},
                      std::size_t most = std::numeric_limits<std::size_t>::max(),
                      bool devices = false);

// Why a file whose reading of every set found `held` sets has no set `k`: "holds 2 sets, no set
// 3" ("1 set" for one).
std::string NoSuchSet(std::size_t held, std::size_t k);

// What a walk through every data byte of a System Exclusive dump found.
struct DataBytesRead {
    // Fails as ReadPatchInput fails when not even one data byte is read. Its `ending`: what
    // stopped the walk before the end of the file, None when it got there between messages.
    InputRead read;
    std::uint64_t dataBytes = 0;  // raw data: none counted
};

// Walks `input` to its end and counts the data bytes of its data messages, by the window's rule
// (DumpWalk), the read limit counting from each data byte. For a file no load reads whole, to
// tell how much of a set it holds.
DataBytesRead CountDataBytes(const InputName& input, MidiFileReading reading);

// Reads `input` as convert reads it: as a set, and only when what it holds is not a set, once
// more as a single patch. `isSet` tells which read held, when one did; a failure reports the
// patch read's reason, unless that read too failed for content, when the set's says more.
// `surveyed` is called after each read; `extent` and `reverb` are the set read's.
InputRead ReadSetOrPatchInput(const InputName& input, SetStream& stream, PatchData& data,
                              bool& isSet, const Surveyed& surveyed = {},
                              Extent extent = Extent::DataOnly, ReverbArea* reverb = nullptr);

// True when `file`, whose set read `setRead` failed, is no set because it holds one patch, as Save
// Patch writes it (addresses from 00-00-00) or as raw data of less than two patches, rather than
// a set cut short. Reads the file once more, as a single patch.
bool HoldsSinglePatch(const InputName& file, const InputRead& setRead);

// The device IDs of the first set's own data messages, its reverb area's included, after a read
// of `input` as a set that saw `seen`: those, unless it saw more than one, which may be because
// the look for a reverb area read the first message of a set after it; the reading of every set
// then tells the first set's own.
std::vector<std::uint8_t> FirstSetDevices(const InputName& input, std::vector<std::uint8_t> seen);

}  // namespace bw
