/*
 * Keeps eleven numbered slots, each a descriptor and the mode it was opened in, beside the public
 * per-slot paths, record lengths and buffers that callers fill. Each procedure reads FileNo and
 * that slot's values, then runs its work inside RunStep, which turns a RunError from the platform
 * calls or from Raise into a message box and a false result. Record bytes move through ReadAt and
 * WriteAll, which loop until done; random records are built and parsed by RandomRecordBytes and
 * RandomRecordText. The remaining helpers format message numbers and the lock texts used by
 * whole-file writers.
 */
#include "records/record_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/confined_file.h"
#include "platform/error.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace records {
namespace {

using platform::RunError;

[[noreturn]] void Raise(int number) {
    throw RunError(number, platform::ErrorDescription(number));
}

[[noreturn]] void RaiseErrno() {
    throw platform::ErrorFromErrno(errno);
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kSlotCount;
}

// "Errore di lettura tipo  62 nel file binario C:\x al record  3" and its kin.
std::string RecordMessage(const char* failure, int n, const std::string& where,
                          const std::string& record) {
    return failure + MessageNumber(n) + where + " al record " + record;
}

// Opens a path for writing (and creating, with O_CREAT): a Windows path only to a file inside
// the drives root, through the descriptor of the folder checked, so that what is created,
// written or cut never lies outside it, whatever links stand or are put on the way. A file
// created takes the group's access in a folder shared by group.
int OpenForWriting(const std::string& windowsPath, int flags) {
    // The umask trims mode 0666. Release hands the descriptor to the caller, which must close it.
    return platform::OpenWritableFile(platform::ResolvePath(windowsPath), flags, 0666,
                                      platform::IsWindowsPath(windowsPath), true)
        .file.Release();
}

// Opens for reading and writing, creating a missing file; a file we may only read is still
// served for reading, as a table that is browsed or searched is only read.
int OpenReadWrite(const std::string& windowsPath) {
    try {
        // Only permission denied falls back. The fallback never creates a file: an existing file
        // that may only be read is opened for reading, and any later write to it fails with EBADF,
        // which WriteAll turns into the bad-file-mode error.
        return OpenForWriting(windowsPath, O_RDWR | O_CREAT);
    } catch (const RunError& e) {
        if (e.number() != platform::kErrPermissionDenied) throw;
        return platform::OpenInput(windowsPath).Release();
    }
}

// Up to size bytes at offset (fewer only at the end of the file).
std::string ReadAt(int fd, std::size_t size, std::int64_t offset) {
    std::string bytes(size, '\0');
    char* buf = bytes.data();
    std::size_t got = 0;
    while (got < size) {
        // pread leaves the descriptor's position alone, and EINTR is retried. A read of 0 ends the
        // loop, so an offset at or past the end gives an empty string.
        ssize_t n = ::pread(fd, buf + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseErrno();
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

void WriteAll(int fd, const std::string& bytes, std::int64_t offset, bool positioned) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Random records go to their offset with pwrite; sequential lines use write at the current
        // position, so they land in the order they are written. A pwrite past the end grows the
        // file, and any gap reads as zero bytes.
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
    // Only RunError is caught and shown; any other exception reaches the caller with no box.
    try {
        step();
        return true;
    } catch (const RunError& e) {
        platform::MsgBox(message(e.number()), platform::kOkOnly);
        return false;
    }
}

}  // namespace

bool RestrictToOwnerAndGroup(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    if ((st.st_mode & S_IRWXO) == 0) return true;
    // Owner and group keep their read and write bits, the owner always keeps read, and execute
    // bits go: 0755 becomes 0640, and 0204 becomes 0600.
    return ::fchmod(fd, S_IRUSR | (st.st_mode & kOwnerAndGroupMode)) == 0;
}

std::string MessageNumber(long long n) {
    std::string digits = std::to_string(n);
    // 5 gives " 5" and -5 gives "-5": the blank stands where a sign would be.
    return n < 0 ? digits : " " + digits;
}

std::string MessageNumber(double n) {
    char buf[40];
    // Whole values below 1e15 print without decimals and others with 15 significant digits: 3.0
    // gives " 3", 2.5 gives " 2.5" and 1e20 gives " 1e+20". -0.0 prints "-0" and is shown as " 0".
    if (std::isfinite(n) && n == std::trunc(n) && std::fabs(n) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", n);
    else
        std::snprintf(buf, sizeof buf, "%.15g", n);
    std::string text = buf;
    if (text == "-0") text = "0";
    return text[0] == '-' ? text : " " + text;
}

std::string LockBusyMessage(const std::string& windowsPath, const std::string& giveUp) {
    return "Un'altra postazione sta memorizzando il file " + platform::ShownPath(windowsPath) +
           ". Riprova per attendere che finisca, Annulla " + giveUp + ".";
}

std::string UnopenableLockNote(const platform::RunError& error, const std::string& windowsPath) {
    const auto* lock = dynamic_cast<const platform::UnopenableLockError*>(&error);
    if (!lock) return {};
    const std::string shown = platform::ShownPath(windowsPath);
    // For C:\x\a.dat the folder is C:\x\, and the lock name follows it; a path with no backslash
    // gives the lock name alone.
    const std::size_t slash = shown.find_last_of('\\');
    const std::string folder =
        slash == std::string::npos ? std::string() : shown.substr(0, slash + 1);
    // Only the lock file's owner or root can set it right; the file it guards is not at fault.
    return "\nIl file di blocco " + folder + lock->lockName() +
           " non pu\xF2 essere usato da questo utente del sistema, quindi non si pu\xF2 sapere se "
           "un'altra postazione sta memorizzando.\nIl proprietario del file di blocco o "
           "l'amministratore (root) possono renderlo leggibile e scrivibile da chi pu\xF2 "
           "modificare " +
           shown + ", oppure cancellarlo quando nessuna postazione lo usa.";
}

platform::LockBusyHandler AskWhileLockBusy(const std::string& windowsPath,
                                           const std::string& giveUp,
                                           std::shared_ptr<bool> gaveUp) {
    // The text is built once, when the handler is made. Because the flag is shared, the owner can
    // read it after the handler is gone; gaveUp must not be null.
    return [text = LockBusyMessage(windowsPath, giveUp), gaveUp = std::move(gaveUp)] {
        if (platform::MsgBox(text, platform::kRetryCancel | platform::kExclamation) ==
            platform::kRetry)
            return true;
        *gaveUp = true;
        return false;
    };
}

std::string RandomRecordBytes(std::string_view text, int recordLength, std::string_view tail) {
    // The tests run in this order so that no subtraction goes below zero: first recordLength is at
    // least 2, then the tail fits, then the text fits in what the tail leaves.
    if (recordLength < 2 || tail.size() > static_cast<std::size_t>(recordLength - 2) ||
        text.size() > static_cast<std::size_t>(recordLength - 2) - tail.size())
        return {};
    // Zero padding: nothing of an earlier, longer text survives in the record.
    std::string record(static_cast<std::size_t>(recordLength), '\0');
    // The length is stored low byte first: "ABC" in an 8-byte record gives 03 00 'A' 'B' 'C' 00 00
    // 00.
    record[0] = static_cast<char>(text.size() & 0xFF);
    record[1] = static_cast<char>(text.size() >> 8);
    record.replace(2, text.size(), text);
    record.replace(record.size() - tail.size(), tail.size(), tail);
    return record;
}

std::string RandomRecordText(std::string_view bytes, int recordLength, int& error) {
    error = 0;
    // No bytes means a record past the end, which gives an empty text and no error. A single byte
    // cannot hold the length, so the file ends inside the record.
    if (bytes.empty()) return {};
    if (bytes.size() < 2) {
        error = platform::kErrInputPastEnd;
        return {};
    }
    const std::size_t textLen =
        static_cast<unsigned char>(bytes[0]) + 256u * static_cast<unsigned char>(bytes[1]);
    if (recordLength < 2 || textLen > static_cast<std::size_t>(recordLength - 2)) {
        error = platform::kErrBadRecordLength;
        return {};
    }
    if (2 + textLen > bytes.size()) {
        error = platform::kErrInputPastEnd;
        return {};
    }
    return std::string(bytes.substr(2, textLen));
}

RecordFiles::~RecordFiles() {
    CloseAll();
}

void RecordFiles::Close(int slot) {
    if (!ValidSlot(slot)) return;
    Slot& s = slots_[slot];
    if (s.fd >= 0) ::close(s.fd);
    // The reset marks the slot closed; its path, length and buffers are kept.
    s = Slot{};
}

void RecordFiles::CloseAll() {
    for (int i = 0; i < kSlotCount; ++i) Close(i);
}

bool RecordFiles::IsOpen(int slot) const {
    return ValidSlot(slot) && slots_[slot].fd >= 0;
}

std::int64_t RecordFiles::Length(int slot) const {
    if (!IsOpen(slot)) return -1;
    struct stat st {};
    if (::fstat(slots_[slot].fd, &st) != 0) return -1;
    return st.st_size;
}

std::string RecordFiles::PathOf(int slot) const {
    return ValidSlot(slot) ? FilePath[slot] : std::string();
}

void RecordFiles::RequireMode(int slot, Mode mode) const {
    if (!IsOpen(slot)) Raise(platform::kErrBadFileNumber);
    // A closed slot gives the bad-file-number error; a slot open in another mode gives the
    // bad-file-mode error.
    if (slots_[slot].mode != mode) Raise(platform::kErrBadFileMode);
}

std::int64_t RecordFiles::RandomOffset(int slot, int recordNumber) const {
    RequireMode(slot, Mode::kRandom);
    if (RecLen[slot] < 2) Raise(platform::kErrBadRecordLength);
    if (recordNumber < 1) Raise(platform::kErrBadRecordNumber);
    // Record 3 with RecLen 200 starts at byte 400.
    return static_cast<std::int64_t>(recordNumber - 1) * RecLen[slot];
}

template <class Open>
bool RecordFiles::OpenSlot(Mode mode, const char* kind, Open&& open) {
    // The slot and path are read before the slot is closed, and the slot is closed before the
    // open, so a failed open leaves it closed instead of still holding the earlier file. An
    // invalid slot is raised inside the step so that it shows the open message.
    const int slot = FileNo;
    const std::string path = PathOf(slot);
    Close(slot);
    return RunStep(
        [&] {
            if (!ValidSlot(slot)) Raise(platform::kErrBadFileNumber);
            slots_[slot] = {open(path), mode};
        },
        [&](int n) {
            return "Errore tipo " + MessageNumber(n) + " nell'apertura del" + kind + path;
        });
}

bool RecordFiles::OpenSequential() {
    return OpenSlot(Mode::kSequential, " file sequenziale", [](const std::string& path) {
        return OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC);
    });
}

bool RecordFiles::WriteSequential() {
    const int slot = FileNo;
    const std::string path = PathOf(slot);
    return RunStep(
        [&] {
            RequireMode(slot, Mode::kSequential);
            // CR LF is added here. The message names RecNo, which a sequential write does not
            // otherwise use.
            WriteAll(slots_[slot].fd, WriteBuffer[slot] + "\r\n", 0, false);
        },
        [&](int n) {
            return RecordMessage("Errore di scrittura tipo ", n, " nel file " + path,
                                 MessageNumber(RecNo));
        });
}

bool RecordFiles::OpenBinary() {
    return OpenSlot(Mode::kBinary, "  file binario",
                    [](const std::string& path) { return OpenReadWrite(path); });
}

// Never creates the file, never waits on a FIFO, and keeps a Windows path inside the drives root.
bool RecordFiles::OpenBinaryInput() {
    return OpenSlot(Mode::kBinary, "  file binario",
                    [](const std::string& path) { return platform::OpenInput(path).Release(); });
}

bool RecordFiles::OpenBinaryInput(const Opener& open) {
    // The path is not used to open the file: the caller's open picks it, and the path only names
    // it in the message.
    return OpenSlot(Mode::kBinary, "  file binario",
                    [&](const std::string&) { return open().Release(); });
}

bool RecordFiles::OpenRandomInput(const Opener& open) {
    return OpenSlot(Mode::kRandom, " file ", [&](const std::string&) {
        // RecLen is checked before the caller's open, so a bad length opens nothing.
        if (RecLen[FileNo] < 2) Raise(platform::kErrBadRecordLength);
        return open().Release();
    });
}

bool RecordFiles::OpenRandom() {
    const int slot = FileNo;
    const std::string path = PathOf(slot);
    auto message = [&](int n) {
        return "Errore tipo " + MessageNumber(n) + " nell'apertura del file " + path;
    };
    Close(slot);
    // The probe reports a missing file; the open below then creates it.
    bool ok = RunStep(
        [&] {
            if (!ValidSlot(slot)) Raise(platform::kErrBadFileNumber);
            platform::OpenInput(path);
        },
        message);
    // An invalid slot has already shown its box in the probe; returning here avoids a second box.
    if (!ValidSlot(slot)) return false;
    // The open runs even when the probe failed, because ok is tested after it. The result is false
    // when either step failed, even if the file is then open.
    ok = RunStep(
             [&] {
                 if (RecLen[slot] < 2) Raise(platform::kErrBadRecordLength);
                 slots_[slot] = {OpenReadWrite(path), Mode::kRandom};
             },
             message) &&
         ok;
    return ok;
}

bool RecordFiles::CreateEmptyFile() {
    const int slot = FileNo;
    const std::string path = PathOf(slot);
    Close(slot);
    // The file is opened with O_TRUNC and closed at once, so the slot stays closed.
    return RunStep(
        [&] {
            if (!ValidSlot(slot)) Raise(platform::kErrBadFileNumber);
            ::close(OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC));
        },
        [&](int n) { return "Errore tipo " + MessageNumber(n) + " nella creazione del file "; });
}

bool RecordFiles::ReadBinaryRecord() {
    const int slot = FileNo;
    const std::string path = PathOf(slot);
    const double recordNumber = BinRecNo;
    return RunStep(
        [&] {
            RequireMode(slot, Mode::kBinary);
            const int len = RecLen[slot];
            if (len < 1) Raise(platform::kErrBadRecordLength);
            if (!(recordNumber >= 1)) Raise(platform::kErrBadRecordNumber);
            // One double expression, rounded only when used, as the record position always was.
            const double position = std::nearbyint(recordNumber * len - len + 1);
            if (!(position >= 1 && position < 9.0e18)) Raise(platform::kErrBadRecordNumber);
            const auto offset = static_cast<std::int64_t>(position) - 1;
            std::string bytes = ReadAt(slots_[slot].fd, static_cast<std::size_t>(len), offset);
            if (bytes.empty()) Raise(platform::kErrInputPastEnd);
            ReadBuffer[slot] = std::move(bytes);
        },
        [&](int n) {
            return RecordMessage("Errore di lettura tipo ", n, " nel file binario " + path,
                                 MessageNumber(recordNumber));
        });
}

bool RecordFiles::ReadRecord() {
    const int slot = FileNo;
    const std::string path = PathOf(slot);
    const std::int16_t recordNumber = RecNo;
    return RunStep(
        [&] {
            const std::int64_t offset = RandomOffset(slot, recordNumber);
            const int len = RecLen[slot];
            std::string bytes = ReadAt(slots_[slot].fd, static_cast<std::size_t>(len), offset);
            // Past the end: the table forms read whole ranges and count on empty records.
            int error = 0;
            std::string text = RandomRecordText(bytes, len, error);
            // Every failure raises before the buffers are set, so ReadBuffer and ReadBytes keep
            // the previous record.
            if (error != 0) Raise(error);
            ReadBuffer[slot] = std::move(text);
            if (bytes.empty())
                ReadBytes[slot].reset();
            else
                ReadBytes[slot] = std::move(bytes);
        },
        [&](int n) {
            return RecordMessage("Errore di lettura tipo ", n, " nel file " + path,
                                 MessageNumber(recordNumber));
        });
}

bool RecordFiles::WriteRecord() {
    const int slot = FileNo;
    const std::string path = PathOf(slot);
    const std::int16_t recordNumber = RecNo;
    return RunStep(
        [&] {
            const std::int64_t offset = RandomOffset(slot, recordNumber);
            const int len = RecLen[slot];
            const std::string record = RandomRecordBytes(WriteBuffer[slot], len);
            // RandomOffset has already required a RecLen of at least 2, so an empty record here
            // can only mean the text does not fit.
            if (record.empty()) Raise(platform::kErrBadRecordLength);
            // The whole record is written, padding included, so no byte of a longer earlier text
            // stays behind.
            WriteAll(slots_[slot].fd, record, offset, true);
        },
        [&](int n) {
            return RecordMessage("Errore di scrittura tipo ", n, " nel file " + path,
                                 MessageNumber(recordNumber));
        });
}

}  // namespace records
