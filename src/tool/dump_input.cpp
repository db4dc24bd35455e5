#include "tool/dump_input.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <span>

#include "files/access/file_access.h"
#include "files/codecs/byte_source.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/prefixed_source.h"
#include "files/codecs/set_file.h"
#include "tool/tool_output.h"

namespace bw {

namespace {

constexpr std::size_t kHeadBytes = 8;  // enough to tell a Standard MIDI File

struct ReaderResult {
    FileError error;
    FileForm form;
};

// One read of the open file from its first byte.
template <typename Reader>
void ReadOnce(ByteSource& file, Reading reading, const Surveyed& surveyed, Reader& reader,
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
InputRead ReadStandardInput(StandardInput& input, Reading reading, const Surveyed& surveyed,
                            Reader&& reader) {
    InputRead result;
    const StandardInput::Copy& copy = input.copy();
    if (copy.systemError != 0) {
        result.error = FileError::ReadFailed;
        result.systemError = copy.systemError;
        return result;
    }
    result.fileSize = copy.bytes.size();
    MemorySource source(copy.bytes);
    ReadOnce(source, reading, surveyed, reader, result);
    return result;
}

template <typename Reader>
InputRead ReadInput(const InputName& input, Reading reading, const Surveyed& surveyed,
                    Reader&& reader) {
    if (input.standardInput)
        return ReadStandardInput(*input.standardInput, reading, surveyed, reader);
    InputRead result;
    const std::string& path = input.path;
    // Opening a device can have effects of its own (a watchdog arms on open): what is not a
    // regular file is refused from its stat, unopened; the source checks the open file again.
    struct stat st {};
    if ((input.followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        result.error = FileError::CannotOpen;
        result.systemError = errno;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = FileError::NotRegularFile;
        result.folder = S_ISDIR(st.st_mode);
        return result;
    }
    FileSource file(std::filesystem::path(path), input.followLinks);
    if (!file.isOpen()) {
        result.error = file.openError();
        result.systemError = file.systemError();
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
    const bool systemFailed =
        result.error == FileError::ReadFailed &&
        (result.midiError == MidiError::None || result.midiError == MidiError::ReadFailed);
    if (systemFailed) result.systemError = file.systemError();
    return result;
}

}  // namespace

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

InputRead ReadSetInput(const InputName& input, Reading reading, SetStream& stream,
                       const Surveyed& surveyed) {
    return ReadInput(input, reading, surveyed, [&](ByteSource& source) {
        const SetFileRead read = ReadSetFile(source);
        if (read.error == FileError::None) stream = read.stream;
        return ReaderResult{read.error, read.form};
    });
}

InputRead ReadPatchInput(const InputName& input, Reading reading, PatchData& data,
                         const Surveyed& surveyed) {
    return ReadInput(input, reading, surveyed, [&](ByteSource& source) {
        const PatchFileRead read = ReadPatchFile(source);
        if (read.error == FileError::None) data = read.data;
        return ReaderResult{read.error, read.form};
    });
}

}  // namespace bw
