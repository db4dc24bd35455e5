#include "tool/dump_input.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <span>

#include "files/access/file_access.h"
#include "files/codecs/byte_source.h"
#include "files/codecs/dump_walk.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/prefixed_source.h"
#include "files/codecs/set_file.h"
#include "tool/tool_output.h"

namespace bw {

namespace {

constexpr std::size_t kHeadBytes = 8;  // enough to tell a Standard MIDI File

// The rest of a MIDI file, parsed to its end: a track whose length runs past the end of the file
// shows only there. Other faults after the data (a long sequence past the read limit among
// them) leave what convert reads whole.
MidiError DrainMidi(MidiFileSource& midi) {
    std::array<std::uint8_t, 4096> scratch{};
    for (;;) {
        const auto got = midi.read(scratch);
        if (!got)
            return midi.error() == MidiError::PastFile ? MidiError::PastFile : MidiError::None;
        if (*got == 0) return MidiError::None;
    }
}

// One read of the open file from its first byte. `reader(source, result)` walks the source and
// fills in the result's error, form and what it found past the data.
template <typename Reader>
void ReadOnce(ByteSource& file, Reading reading, Extent extent, const Surveyed& surveyed,
              Reader& reader, InputRead& result) {
    // The first bytes tell the kind of file; the reader then gets them again, as if unread.
    std::array<std::uint8_t, kHeadBytes> head{};
    std::size_t got = 0;
    while (got < head.size()) {
        const auto n = file.read(std::span(head).subspan(got));
        if (!n) {
            result.error = FileError::ReadFailed;
            return;
        }
        if (*n == 0) break;
        got += *n;
    }
    const auto first = std::span<const std::uint8_t>(head).first(got);
    result.midiFile = IsMidiFileHeader(first);
    PrefixedSource replay(first, file);
    ByteSource* source = &replay;
    std::optional<MidiFileSource> midi;
    if (result.midiFile && reading == Reading::Convert) {
        midi.emplace(replay);
        source = &*midi;
    }
    std::optional<DumpSurvey> survey;
    if (surveyed) {
        survey.emplace(*source);
        source = &*survey;
    }
    reader(*source, result);
    if (midi) {
        result.form = FileForm::MidiFile;
        result.midiFormat = midi->format();
        result.midiSysExEvents = midi->sysExEvents();
        result.fileBytesRead = midi->fileBytes();
        // The source fails as a read error; the reason is the file's.
        if (result.error != FileError::None) result.midiError = midi->error();
        if (result.reverbError == FileError::ReadFailed) result.reverbMidiError = midi->error();
        if (result.cutOff == FileError::ReadFailed) result.cutMidiError = midi->error();
        if (result.ok() && extent == Extent::Check && result.cutOff == FileError::None) {
            result.cutMidiError = DrainMidi(*midi);
            if (result.cutMidiError != MidiError::None) result.cutOff = FileError::ReadFailed;
        }
    } else if (survey) {
        result.fileBytesRead = survey->bytesRead();
    }
    if (survey) surveyed(*survey);
}

void SetCut(InputRead& result, FileError error, const DumpWalk& walk) {
    result.cutOff = error;
    result.cutInsideMessage = walk.insideMessage();
}

template <typename Reader>
InputRead ReadStandardInput(StandardInput& input, Reading reading, Extent extent,
                            const Surveyed& surveyed, Reader&& reader) {
    InputRead result;
    const StandardInput::Copy& copy = input.copy();
    if (copy.systemError != 0) {
        result.error = FileError::ReadFailed;
        result.systemError = copy.systemError;
        return result;
    }
    result.fileSize = copy.bytes.size();
    MemorySource source(copy.bytes);
    ReadOnce(source, reading, extent, surveyed, reader, result);
    return result;
}

template <typename Reader>
InputRead ReadInput(const InputName& input, Reading reading, Extent extent,
                    const Surveyed& surveyed, Reader&& reader) {
    if (input.standardInput) {
        return ReadStandardInput(*input.standardInput, reading, extent, surveyed, reader);
    }
    InputRead result;
    // Opened as the window's loads open a file: what is not a regular file is refused unopened.
    FileSource file = input.folder
                          ? FileSource(input.folder->fd(), input.nameInFolder, input.followLinks)
                          : FileSource(std::filesystem::path(input.path), input.followLinks);
    if (!file.isOpen()) {
        result.error = file.openError();
        result.systemError = file.systemError();
        result.folder = file.namesFolder();
        return result;
    }
    // Read as the window's loads read: once more if the file changed under the read, refused if
    // it changed again; what was counted stays for check to show.
    const FileError changed = ReadUnchanged(file, [&](const FileStamp& before) {
        result = InputRead{};
        result.fileSize = static_cast<std::uint64_t>(before.size);
        ReadOnce(file, reading, extent, surveyed, reader, result);
    });
    if (changed != FileError::None) {
        result.error = changed;
        result.midiError = MidiError::None;
    }
    const bool systemFailed =
        result.error == FileError::ReadFailed &&
        (result.midiError == MidiError::None || result.midiError == MidiError::ReadFailed);
    if (systemFailed) result.systemError = file.systemError();
    return result;
}

}  // namespace

HeldFolder::~HeldFolder() {
    if (fd_ >= 0) ::close(fd_);
}

const StandardInput::Copy& StandardInput::copy() {
    if (copy_) return *copy_;
    Copy& copy = copy_.emplace();
    const std::size_t limit = kReadLimit + 1;
    copy.bytes.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd_, copy.bytes.data() + got, limit - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor left non-blocking by whoever started us: wait for the bytes.
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        copy.systemError = errno;
        break;
    }
    copy.bytes.resize(got);
    copy.bytes.shrink_to_fit();
    return copy;
}

bool InputRead::contentFailed() const {
    switch (error) {
        case FileError::None:
        case FileError::CannotOpen:
        case FileError::NotRegularFile:
        case FileError::ChangedWhileRead:
            return false;
        case FileError::ReadFailed:
            // A MIDI file's fault reaches the reader as a failed read of its stream.
            return midiError != MidiError::None && midiError != MidiError::ReadFailed;
        default:
            return true;
    }
}

std::string InputReason(const InputRead& read) {
    if (read.folder) return "is a folder";
    std::string reason = read.midiError != MidiError::None
                             ? std::string(DescribeMidiError(read.midiError))
                             : std::string(DescribeFileError(read.error));
    if (read.systemError != 0) reason += ": " + SystemReason(read.systemError);
    return reason;
}

std::string ReverbReason(const InputRead& read) {
    if (read.reverbMidiError != MidiError::None) {
        return std::string(DescribeMidiError(read.reverbMidiError));
    }
    return std::string(DescribeFileError(read.reverbError));
}

std::string CutReason(const InputRead& read) {
    if (read.cutMidiError == MidiError::PastFile) return "cut off inside a MIDI chunk";
    if (read.cutMidiError != MidiError::None) {
        return std::string(DescribeMidiError(read.cutMidiError));
    }
    if (read.cutOff == FileError::Truncated) {
        return read.cutInsideMessage ? "cut off inside a message" : "cut off between messages";
    }
    if (read.cutOff == FileError::None) return {};
    return std::string(DescribeFileError(read.cutOff));
}

InputRead ReadSetInput(const InputName& input, Reading reading, SetStream& stream,
                       const Surveyed& surveyed, Extent extent, ReverbArea* reverb) {
    return ReadInput(input, reading, extent, surveyed, [&](ByteSource& source, InputRead& result) {
        DumpWalk walk(source);
        SetStream cells;
        const DumpRead done = walk.read(cells);
        result.error = done.error;
        result.form = done.form;
        if (!result.ok()) return;
        stream = cells;
        if (extent == Extent::Load || done.form != FileForm::SystemExclusive) return;
        ReverbArea area;
        const AfterSet after = ReadAfterSet(walk, area, extent == Extent::Check);
        result.reverb = after.reverb;
        result.reverbError = after.reverbError;
        result.cutOff = after.cutOff;
        result.cutInsideMessage = after.cutInsideMessage;
        if (reverb) *reverb = area;
    });
}

InputRead ReadPatchInput(const InputName& input, Reading reading, PatchData& data,
                         const Surveyed& surveyed, Extent extent) {
    return ReadInput(input, reading, extent, surveyed, [&](ByteSource& source, InputRead& result) {
        DumpWalk walk(source);
        PatchData cells;
        const DumpRead done = walk.read(cells);
        result.error = done.error;
        result.form = done.form;
        if (!result.ok()) return;
        data = cells;
        if (extent == Extent::Check && done.form == FileForm::SystemExclusive) {
            SetCut(result, walk.finishMessage(), walk);
        }
    });
}

InputRead ReadSetOrPatchInput(const InputName& input, SetStream& stream, PatchData& data,
                              bool& isSet) {
    isSet = true;
    const InputRead set = ReadSetInput(input, Reading::Convert, stream);
    // One that could not be read as a whole says nothing about what it holds.
    if (set.ok() || !set.contentFailed()) return set;
    isSet = false;
    const InputRead patch = ReadPatchInput(input, Reading::Convert, data);
    return patch.ok() || !patch.contentFailed() ? patch : set;
}

}  // namespace bw
