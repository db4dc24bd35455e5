#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/patch.h"
#include "files/codecs/dump_survey.h"
#include "files/codecs/file_error.h"
#include "files/codecs/midi_file_source.h"

namespace bw {

// How a file is read: as the window reads it (first byte F0h: System Exclusive, else raw), or as
// convert reads it, where a Standard MIDI File gives the System Exclusive stream it records.
enum class Reading { Window, Convert };

enum class InputForm { Raw, SystemExclusive, MidiFile };

// What became of one read of a file. A failure has error set; for a MIDI file whose stream could
// not be built, midiError says why.
struct InputRead {
    FileError error = FileError::None;
    MidiError midiError = MidiError::None;
    InputForm form = InputForm::Raw;
    bool midiFile = false;  // the file starts with a Standard MIDI File header
    int midiFormat = -1;
    std::size_t midiSysExEvents = 0;
    std::uint64_t fileSize = 0;     // from fstat on the open file
    std::size_t fileBytesRead = 0;  // bytes of the file the reader took

    bool ok() const { return error == FileError::None; }
};

// The reason for a failed read, e.g. "file ends before the data is complete".
std::string InputReason(const InputRead& read);

// Called each time a read of the file ends, with the survey of the bytes the reader took.
using Surveyed = std::function<void(const DumpSurvey&)>;

// Reads `path` (its bytes as given) with the window's set or patch reader: regular files only
// (stat, then fstat on the open file). A file that changes while it is read is read once more,
// and fails with ChangedWhileRead if it changed again. `stream` / `data` hold the data only when
// ok().
InputRead ReadSetInput(const std::filesystem::path& path, Reading reading, SetStream& stream,
                       const Surveyed& surveyed = {});
InputRead ReadPatchInput(const std::filesystem::path& path, Reading reading, PatchData& data,
                         const Surveyed& surveyed = {});

}  // namespace bw
