/*
 * Maps error numbers to fixed English descriptions, and maps errno values onto those numbers.
 * ErrorFromErrno first picks a number from the errno value, then builds a RunError whose
 * description comes from ErrorDescription and whose source is left empty.
 */
#include "platform/error.h"

#include <cerrno>

namespace platform {

std::string ErrorDescription(int number) {
    switch (number) {
        case kErrInvalidCall: return "Invalid procedure call or argument";
        case kErrOverflow: return "Overflow";
        case kErrSubscript: return "Subscript out of range";
        case kErrDivisionByZero: return "Division by zero";
        case kErrTypeMismatch: return "Type mismatch";
        case kErrBadFileNumber: return "Bad file name or number";
        case kErrFileNotFound: return "File not found";
        case kErrBadFileMode: return "Bad file mode";
        case kErrFileAlreadyOpen: return "File already open";
        case kErrDeviceIO: return "Device I/O error";
        case kErrFileExists: return "File already exists";
        case kErrBadRecordLength: return "Bad record length";
        case kErrFileTooLarge: return "File too large";
        case kErrDiskFull: return "Disk full";
        case kErrInputPastEnd: return "Input past end of file";
        case kErrBadRecordNumber: return "Bad record number";
        case kErrBadFileName: return "Bad file name";
        case kErrPermissionDenied: return "Permission denied";
        case kErrPathFileAccess: return "Path/File access error";
        case kErrPathNotFound: return "Path not found";
        case kErrInvalidData: return "Invalid data";
        case kErrInvalidPicture: return "Invalid picture";
        // Any number without a case here, such as a caller's own number 1000, still gets this
        // generic text rather than an empty one.
        default: return "Application-defined or object-defined error";
    }
}

RunError ErrorFromErrno(int err, const std::string& what) {
    int number;
    switch (err) {
        case ENOENT: number = kErrFileNotFound; break;
        case ENOTDIR: number = kErrPathNotFound; break;
        case EACCES:
        case EPERM:
        case EROFS: number = kErrPermissionDenied; break;
        case ENOSPC:
        case EDQUOT: number = kErrDiskFull; break;
        case EFBIG: number = kErrFileTooLarge; break;
        case EEXIST: number = kErrFileExists; break;
        case ENAMETOOLONG:
        // A name too long and an invalid argument both read as a bad file name, number 64.
        case EINVAL: number = kErrBadFileName; break;
        case EISDIR:
        case ETXTBSY:  // a program still being written
        case EBUSY: number = kErrPathFileAccess; break;
        case EBADF: number = kErrBadFileNumber; break;
        // Any errno without a case, for example EIO, becomes kErrDeviceIO, 57, "Device I/O error".
        default: number = kErrDeviceIO; break;
    }
    (void)what;
    // The description always matches the chosen number, so callers that poll the number and the
    // text see the same error.
    return RunError(number, ErrorDescription(number));
}

}  // namespace platform
