#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "files/access/file_access.h"
#include "files/codecs/byte_source.h"
#include "files/codecs/file_error.h"
#include "files/codecs/file_form.h"
#include "files/codecs/midi_file_source.h"
#include "files/codecs/prefixed_source.h"

namespace bw {

// What standard input held: outside its class, so that clang sees it complete where
// std::optional asks whether it can be made.
struct StandardInputCopy {
    std::vector<std::uint8_t> bytes;
    int systemError = 0;  // errno of a read that failed; the bytes are then not used
};

// Standard input, read into memory once, at the first reading that asks for it: up to the read
// limit and one byte more, all any reader takes before it stops (a reading of every set of a
// file allows more). Every reading of it is a reading of that copy, so nothing can change under
// it.
class StandardInput {
  public:
    explicit StandardInput(int fd = 0) : fd_(fd) {}
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    using Copy = StandardInputCopy;
    // Returns the copy, reading it first if no reading asked for it before.
    const Copy& copy();
    // Lets the copy hold up to `limit` bytes (and one more, to tell a longer input), reading on
    // where a copy made under a smaller limit stopped.
    void allow(std::size_t limit);
    int fd() const { return fd_; }

  private:
    void readOn();

    int fd_;
    std::size_t limit_ = kReadLimit;
    std::optional<Copy> copy_;
};

// A dump to open: a file by its path, or standard input.
struct DumpInput {
    std::filesystem::path path;
    StandardInput* standardInput = nullptr;  // set: read this copy, not the path
    bool followLinks = true;                 // false: a link itself is refused, as lstat sees it
    std::size_t midiReadLimit = kReadLimit;  // the most bytes of a Standard MIDI File parsed
};

// How a Standard MIDI File is read. The window's loads read it as the raw bytes it is without
// looking for one (NotLookedFor: the walk tells raw data from System Exclusive by the first byte,
// and the set load's goal, files_bench, has no room for a look at the first bytes first). The
// tool reads it as raw bytes, telling that it is one (AsRawBytes), or as the System Exclusive
// stream it records (AsRecordedStream), as convert does.
enum class MidiFileReading { NotLookedFor, AsRawBytes, AsRecordedStream };

// What one walk of a dump is handed beside its source.
struct DumpPass {
    // As the first bytes tell it (FormOfHead); nullopt when they were not looked at.
    std::optional<FileForm> form;
    std::uint64_t fileSize = 0;  // as the stat before the walk found it (standard input: its copy)
    // Set when a Standard MIDI File is read as its recorded stream: the source the walk reads.
    MidiFileSource* midi = nullptr;
    bool unreadable = false;  // the first bytes could not be read: the walk has nothing to read
};

// How the open of a dump and its walks ended.
struct DumpOpened {
    // None; the open's error (CannotOpen, NotRegularFile), or ReadUnchanged's (ChangedWhileRead,
    // ReadFailed, NotRegularFile). A walk's own failure is the walk's to report.
    FileError error = FileError::None;
    int systemError = 0;  // errno of the last system call that failed; 0 when none did
    bool folder = false;  // the path names a folder
};

namespace dump_open_detail {

// Walks `source` once from its first byte: unless `reading` is NotLookedFor, tells its form by
// the first bytes, then hands them on again, as if unread, through the MIDI file's recorded
// stream when it is one and asked for.
template <typename Walk>
void WalkOnce(ByteSource& source, MidiFileReading reading, std::uint64_t size,
              std::size_t midiReadLimit, Walk& walk) {
    DumpPass pass;
    pass.fileSize = size;
    if (reading == MidiFileReading::NotLookedFor) {
        walk(source, static_cast<const DumpPass&>(pass));
        return;
    }
    std::array<std::uint8_t, kFormHeadBytes> head{};
    std::size_t got = 0;
    while (got < head.size()) {
        const auto n = source.read(std::span(head).subspan(got));
        if (!n) {
            pass.unreadable = true;
            break;
        }
        if (*n == 0) break;
        got += *n;
    }
    const auto first = std::span<const std::uint8_t>(head).first(got);
    pass.form = FormOfHead(first);
    PrefixedSource replay(first, source);
    if (!pass.unreadable && pass.form == FileForm::MidiFile &&
        reading == MidiFileReading::AsRecordedStream) {
        MidiFileSource midi(replay, midiReadLimit);
        pass.midi = &midi;
        walk(static_cast<ByteSource&>(midi), static_cast<const DumpPass&>(pass));
        return;
    }
    walk(static_cast<ByteSource&>(replay), static_cast<const DumpPass&>(pass));
}

}  // namespace dump_open_detail

// The one way every load opens a dump, the window's and the tool's: opens `input` through
// FileSource (or takes standard input's copy), and calls `walk(source, pass)` with a source from
// the dump's first byte, read as `reading` asks, once, or once more when the file changed under
// the walk (ReadUnchanged). Returns how the open and the walks ended; the walk keeps what it
// read. The walk is not called when the open fails.
template <typename Walk>
DumpOpened OpenDump(const DumpInput& input, MidiFileReading reading, Walk&& walk) {
    DumpOpened opened;
    if (input.standardInput) {
        const StandardInput::Copy& copy = input.standardInput->copy();
        if (copy.systemError != 0) {
            opened.error = FileError::ReadFailed;
            opened.systemError = copy.systemError;
            return opened;
        }
        MemorySource source(copy.bytes);
        dump_open_detail::WalkOnce(source, reading, copy.bytes.size(), input.midiReadLimit, walk);
        return opened;
    }
    FileSource file(input.path, input.followLinks);
    if (!file.isOpen()) {
        opened.error = file.openError();
        opened.systemError = file.systemError();
        opened.folder = file.namesFolder();
        return opened;
    }
    opened.error = ReadUnchanged(file, [&](const FileStamp& before) {
        dump_open_detail::WalkOnce(file, reading, static_cast<std::uint64_t>(before.size),
                                   input.midiReadLimit, walk);
    });
    opened.systemError = file.systemError();
    return opened;
}

}  // namespace bw
