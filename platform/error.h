// Run-time errors: the one exception type that carries a failure from where it happens to the
// trap that records or reports it (number, source, description, as the callers poll them).
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Error numbers used across the suite; the descriptions are ours.
enum ErrorNumber : int {
    kErrOverflow = 6,
    kErrSubscript = 9,
    kErrDivisionByZero = 11,
    kErrTypeMismatch = 13,
    kErrBadFileNumber = 52,
    kErrFileNotFound = 53,
    kErrBadFileMode = 54,
    kErrFileAlreadyOpen = 55,
    kErrDeviceIO = 57,
    kErrFileExists = 58,
    kErrBadRecordLength = 59,
    kErrFileTooLarge = 60,  // a file-size limit (RLIMIT_FSIZE), not a full disk
    kErrDiskFull = 61,
    kErrInputPastEnd = 62,
    kErrBadRecordNumber = 63,
    kErrBadFileName = 64,
    kErrPermissionDenied = 70,
    kErrPathFileAccess = 75,
    kErrPathNotFound = 76,
    kErrInvalidCall = 5,
    kErrInvalidPicture = 481,  // an image file that no reader accepts
    kErrInvalidData = 2000,  // malformed foreign data (PDF, image, font)
};

class RunError : public std::runtime_error {
public:
    RunError(int number, std::string description, std::string source = {})
        : std::runtime_error(description),
          number_(number),
          source_(std::move(source)),
          description_(std::move(description)) {}

    int number() const { return number_; }
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }

private:
    int number_;
    std::string source_;
    std::string description_;
};

// The standard description of an error number.
std::string ErrorDescription(int number);

// A RunError for a failed system call, from errno.
RunError ErrorFromErrno(int err, const std::string& what = {});

}  // namespace platform
