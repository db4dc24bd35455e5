#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tool/dump_input.h"

namespace bw {

// One input of names, check or dups, or why a name given yields none.
struct InputEntry {
    InputName input;
    // Empty: the input is to be read. Otherwise the reason it is not: a failure of `input`
    // itself (a folder that cannot be read) when `failureNamesInput`, else a message of its own
    // that names no file to read (an empty name in a list: "F:N: invalid zero-length file name").
    std::string failure;
    bool failureNamesInput = true;
};

class ToolOutput;

// For an entry that yields no input: reports it (a failure under its name, or its own message),
// marks the run as failed and returns true. False for an entry to read.
bool ReportedFailure(const InputEntry& entry, ToolOutput& output);

// The names given to a command, read from a list of NUL-separated names (a file, or standard
// input as "-"). An empty name, or "-" in a list read from standard input (by any name: a list
// whose open file is standard input's), becomes an entry that fails with its own message; a last
// name without its NUL counts.
struct NameList {
    std::vector<InputEntry> entries;
    int systemError = 0;  // the list could not be opened or read
};
NameList ReadNameList(const std::string& from, StandardInput& standardInput);

// The files a command handles, in order: each entry given, and with `recursive` what lies below
// each folder among them, depth first, a folder's entries in the byte order of their names. A
// folder given is followed through links; inside it no link is followed, and only regular files
// named *.syx, *.d50, *.p50 or *.mid in any letter case are taken, everything else passed over.
class InputList {
  public:
    InputList(std::vector<InputEntry> given, bool recursive)
        : given_(std::move(given)), recursive_(recursive) {}

    // The next entry; nullopt after the last.
    std::optional<InputEntry> next();
    // The number of entries given (before any folder is descended into).
    std::size_t givenCount() const { return given_.size(); }

  private:
    struct Folder {
        std::string path;  // with the slash its entries' names follow
        struct Entry {
            std::string name;
            bool folder;
        };
        std::vector<Entry> entries;  // in byte order
        std::size_t next = 0;
        dev_t device = 0;
        ino_t inode = 0;
    };
    // Opens and lists the folder `path`; a failure to report, or empty.
    std::string enter(const std::string& path, bool followLinks);

    std::vector<InputEntry> given_;
    std::size_t nextGiven_ = 0;
    bool recursive_;
    std::vector<Folder> folders_;  // the folders being walked, outermost first
};

}  // namespace bw
