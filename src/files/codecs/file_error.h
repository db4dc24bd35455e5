#pragma once

#include <string_view>

#include "files/codecs/file_form.h"  // the form a load reports beside its error

namespace bw {

// Every way a file load or save of this layer can fail. The window maps each failure of a command
// to that command's own fixed message; these values are for logs and tests.
enum class FileError {
    None,
    CannotOpen,    // the file cannot be opened for reading (missing, a directory, no access)
    ReadFailed,    // the system reported an error while reading
    Truncated,     // the file ends before the last data byte needed (also: an empty file)
    BadFraming,    // a data message that ends (F7h) before its checksum: at offset 8 or earlier
    NotSevenBit,   // data holds a byte of 80h or above, which System Exclusive cannot carry
    SumOverflow,   // a message's checksum sum would pass 32,767 (data bytes of 80h and above)
    CannotCreate,  // the save cannot start: no temporary file beside the target, or a bad target
    CannotWrite,   // writing, flushing or replacing the target failed
    // Loads
    NotRegularFile,    // the path names a FIFO, a device, a socket or a directory, not a file
    StatusByte,        // a status byte other than real-time inside a System Exclusive message
    OutsideMessage,    // a byte other than F0h or real-time after an F7h, where a message belongs
    OverReadLimit,     // the walk read more bytes than any real dump needs without completing
    ChangedWhileRead,  // another program kept changing the file while it was read
    // Saves
    TargetNotRegular,  // the file to replace is a FIFO, a device or a socket
    UnsafeLink,        // a link on the way or the target lies in a sticky shared folder, another's
    CannotKeepMetadata,  // the old file's owner, mode, ACL or attributes cannot be carried over
    BadName,             // the path holds a NUL byte, which would cut the name short
};

// A short technical description, e.g. "file ends before the data is complete".
std::string_view DescribeFileError(FileError error);

}  // namespace bw
