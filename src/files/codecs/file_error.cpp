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
            return "end of message where the first data byte belongs";
        case FileError::NotSevenBit:
            return "data byte of 80h or above";
        case FileError::SumOverflow:
            return "checksum sum passes 32767";
        case FileError::CannotCreate:
            return "cannot create the file";
        case FileError::CannotWrite:
            return "cannot write the file";
    }
    return "unknown error";
}

}  // namespace bw
