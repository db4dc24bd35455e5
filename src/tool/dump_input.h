#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/patch.h"
#include "files/codecs/bulk_dump.h"
#include "files/codecs/dump_survey.h"
#include "files/codecs/file_error.h"
#include "files/codecs/midi_file_source.h"

namespace bw {

// How a file is read: as the window reads it (first byte F0h: System Exclusive, else raw), or as
// convert reads it, where a Standard MIDI File gives the System Exclusive stream it records.
enum class Reading { Window, Convert };

// What standard input held: outside its class, so that clang sees it complete where
// std::optional asks whether it can be made.
struct StandardInputCopy {
    std::vector<std::uint8_t> bytes;
    int systemError = 0;  // errno of a read that failed; the bytes are then not used
};

// Standard input, read into memory once, at the first reading that asks for it: up to the read
// limit and one byte more, all any reader takes before it stops. Every reading of "-" is a
// reading of that copy, so nothing can change under it.
class StandardInput {
  public:
    explicit StandardInput(int fd = 0) : fd_(fd) {}
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    using Copy = StandardInputCopy;
    const Copy& copy();
    int fd() const { return fd_; }

  private:
    int fd_;
    std::optional<Copy> copy_;
};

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
    Load,
    // On through a Bulk Dump's reverb area, when the data go on at 03-60-00 (sets only).
    Convert,
    // Also on to the F7h of the message holding the last data byte (of a Bulk Dump, the last
    // reverb byte), and for a Standard MIDI File on to its end.
    Check,
};

// What became of one read of a file. A failure has error set; for a MIDI file whose stream could
// not be built, midiError says why.
struct InputRead {
    FileError error = FileError::None;
    MidiError midiError = MidiError::None;
    FileForm form = FileForm::Raw;
    bool midiFile = false;  // the file starts with a Standard MIDI File header
    int midiFormat = -1;
    std::size_t midiSysExEvents = 0;
    std::uint64_t fileSize = 0;     // from fstat on the open file (standard input: its copy)
    std::size_t fileBytesRead = 0;  // bytes of the file the reader took
    int systemError = 0;            // errno of the system call that failed, if one did
    bool folder = false;            // the path names a folder

    // Past the data, when the read went on and the load succeeded.
    ReverbFound reverb = ReverbFound::None;
    FileError reverbError = FileError::None;  // why the reverb area is incomplete
    MidiError reverbMidiError = MidiError::None;
    // Extent::Check: what kept the read from the end it reads on to; None when it got there.
    FileError cutOff = FileError::None;
    bool cutInsideMessage = false;
    MidiError cutMidiError = MidiError::None;

    bool ok() const { return error == FileError::None; }
    // Failed for what the file holds, not for how it could be read: only then may another
    // reading of the same file (as a single patch) tell more.
    bool contentFailed() const;
};

// The reason for a failed read, e.g. "file ends before the data is complete", or with the
// system's reason "cannot open the file for reading: No such file or directory".
std::string InputReason(const InputRead& read);
// Why an incomplete reverb area stopped, e.g. "file ends before the data is complete".
std::string ReverbReason(const InputRead& read);
// Extent::Check: empty when the read got to its end, else why not, e.g. "cut off inside a
// message".
std::string CutReason(const InputRead& read);

// Called each time a read of the file ends, with the survey of the bytes the reader took.
using Surveyed = std::function<void(const DumpSurvey&)>;

// Reads `input` with the window's set or patch reader. A file: regular files only (stat, or
// lstat for one met inside a folder, then fstat on the open file); one that changes while it is
// read is read once more, and fails with ChangedWhileRead if it changed again. Standard input:
// its copy. `stream` / `data` hold the data only when ok(); `reverb`, when given, the reverb area
// only when it is complete. The survey counts every byte read, those past the data included.
InputRead ReadSetInput(const InputName& input, Reading reading, SetStream& stream,
                       const Surveyed& surveyed = {}, Extent extent = Extent::Load,
                       ReverbArea* reverb = nullptr);
InputRead ReadPatchInput(const InputName& input, Reading reading, PatchData& data,
                         const Surveyed& surveyed = {}, Extent extent = Extent::Load);

// Reads `input` as convert reads it: as a set, and only when what it holds is not a set, once
// more as a single patch. `isSet` tells which read held, when one did; a failure reports the
// patch read's reason, unless that read too failed for content, when the set's says more.
InputRead ReadSetOrPatchInput(const InputName& input, SetStream& stream, PatchData& data,
                              bool& isSet);

}  // namespace bw
