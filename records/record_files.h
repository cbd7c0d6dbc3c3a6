// The record-file slot table and its eight procedures. A caller sets the current slot FileNo and
// that slot's values (path, record length, record number, text to write), calls a procedure, and
// finds what was read in the slot's ReadBuffer. A failure never throws: the procedure shows the
// suite's message box and goes on with its next step. Every procedure also returns whether all of
// its steps worked, so a caller that must not use a stale buffer can tell.
//
// Three kinds of file, all of single ANSI bytes:
//  - sequential text: lines ending CR LF (OpenSequential, WriteSequential);
//  - binary: plain runs of RecLen-byte records, record n at byte (n-1)*RecLen
//    (OpenBinary, ReadBinaryRecord; the printers open their inputs with OpenBinaryInput, which
//    never creates one);
//  - random: RecLen-byte records, each a 2-byte little-endian length, the text and zero padding
//    (OpenRandom, ReadRecord, WriteRecord, CreateEmptyFile).
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/confined_file.h"
#include "platform/file_replacement.h"

namespace records {

constexpr int kSlotCount = 11;
// slots 0-10; the slot number is also the file number. A file an open creates may be read by
// whoever the umask lets, and in a folder shared by group by that group. Every open keeps a
// Windows path inside the drives root, through the folder it checked, whatever links stand or are
// put on the way.
// The permission bits of a file its owner and its group share (the user file's at most).
constexpr mode_t kOwnerAndGroupMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
constexpr int kFieldCount = 151;

class RecordFiles {
  public:
    RecordFiles() = default;
    ~RecordFiles();
    RecordFiles(const RecordFiles&) = delete;
    RecordFiles& operator=(const RecordFiles&) = delete;

    // The current slot, 0-10.
    int FileNo = 0;
    std::array<std::int16_t, kSlotCount> RecLen{};
    // Windows paths ("C:\qorm\..."), in the ANSI code page.
    std::array<std::string, kSlotCount> FilePath;
    // 1-based record number of ReadRecord and WriteRecord.
    std::int16_t RecNo = 0;
    // 1-based record number of ReadBinaryRecord.
    double BinRecNo = 0;
    std::array<std::string, kSlotCount> ReadBuffer;
    std::array<std::string, kSlotCount> WriteBuffer;
    // The bytes of the record that the last successful ReadRecord of the slot read, as the file
    // held them (fewer than RecLen when the file ends inside the record); none for a record past
    // the end of the file. A form that writes the record back compares them with the file's.
    std::array<std::optional<std::string>, kSlotCount> ReadBytes;
    // Field texts that the table forms cut from or join into the current record.
    std::array<std::string, kFieldCount> Field;

    // Closes the slot, then opens its path for writing, creating it or emptying it.
    bool OpenSequential();
    // Writes the slot's WriteBuffer and CR LF.
    bool WriteSequential();
    // Closes the slot, then opens its path as a binary file, creating an empty file when it is
    // missing (without a message). A read-only file is opened for reading.
    bool OpenBinary();
    // Closes the slot, then opens its path as a binary file for reading only, as the printers
    // read their inputs: a missing file is not created, a FIFO or device is refused without
    // waiting, and a Windows path must lead to a regular file inside the drives root.
    bool OpenBinaryInput();
    // OpenBinaryInput and, for a random file that is only read, OpenRandom, on a file that the
    // caller opens itself through a folder it holds open (a conversion reads its sources through
    // the folder of the tables it writes): open returns the file or throws RunError, which gives
    // the open's message with the slot's path. Nothing is created.
    using Opener = std::function<platform::ConfinedFile()>;
    bool OpenBinaryInput(const Opener& open);
    bool OpenRandomInput(const Opener& open);
    // Closes the slot; probes the path for reading (a missing file gives the open message), then
    // opens it as a random file, creating an empty file when it is missing. A file that cannot be
    // restricted to its owner stays open, after its message.
    bool OpenRandom();
    // Closes the slot, creates the path or cuts it to 0 bytes, and leaves the slot closed.
    bool CreateEmptyFile();
    // Reads RecLen bytes of record BinRecNo into ReadBuffer. A record that starts inside the file
    // but runs past its end gives the bytes that are there; one that starts at or past the end
    // fails and leaves ReadBuffer as it was.
    bool ReadBinaryRecord();
    // Reads the text of record RecNo into ReadBuffer; a record at or past the end of the file
    // reads as an empty text without a message.
    bool ReadRecord();
    // Writes WriteBuffer as record RecNo; a text that does not fit in RecLen - 2 bytes fails and
    // writes nothing.
    bool WriteRecord();

    // Closing by number or all at once, as a program does when it ends.
    void Close(int slot);
    void CloseAll();
    bool IsOpen(int slot) const;
    // The size in bytes of the file open in the slot; -1 when the slot is not open.
    std::int64_t Length(int slot) const;

  private:
    enum class Mode { kClosed, kSequential, kBinary, kRandom };
    struct Slot {
        int fd = -1;
        Mode mode = Mode::kClosed;
    };
    std::string PathOf(int slot) const;
    // Opens the file of slot FileNo in a mode through open(path), which returns a descriptor or
    // throws; a failure is the message "...nell'apertura del<kind><path>".
    template <class Open>
    bool OpenSlot(Mode mode, const char* kind, Open&& open);
    // Throw the failure of a slot that is not open in the mode.
    void RequireMode(int slot, Mode mode) const;
    // The byte offset of a random record, after checking the slot and the number.
    std::int64_t RandomOffset(int slot, int recordNumber) const;

    std::array<Slot, kSlotCount> slots_{};
};

// Takes other access away from the file open at fd and leaves its owner and its group what they
// had (the owner with reading at least): a file an office shares by group stays shared. False,
// with the mode as it was, when the mode could not be changed (only its owner may change it).
bool RestrictToOwnerAndGroup(int fd);

// The bytes of one random record as WriteRecord writes it: the 2-byte length, the text, zero
// padding and tail as the last bytes. Empty when the text and the tail do not fit in recordLength.
std::string RandomRecordBytes(std::string_view text, int recordLength, std::string_view tail = {});

// The text of a random record held in bytes, as ReadRecord reads it (no bytes: an empty text);
// error is 0, or the failure number when the bytes hold no whole text.
std::string RandomRecordText(std::string_view bytes, int recordLength, int& error);

// A number as the messages show it: a leading blank when it is not negative; a whole double
// without decimals.
std::string MessageNumber(long long n);
inline std::string MessageNumber(int n) {
    return MessageNumber(static_cast<long long>(n));
}
std::string MessageNumber(double n);

// The box of a whole-file writer of windowsPath that has waited platform::kLockGrace for another
// desktop's lock; giveUp says what Annulla does ("per non memorizzare").
std::string LockBusyMessage(const std::string& windowsPath, const std::string& giveUp);
// What a box about a failed save of windowsPath adds under its numbered line when the error is
// a lock file this system user may not open at all: a line that names the lock file, and a last
// line that says who can set it right; empty for any other error.
std::string UnopenableLockNote(const platform::RunError& error, const std::string& windowsPath);
// The busy handler that asks with that box: Riprova waits on; Annulla gives up and sets gaveUp,
// which the writer's owner reads once the writer has thrown.
platform::LockBusyHandler AskWhileLockBusy(const std::string& windowsPath,
                                           const std::string& giveUp, std::shared_ptr<bool> gaveUp);

}  // namespace records
