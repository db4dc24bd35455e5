/*
 * Takes dump bytes to the place OUT names, be it standard output or a file, and reports what stops
 * them. The set and patch writers encode into a buffer in memory and pass it, with the encoder's
 * result, to WriteEncodedOutput, which refuses a failed encoding and otherwise hands the bytes to
 * WriteOutput. So OUT is not touched until the whole dump exists in memory. OutputIsNotInput
 * stands apart from that path: the writers do not call it, so a command has to ask it before it
 * writes.
 */
#include "tool/dump_output.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "files/access/atomic_save.h"
#include "files/codecs/bulk_dump.h"
#include "files/codecs/patch_file.h"
#include "files/codecs/set_file.h"

namespace bw {

bool OutputIsNotInput(const InputName& in, const std::string& out, ToolOutput& output) {
    struct stat outStat {};
    if (out == "-") {
        // Standard output appending to a file (>>) is written as the data go, onto the input
        // itself when it is the same file.
        if (::fstat(output.outputDescriptor(), &outStat) != 0 || !S_ISREG(outStat.st_mode))
            return true;
    } else if (::stat(out.c_str(), &outStat) != 0) {
        return true;  // a new file, or one the save refuses
    }
    struct stat inStat {};
    // Standard input has no path to look up, so its open descriptor is asked instead.
    const int got = in.standardInput ? ::fstat(in.standardInput->fd(), &inStat)
                                     : ::stat(in.path.c_str(), &inStat);
    // Inode numbers repeat from one file system to another, so the device must match too. An input
    // that cannot be looked at counts as a different file.
    if (got != 0 || inStat.st_dev != outStat.st_dev || inStat.st_ino != outStat.st_ino) {
        return true;
    }
    output.fileFailed(out, "is the same file as " + EscapedPath(in.path) + "; nothing written");
    return false;
}

bool WriteOutput(const std::string& out, std::span<const std::uint8_t> bytes, ToolOutput& output) {
    if (out == "-") {
        output.bytes(bytes);
        return true;
    }
    int systemError = 0;
    const FileError error = SaveFileAtomically(std::filesystem::path(out), bytes, systemError);
    if (error == FileError::None) return true;
    std::string reason(DescribeFileError(error));
    // A system error of 0 means there is no system reason to add, and the description stands
    // alone.
    if (systemError != 0) reason += ": " + SystemReason(systemError);
    output.fileFailed(out, reason);
    return false;
}

bool WriteEncodedOutput(const InputName& in, const std::string& out, FileError encoded,
                        std::span<const std::uint8_t> bytes, ToolOutput& output) {
    if (encoded != FileError::None) {
        output.fileFailed(encoded == FileError::NotSevenBit ? in.path : out,
                          DescribeFileError(encoded));
        return false;
    }
    return WriteOutput(out, bytes, output);
}

bool WriteSetOutput(const InputName& in, const std::string& out, const SetStream& stream,
                    std::uint8_t device, ToolOutput& output) {
    // The buffer is passed on as a span, so it has to outlive the call below. After a failed
    // encoding its contents are ignored.
    std::vector<std::uint8_t> bytes;
    const FileError encoded = WriteSetFile(stream, bytes, {}, device);
    return WriteEncodedOutput(in, out, encoded, bytes, output);
}

bool WritePatchOutput(const InputName& in, const std::string& out, const PatchData& data,
                      std::uint8_t device, ToolOutput& output) {
    std::vector<std::uint8_t> bytes;
    const FileError encoded = WritePatchFile(data, bytes, device);
    return WriteEncodedOutput(in, out, encoded, bytes, output);
}

bool WriteSetKeepingReverb(const InputName& in, const std::string& out, const SetStream& stream,
                           ReverbFound reverb, const ReverbArea& area,
                           const ReadFailure& reverbFailure, std::uint8_t device,
                           ToolOutput& output) {
    if (reverb == ReverbFound::Complete) {
        std::vector<std::uint8_t> bytes;
        const FileError encoded = WriteBulkDump(stream, area, bytes, {}, device);
        return WriteEncodedOutput(in, out, encoded, bytes, output);
    }
    const bool written = WriteSetOutput(in, out, stream, device, output);
    // The note follows a successful write only, so a failed save is not also given a remark about
    // the reverb. It leaves the result true.
    if (written && reverb == ReverbFound::Incomplete) {
        output.fileNote(in.path, "the reverb area was incomplete and not written (" +
                                     DescribeReadFailure(reverbFailure) + ")");
    }
    return written;
}

}  // namespace bw
