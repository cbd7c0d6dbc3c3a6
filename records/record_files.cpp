#include "records/record_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/error.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace records {
namespace {

using platform::RunError;

[[noreturn]] void Raise(int number) { throw RunError(number, platform::ErrorDescription(number)); }

[[noreturn]] void RaiseErrno() { throw platform::ErrorFromErrno(errno); }

bool ValidSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

int OpenPath(const std::string& windowsPath, int flags) {
    std::string local = platform::ResolvePath(windowsPath);
    int fd = ::open(local.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) RaiseErrno();
    return fd;
}

// Reads up to size bytes at offset; returns how many arrived (fewer only at the end of file).
std::size_t ReadAt(int fd, char* buf, std::size_t size, std::int64_t offset) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, buf + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseErrno();
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void WriteAll(int fd, const std::string& bytes, std::int64_t offset, bool positioned) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = positioned ? ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                          static_cast<off_t>(offset + done))
                               : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EBADF) Raise(platform::kErrBadFileMode);
            RaiseErrno();
        }
        done += static_cast<std::size_t>(n);
    }
}

// Runs one step; a failure shows the message built from its number and reports false.
template <typename Step, typename Message>
bool RunStep(Step&& step, Message&& message) {
    try {
        step();
        return true;
    } catch (const RunError& e) {
        platform::MsgBox(message(e.number()), platform::kOkOnly);
        return false;
    }
}

}  // namespace

std::string MessageNumber(long long n) {
    std::string digits = std::to_string(n);
    return n < 0 ? digits : " " + digits;
}

std::string MessageNumber(double n) {
    char buf[40];
    if (std::isfinite(n) && n == std::trunc(n) && std::fabs(n) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", n);
    else
        std::snprintf(buf, sizeof buf, "%.15g", n);
    std::string text = buf;
    if (text == "-0") text = "0";
    return text[0] == '-' ? text : " " + text;
}

RecordFiles::~RecordFiles() { CloseAll(); }

void RecordFiles::Close(int slot) {
    if (!ValidSlot(slot)) return;
    Slot& s = slots_[slot];
    if (s.fd >= 0) ::close(s.fd);
    s = Slot{};
}

void RecordFiles::CloseAll() {
    for (int i = 0; i < kSlotCount; ++i) Close(i);
}

bool RecordFiles::IsOpen(int slot) const { return ValidSlot(slot) && slots_[slot].fd >= 0; }

std::int64_t RecordFiles::Length(int slot) const {
    if (!IsOpen(slot)) return -1;
    struct stat st {};
    if (::fstat(slots_[slot].fd, &st) != 0) return -1;
    return st.st_size;
}

bool RecordFiles::RestrictToOwner(int slot) {
    return IsOpen(slot) && ::fchmod(slots_[slot].fd, S_IRUSR | S_IWUSR) == 0;
}

bool RecordFiles::OpenSequential() {
    const int slot = FileNo;
    const std::string path = ValidSlot(slot) ? FilePath[slot] : std::string();
    Close(slot);
    return RunStep(
        [&] {
            if (!ValidSlot(slot)) Raise(platform::kErrBadFileNumber);
            slots_[slot] = {OpenPath(path, O_WRONLY | O_CREAT | O_TRUNC), Mode::kSequential};
        },
        [&](int n) {
            return "Errore tipo " + MessageNumber(n) + " nell'apertura del file sequenziale" +
                   path;
        });
}

bool RecordFiles::WriteSequential() {
    const int slot = FileNo;
    const std::string path = ValidSlot(slot) ? FilePath[slot] : std::string();
    return RunStep(
        [&] {
            if (!IsOpen(slot)) Raise(platform::kErrBadFileNumber);
            if (slots_[slot].mode != Mode::kSequential) Raise(platform::kErrBadFileMode);
            WriteAll(slots_[slot].fd, WriteBuffer[slot] + "\r\n", 0, false);
        },
        [&](int n) {
            return "Errore di scrittura tipo " + MessageNumber(n) + " nel file " + path +
                   " al record " + MessageNumber(static_cast<long long>(RecNo));
        });
}

bool RecordFiles::OpenBinary() {
    const int slot = FileNo;
    const std::string path = ValidSlot(slot) ? FilePath[slot] : std::string();
    Close(slot);
    return RunStep(
        [&] {
            if (!ValidSlot(slot)) Raise(platform::kErrBadFileNumber);
            int fd;
            try {
                fd = OpenPath(path, O_RDWR | O_CREAT);
            } catch (const RunError& e) {
                // A file we may only read is still served, as the printers only read.
                if (e.number() != platform::kErrPermissionDenied) throw;
                fd = OpenPath(path, O_RDONLY);
            }
            slots_[slot] = {fd, Mode::kBinary};
        },
        [&](int n) {
            return "Errore tipo " + MessageNumber(n) + " nell'apertura del  file binario" + path;
        });
}

bool RecordFiles::OpenRandom() {
    const int slot = FileNo;
    const std::string path = ValidSlot(slot) ? FilePath[slot] : std::string();
    auto message = [&](int n) {
        return "Errore tipo " + MessageNumber(n) + " nell'apertura del file " + path;
    };
    Close(slot);
    // The probe reports a missing file; the open below then creates it.
    bool ok = RunStep(
        [&] {
            if (!ValidSlot(slot)) Raise(platform::kErrBadFileNumber);
            ::close(OpenPath(path, O_RDONLY));
        },
        message);
    if (!ValidSlot(slot)) return false;
    ok = RunStep(
             [&] {
                 if (RecLen[slot] < 2) Raise(platform::kErrBadRecordLength);
                 int fd;
                 try {
                     fd = OpenPath(path, O_RDWR | O_CREAT);
                 } catch (const RunError& e) {
                     if (e.number() != platform::kErrPermissionDenied) throw;
                     fd = OpenPath(path, O_RDONLY);
                 }
                 slots_[slot] = {fd, Mode::kRandom};
             },
             message) &&
         ok;
    return ok;
}

bool RecordFiles::CreateEmptyFile() {
    const int slot = FileNo;
    const std::string path = ValidSlot(slot) ? FilePath[slot] : std::string();
    Close(slot);
    return RunStep(
        [&] {
            if (!ValidSlot(slot)) Raise(platform::kErrBadFileNumber);
            ::close(OpenPath(path, O_WRONLY | O_CREAT | O_TRUNC));
        },
        [&](int n) { return "Errore tipo " + MessageNumber(n) + " nella creazione del file "; });
}

bool RecordFiles::ReadBinaryRecord() {
    const int slot = FileNo;
    const std::string path = ValidSlot(slot) ? FilePath[slot] : std::string();
    const double recordNumber = BinRecNo;
    return RunStep(
        [&] {
            if (!IsOpen(slot)) Raise(platform::kErrBadFileNumber);
            if (slots_[slot].mode != Mode::kBinary) Raise(platform::kErrBadFileMode);
            const int len = RecLen[slot];
            if (len < 1) Raise(platform::kErrBadRecordLength);
            if (!(recordNumber >= 1)) Raise(platform::kErrBadRecordNumber);
            // One double expression, rounded only when used, as the record position always was.
            const double position = std::nearbyint(recordNumber * len - len + 1);
            if (!(position >= 1 && position < 9.0e18)) Raise(platform::kErrBadRecordNumber);
            const auto offset = static_cast<std::int64_t>(position) - 1;
            std::string bytes(static_cast<std::size_t>(len), '\0');
            std::size_t got = ReadAt(slots_[slot].fd, bytes.data(), bytes.size(), offset);
            if (got == 0) Raise(platform::kErrInputPastEnd);
            bytes.resize(got);
            ReadBuffer[slot] = std::move(bytes);
        },
        [&](int n) {
            return "Errore di lettura tipo " + MessageNumber(n) + " nel file binario " + path +
                   " al record " + MessageNumber(recordNumber);
        });
}

bool RecordFiles::ReadRecord() {
    const int slot = FileNo;
    const std::string path = ValidSlot(slot) ? FilePath[slot] : std::string();
    const std::int16_t recordNumber = RecNo;
    return RunStep(
        [&] {
            if (!IsOpen(slot)) Raise(platform::kErrBadFileNumber);
            if (slots_[slot].mode != Mode::kRandom) Raise(platform::kErrBadFileMode);
            const int len = RecLen[slot];
            if (len < 2) Raise(platform::kErrBadRecordLength);
            if (recordNumber < 1) Raise(platform::kErrBadRecordNumber);
            const std::int64_t offset = static_cast<std::int64_t>(recordNumber - 1) * len;
            std::string bytes(static_cast<std::size_t>(len), '\0');
            std::size_t got = ReadAt(slots_[slot].fd, bytes.data(), bytes.size(), offset);
            if (got == 0) {
                // Past the end: the table forms read whole ranges and count on empty records.
                ReadBuffer[slot].clear();
                return;
            }
            if (got < 2) Raise(platform::kErrInputPastEnd);
            const std::size_t textLen = static_cast<unsigned char>(bytes[0]) +
                                        256u * static_cast<unsigned char>(bytes[1]);
            if (textLen > static_cast<std::size_t>(len - 2)) Raise(platform::kErrBadRecordLength);
            if (2 + textLen > got) Raise(platform::kErrInputPastEnd);
            ReadBuffer[slot] = bytes.substr(2, textLen);
        },
        [&](int n) {
            return "Errore di lettura tipo " + MessageNumber(n) + " nel file " + path +
                   " al record " + MessageNumber(static_cast<long long>(recordNumber));
        });
}

bool RecordFiles::WriteRecord() {
    const int slot = FileNo;
    const std::string path = ValidSlot(slot) ? FilePath[slot] : std::string();
    const std::int16_t recordNumber = RecNo;
    return RunStep(
        [&] {
            if (!IsOpen(slot)) Raise(platform::kErrBadFileNumber);
            if (slots_[slot].mode != Mode::kRandom) Raise(platform::kErrBadFileMode);
            const int len = RecLen[slot];
            if (len < 2) Raise(platform::kErrBadRecordLength);
            if (recordNumber < 1) Raise(platform::kErrBadRecordNumber);
            const std::string& text = WriteBuffer[slot];
            if (text.size() > static_cast<std::size_t>(len - 2))
                Raise(platform::kErrBadRecordLength);
            // Zero padding: nothing of an earlier, longer text survives in the record.
            std::string record(static_cast<std::size_t>(len), '\0');
            record[0] = static_cast<char>(text.size() & 0xFF);
            record[1] = static_cast<char>(text.size() >> 8);
            record.replace(2, text.size(), text);
            const std::int64_t offset = static_cast<std::int64_t>(recordNumber - 1) * len;
            WriteAll(slots_[slot].fd, record, offset, true);
        },
        [&](int n) {
            return "Errore di scrittura tipo " + MessageNumber(n) + " nel file " + path +
                   " al record " + MessageNumber(static_cast<long long>(recordNumber));
        });
}

}  // namespace records
