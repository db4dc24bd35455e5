#include "tool/dump_input.h"

#include <sys/stat.h>

#include <array>
#include <optional>
#include <span>

#include "files/access/file_access.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/prefixed_source.h"
#include "files/codecs/set_file.h"

namespace bw {

namespace {

constexpr std::size_t kHeadBytes = 8;  // enough to tell a Standard MIDI File

struct ReaderResult {
    FileError error;
    FileForm form;
};

// One read of the open file from its first byte.
template <typename Reader>
void ReadOnce(FileSource& file, Reading reading, const Surveyed& surveyed, Reader& reader,
              InputRead& result) {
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
    const ReaderResult read = reader(*source);
    result.error = read.error;
    if (midi) {
        result.form = InputForm::MidiFile;
        result.midiFormat = midi->format();
        result.midiSysExEvents = midi->sysExEvents();
        result.fileBytesRead = midi->fileBytes();
        // The source fails as a read error; the reason is the file's.
        if (read.error != FileError::None) result.midiError = midi->error();
    } else {
        result.form =
            read.form == FileForm::SystemExclusive ? InputForm::SystemExclusive : InputForm::Raw;
        if (survey) result.fileBytesRead = survey->bytesRead();
    }
    if (survey) surveyed(*survey);
}

template <typename Reader>
InputRead ReadInput(const std::filesystem::path& path, Reading reading, const Surveyed& surveyed,
                    Reader&& reader) {
    InputRead result;
    // Opening a device can have effects of its own (a watchdog arms on open): what is not a
    // regular file is refused from its stat, unopened; the source checks the open file again.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        result.error = FileError::CannotOpen;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = FileError::NotRegularFile;
        return result;
    }
    FileSource file(path);
    if (!file.isOpen()) {
        result.error = file.openError();
        return result;
    }
    // As the window's loads do: read once more if the file changed under the read, refused if it
    // changed again; what was counted stays for check to show.
    const FileError changed = ReadUnchanged(file, [&](const FileStamp& before) {
        result = InputRead{};
        result.fileSize = static_cast<std::uint64_t>(before.size);
        ReadOnce(file, reading, surveyed, reader, result);
    });
    if (changed != FileError::None) {
        result.error = changed;
        result.midiError = MidiError::None;
    }
    return result;
}

}  // namespace

std::string InputReason(const InputRead& read) {
    if (read.midiError != MidiError::None) return std::string(DescribeMidiError(read.midiError));
    return std::string(DescribeFileError(read.error));
}

InputRead ReadSetInput(const std::filesystem::path& path, Reading reading, SetStream& stream,
                       const Surveyed& surveyed) {
    return ReadInput(path, reading, surveyed, [&](ByteSource& source) {
        const SetFileRead read = ReadSetFile(source);
        if (read.error == FileError::None) stream = read.stream;
        return ReaderResult{read.error, read.form};
    });
}

InputRead ReadPatchInput(const std::filesystem::path& path, Reading reading, PatchData& data,
                         const Surveyed& surveyed) {
    return ReadInput(path, reading, surveyed, [&](ByteSource& source) {
        const PatchFileRead read = ReadPatchFile(source);
        if (read.error == FileError::None) data = read.data;
        return ReaderResult{read.error, read.form};
    });
}

}  // namespace bw
