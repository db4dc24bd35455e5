/*
 * Maps each FileError value to one fixed English phrase through a single switch that has a case
 * for every enumerator. Nothing is built or stored: the returned views point at string literals,
 * so a caller may keep one for as long as the program runs.
 */
#include "files/codecs/file_error.h"

namespace bw {

std::string_view DescribeFileError(FileError error) {
    switch (error) {
        case FileError::None:
            return "no error";
        case FileError::CannotOpen:
            return "cannot open the file for reading";
        case FileError::ReadFailed:
            return "read error";
        case FileError::Truncated:
            return "file ends before the data is complete";
        case FileError::BadFraming:
            return "a data message ending before its checksum";
        case FileError::NotSevenBit:
            return "data byte of 80h or above";
        case FileError::SumOverflow:
            return "checksum sum passes 32767";
        case FileError::CannotCreate:
            return "cannot create the file";
        case FileError::CannotWrite:
            return "cannot write the file";
        case FileError::NotRegularFile:
            return "not a regular file";
        case FileError::StatusByte:
            return "a status byte inside a message";
        case FileError::OutsideMessage:
            return "a byte outside any message";
        case FileError::OverReadLimit:
            return "read limit passed before the data is complete";
        case FileError::ChangedWhileRead:
            return "file changed while it was read";
        case FileError::TargetNotRegular:
            return "the file to replace is not a regular file";
        case FileError::UnsafeLink:
            return "link or file in a shared sticky folder owned by another user";
        case FileError::CannotKeepMetadata:
            return "cannot keep the old file's owner, mode or attributes";
        case FileError::BadName:
            return "NUL byte in the file name";
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point at
    // one added without a text. Only a value outside the enumeration, such as one cast from an
    // integer, gets here.
    return "unknown error";
}

}  // namespace bw
