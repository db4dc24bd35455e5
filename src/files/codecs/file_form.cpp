/*
 * Tells a file's form from its leading bytes alone; the caller does the reading.
 */
#include "files/codecs/file_form.h"

#include "files/codecs/midi_file_source.h"

namespace bw {

FileForm FormOfHead(std::span<const std::uint8_t> head) {
    if (IsMidiFileHeader(head)) return FileForm::MidiFile;
    // The emptiness test must come first, as it guards head[0].
    if (!head.empty() && head[0] == 0xF0) return FileForm::SystemExclusive;
    return FileForm::Raw;
}

}  // namespace bw
