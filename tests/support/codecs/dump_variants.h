#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/codecs/file_error.h"
#include "support/codecs/dump_fixtures.h"

namespace bw::fixtures {

// One file a reader is given, and what it must make of it.
struct DumpVariant {
    std::string name;
    std::vector<std::uint8_t> bytes;
    FileError error;
    FileForm form;
    std::optional<std::vector<std::uint8_t>> cells;  // expected on success
};

// What sets one reader's variants apart: its cells, its own file, and values picked to suit its
// size.
struct DumpSubject {
    std::vector<std::uint8_t> sample;  // the cells every successful read must give
    std::vector<std::uint8_t> own;     // `sample` as the writer writes it
    DumpLayout layout;                 // how `own` frames the cells
    std::uint32_t otherAddress;        // a first address other than the writer's
    std::size_t extraMessages;         // messages after the data
    std::size_t rawExtraBytes;         // bytes after raw data
    std::size_t f0ExtraBytes;          // bytes after raw data that starts with F0h
    std::size_t f7hDataByte;           // the data byte an F7h replaces
};

// The variants the single-patch and the set reader treat alike: other framings of the same data,
// raw data exact and longer, raw data starting with F0h, misplaced end marks, short files, and
// the bytes of MIDI captures: real-time bytes anywhere, and other status bytes.
std::vector<DumpVariant> SharedDumpVariants(const DumpSubject& subject);

}  // namespace bw::fixtures
