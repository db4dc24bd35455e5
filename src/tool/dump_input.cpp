/*
 * Reads sets and patches from dump files or standard input and words the reason when a read falls
 * short. Each reader passes a lambda to ReadInput, which has OpenDump run ReadOnce for a pass over
 * the bytes; the lambda drives a DumpWalk and fills in the InputRead. A pass may be repeated from
 * the first byte, so a lambda must reset or overwrite what an earlier one left. Failures are built
 * in layers: the lambda sets the file error, ReadOnce adds the MIDI fault, and ReadInput adds the
 * opening's error and the system's errno.
 */
#include "tool/dump_input.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <span>

#include "files/access/dump_open.h"
#include "files/codecs/byte_source.h"
#include "files/codecs/dump_walk.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"
#include "tool/tool_output.h"

namespace bw {

namespace {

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

// One walk of the dump from its first byte. `reader(source, result)` walks the source and fills in
// the result's failure, form and what it found past the data.
template <typename Reader>
void ReadOnce(ByteSource& dump, const DumpPass& pass, Extent extent, const Surveyed& surveyed,
              Reader& reader, InputRead& result) {
    if (pass.unreadable) {
        result.failure.error = FileError::ReadFailed;
        return;
    }
    result.midiFile = pass.form == FileForm::MidiFile;
    ByteSource* source = &dump;
    // Declared outside the if because source points into it until the reader is done and surveyed
    // has been called.
    std::optional<DumpSurvey> survey;
    if (surveyed) {
        survey.emplace(*source);
        source = &*survey;
    }
    reader(*source, result);
    if (MidiFileSource* midi = pass.midi) {
        // Replaces the form the reader stored. The reader sees only the stream the MIDI file
        // records, so its own tests for SystemExclusive still work inside the lambda.
        result.form = FileForm::MidiFile;
        result.midiFormat = midi->format();
        result.midiSysExEvents = midi->sysExEvents();
        result.fileBytesRead = midi->fileBytes();
        // The source fails as a read error; the reason is the file's.
        if (result.failure.failed()) result.failure.midiError = midi->error();
        for (ReadFailure* after : {&result.reverbFailure, &result.ending}) {
            if (after->error == FileError::ReadFailed) after->midiError = midi->error();
        }
        // Runs only when the ending has no fault yet, so a reason the reader already found is not
        // overwritten.
        if (result.ok() && extent == Extent::ToTheEnd && !result.ending.failed()) {
            result.ending.midiError = DrainMidi(*midi);
            if (result.ending.midiError != MidiError::None) {
                result.ending.error = FileError::ReadFailed;
            }
        }
    } else if (survey) {
        // Only a survey counts the bytes of a file that is not MIDI; without one fileBytesRead
        // stays 0.
        result.fileBytesRead = survey->bytesRead();
    }
    if (survey) surveyed(*survey);
}

DumpInput Opened(const InputName& input, std::size_t midiReadLimit) {
    DumpInput opened{input.path, input.standardInput, input.followLinks, midiReadLimit};
    if (input.folder) {
        // The descriptor is borrowed, not duplicated: input's shared HeldFolder must stay alive
        // until the opening is over.
        opened.folder = input.folder->fd();
        opened.nameInFolder = input.nameInFolder;
    }
    return opened;
}

template <typename Reader>
InputRead ReadInput(const InputName& input, MidiFileReading reading, Extent extent,
                    const Surveyed& surveyed, Reader&& reader,
                    std::size_t midiReadLimit = kReadLimit) {
    InputRead result;
    bool walked = false;
    // What counted in the last walk stays for check to show.
    const DumpOpened opened = OpenDump(Opened(input, midiReadLimit), reading,
                                       [&](ByteSource& source, const DumpPass& pass) {
                                           walked = true;
                                           // Starts each pass from a blank result, so that a
                                           // repeated read keeps nothing of the one before.
                                           result = InputRead{};
                                           result.fileSize = pass.fileSize;
                                           ReadOnce(source, pass, extent, surveyed, reader, result);
                                       });
    ReadFailure& failure = result.failure;
    // No pass ran, so the opening's error is all there is to report.
    if (!walked) {
        failure.error = opened.error;
        failure.systemError = opened.systemError;
        failure.folder = opened.folder;
        return result;
    }
    if (opened.error != FileError::None) {
        failure.error = opened.error;
        // DescribeReadFailure prefers a MIDI fault to the file error, so one left from the walk
        // would hide the error that replaced it.
        failure.midiError = MidiError::None;
    }
    // A fault in a MIDI file's content also arrives as ReadFailed. The errno is attached only when
    // the reading itself failed, or the message would add an unrelated system reason.
    const bool systemFailed =
        failure.error == FileError::ReadFailed &&
        (failure.midiError == MidiError::None || failure.midiError == MidiError::ReadFailed);
    if (systemFailed) failure.systemError = opened.systemError;
    return result;
}

void EndedAt(const DumpWalk& walk, FileError error, ReadFailure& ending) {
    ending.error = error;
    ending.insideMessage = walk.insideMessage();
}

// The device IDs a survey met since the last call, added to `set`'s.
void TakeDevices(DumpSurvey* survey, FoundSet& set) {
    if (!survey) return;
    for (const std::uint8_t id : survey->devices()) {
        // A set is passed here again after its reverb area, so an ID already listed must not be
        // added twice.
        if (std::find(set.devices.begin(), set.devices.end(), id) == set.devices.end()) {
            set.devices.push_back(id);
        }
    }
    std::sort(set.devices.begin(), set.devices.end());
    // Without this the next set would inherit the IDs of the sets before it.
    survey->forgetDevices();
}

// After the first set's data: each further set, and a reverb area right after a set, each read
// within the walk's limit from the end of what came before.
void ReadFurtherSets(DumpWalk& walk, std::size_t most, SetsRead& found, ReadFailure& ending,
                     DumpSurvey* devices) {
    // A single data byte is read first, because its address decides whether a reverb area or
    // another set begins there.
    std::array<std::uint8_t, 1> next{};
    for (;;) {
        walk.renewLimit();
        FileError error = walk.readNextCells(next);
        if (error != FileError::None) {
            // The end of the file between messages is the clean end.
            if (error != FileError::Truncated || walk.insideMessage()) EndedAt(walk, error, ending);
            return;
        }
        // Needs at least one set in found; ReadEverySet puts the first one there before calling.
        FoundSet& last = found.sets.back();
        if (walk.firstCellAddress() == kReverbAddress && last.reverb == ReverbFound::None) {
            // The byte already taken is the first of the area, so only the rest is read. The set's
            // bytes are joined the same way below.
            last.area[0] = next[0];
            error = walk.readNextCells(std::span(last.area).subspan(1));
            if (error == FileError::None) {
                last.reverb = ReverbFound::Complete;
                TakeDevices(devices, last);
                continue;
            }
            last.reverb = ReverbFound::Incomplete;
            last.reverbFailure.error = error;
            last.reverbFailure.insideMessage = walk.insideMessage();
            last.area.fill(0);
            // The first byte was read on its own and is added back: with 99 more filled before the
            // stop, 100 are reported.
            found.dataBytesAfter = 1 + walk.cellsFilled();
            EndedAt(walk, error, ending);
            return;
        }
        // Checked after the reverb test, so the last wanted set still gets its area. With most = 1
        // the walk ends at the first data byte that belongs to neither.
        if (found.sets.size() >= most) return;
        // Adding an element may move the vector's contents, so last must not be used from here on.
        FoundSet& set = found.sets.emplace_back();
        set.stream[0] = next[0];
        error = walk.readNextCells(std::span(set.stream).subspan(1));
        // Taken before the error check: if the set is cut short, its IDs are dropped together with
        // it.
        TakeDevices(devices, set);
        if (error != FileError::None) {
            found.sets.pop_back();
            found.dataBytesAfter = 1 + walk.cellsFilled();
            EndedAt(walk, error, ending);
            return;
        }
    }
}

}  // namespace

HeldFolder::~HeldFolder() {
    if (fd_ >= 0) ::close(fd_);
}

bool InputRead::contentFailed() const {
    switch (failure.error) {
        case FileError::None:
        case FileError::CannotOpen:
        case FileError::NotRegularFile:
        case FileError::ChangedWhileRead:
            return false;
        case FileError::ReadFailed:
            // A MIDI file's fault reaches the reader as a failed read of its stream.
            return failure.midiError != MidiError::None &&
                   failure.midiError != MidiError::ReadFailed;
        // The remaining errors, Truncated among them, concern the bytes that were read, so another
        // reading of them may succeed.
        default:
            return true;
    }
}

std::string DescribeReadFailure(const ReadFailure& failure) {
    if (!failure.failed()) return {};
    if (failure.folder) return "is a folder";
    if (failure.part == ReadPart::Ending) {
        // Where the reading on stopped says more than that the file ended.
        if (failure.midiError == MidiError::PastFile) return "cut off inside a MIDI chunk";
        if (failure.midiError == MidiError::None && failure.error == FileError::Truncated) {
            return failure.insideMessage ? "cut off inside a message" : "cut off between messages";
        }
    }
    // The MIDI fault comes first because the file error beside it may say no more than that a read
    // failed.
    std::string reason = failure.midiError != MidiError::None
                             ? std::string(DescribeMidiError(failure.midiError))
                             : std::string(DescribeFileError(failure.error));
    if (failure.systemError != 0) reason += ": " + SystemReason(failure.systemError);
    return reason;
}

Surveyed KeepDevices(std::vector<std::uint8_t>& devices) {
    // Holds a reference, so the vector must outlive the returned function. It assigns rather than
    // appends: after a repeated read only the last pass's IDs remain.
    return [&devices](const DumpSurvey& survey) { devices = survey.devices(); };
}

InputRead ReadSetInput(const InputName& input, MidiFileReading reading, SetStream& stream,
                       const Surveyed& surveyed, Extent extent, ReverbArea* reverb) {
    return ReadInput(input, reading, extent, surveyed, [&](ByteSource& source, InputRead& result) {
        DumpWalk walk(source);
        // Filled locally first, so a failed walk leaves the caller's stream as it was.
        SetStream cells;
        const DumpRead done = walk.read(cells);
        result.failure.error = done.error;
        result.form = done.form;
        if (!result.ok()) return;
        stream = cells;
        if (extent == Extent::DataOnly || done.form != FileForm::SystemExclusive) return;
        ReverbArea area;
        const AfterSet after = ReadAfterSet(walk, area, extent == Extent::ToTheEnd);
        result.reverb = after.reverb;
        result.reverbFailure.error = after.reverbError;
        result.ending.error = after.cutOff;
        result.ending.insideMessage = after.cutInsideMessage;
        if (reverb) *reverb = area;
    });
}

InputRead ReadPatchInput(const InputName& input, MidiFileReading reading, PatchData& data,
                         const Surveyed& surveyed, Extent extent) {
    return ReadInput(input, reading, extent, surveyed, [&](ByteSource& source, InputRead& result) {
        DumpWalk walk(source);
        PatchData cells;
        const DumpRead done = walk.read(cells);
        result.failure.error = done.error;
        result.form = done.form;
        if (!result.ok()) return;
        data = cells;
        // Only ToTheEnd reads on here; ThroughReverbArea has no effect on a patch.
        if (extent == Extent::ToTheEnd && done.form == FileForm::SystemExclusive) {
            result.ending.error = walk.finishMessage();
            result.ending.insideMessage = walk.insideMessage();
        }
    });
}

SetsRead ReadEverySet(const InputName& input, MidiFileReading reading, const Surveyed& surveyed,
                      std::size_t most, bool devices) {
    SetsRead found;
    if (input.standardInput) input.standardInput->allow(kEverySetInputLimit);
    // Without a limit on the sets, the rest of the file is judged too. With one, DataOnly keeps
    // ReadOnce from reading a MIDI file on to its end.
    const Extent extent =
        most == std::numeric_limits<std::size_t>::max() ? Extent::ToTheEnd : Extent::DataOnly;
    found.read = ReadInput(
        input, reading, extent, surveyed,
        [&](ByteSource& source, InputRead& result) {
            // A file that changed under the read is read once more, from its first set.
            found.sets.clear();
            found.dataBytesAfter = 0;
            std::optional<DumpSurvey> survey;
            // A survey of its own, since TakeDevices clears the IDs as it goes; the caller's
            // survey, when there is one, keeps its full list.
            if (devices) survey.emplace(source);
            DumpWalk walk(survey ? static_cast<ByteSource&>(*survey) : source);
            const DumpRead done = walk.read(found.sets.emplace_back().stream);
            DumpSurvey* const seen = survey ? &*survey : nullptr;
            TakeDevices(seen, found.sets.back());
            result.failure.error = done.error;
            result.form = done.form;
            if (!result.ok()) {
                found.sets.clear();
                return;
            }
            if (done.form == FileForm::SystemExclusive) {
                ReadFurtherSets(walk, most, found, result.ending, seen);
            }
            // Copied up so that the InputRead tells about the first set's area as one from
            // ReadSetInput would.
            result.reverb = found.sets.front().reverb;
            result.reverbFailure = found.sets.front().reverbFailure;
        },
        kEverySetInputLimit);
    // A failure can also be set after the lambda has returned, for instance when the file changed
    // while it was read, so the sets are emptied here again.
    if (!found.read.ok()) found.sets.clear();
    // Standard input's copy ends at its limit with one byte more: an input that goes on.
    ReadFailure& ending = found.read.ending;
    const bool toTheEnd = extent == Extent::ToTheEnd && found.read.ok();
    // A truncated ending may be no more than the copy's own end, so it gives way to OverReadLimit;
    // another fault keeps its reason.
    if (toTheEnd && input.standardInput &&
        (!ending.failed() || ending.error == FileError::Truncated) &&
        input.standardInput->copy().bytes.size() > kEverySetInputLimit) {
        ending.error = FileError::OverReadLimit;
    }
    return found;
}

std::string NoSuchSet(std::size_t held, std::size_t k) {
    return "holds " + std::to_string(held) + (held == 1 ? " set" : " sets") + ", no set " +
           std::to_string(k);
}

DataBytesRead CountDataBytes(const InputName& input, MidiFileReading reading) {
    DataBytesRead counted;
    if (input.standardInput) input.standardInput->allow(kEverySetInputLimit);
    counted.read = ReadInput(
        input, reading, Extent::ToTheEnd, {},
        [&](ByteSource& source, InputRead& result) {
            counted.dataBytes = 0;
            DumpWalk walk(source);
            std::array<std::uint8_t, 4096> cells{};
            // One byte is enough for the walk to settle the form and whether there is data at all;
            // it is counted below as the initial 1.
            const DumpRead done = walk.read(std::span(cells).first(1));
            result.failure.error = done.error;
            result.form = done.form;
            if (!result.ok() || done.form != FileForm::SystemExclusive) return;
            counted.dataBytes = 1;
            for (;;) {
                walk.renewLimit();
                const FileError error = walk.readNextCells(cells);
                // Added before the error is looked at, so the last, partly filled buffer counts:
                // 5000 data bytes come to 1 + 4096 + 903.
                counted.dataBytes += walk.cellsFilled();
                if (error == FileError::None) continue;
                if (error != FileError::Truncated || walk.insideMessage()) {
                    EndedAt(walk, error, result.ending);
                }
                return;
            }
        },
        kEverySetInputLimit);
    return counted;
}

InputRead ReadSetOrPatchInput(const InputName& input, SetStream& stream, PatchData& data,
                              bool& isSet, const Surveyed& surveyed, Extent extent,
                              ReverbArea* reverb) {
    isSet = true;
    const InputRead set =
        ReadSetInput(input, MidiFileReading::AsRecordedStream, stream, surveyed, extent, reverb);
    // One that could not be read as a whole says nothing about what it holds.
    if (set.ok() || !set.contentFailed()) return set;
    isSet = false;
    // surveyed runs for this read as well, so a callback that assigns, as KeepDevices does, ends
    // up with the patch read's result.
    const InputRead patch =
        ReadPatchInput(input, MidiFileReading::AsRecordedStream, data, surveyed);
    return patch.ok() || !patch.contentFailed() ? patch : set;
}

bool HoldsSinglePatch(const InputName& file, const InputRead& setRead) {
    if (!setRead.contentFailed()) return false;
    PatchData data;
    std::optional<std::uint32_t> first;
    const InputRead patch = ReadPatchInput(file, MidiFileReading::AsRecordedStream, data,
                                           [&](const DumpSurvey& s) { first = s.firstAddress(); });
    if (!patch.ok()) return false;
    // Raw data of exactly two patches or more is taken for a set cut short.
    if (patch.form == FileForm::Raw) return patch.fileSize < std::uint64_t{2} * kPatchBytes;
    // An empty first never equals 0, so a dump in which no address was seen is not taken for a
    // patch.
    return first == 0u;
}

std::vector<std::uint8_t> FirstSetDevices(const InputName& input, std::vector<std::uint8_t> seen) {
    // With one ID or none there is nothing to tell apart, which spares the second read.
    if (seen.size() <= 1) return seen;
    SetsRead found = ReadEverySet(input, MidiFileReading::AsRecordedStream, {}, 1, true);
    // If the second read fails, the IDs already seen are the best answer left.
    if (!found.read.ok()) return seen;
    return std::move(found.sets.front().devices);
}

}  // namespace bw
