// A binary record file held in one slot of a RecordFiles table: the way a printer reads its
// inputs. Each call sets the slot's values and runs the table's procedure, so the messages, the
// slot's ReadBuffer and the record numbers stay exactly those of OpenBinary and ReadBinaryRecord.
//
//   records::RecordFiles files;
//   records::BinaryRecordFile data(files, 6, "C:\\qorm\\cedn.tmp", 1500);
//   if (auto header = data.Read(1)) { ... }   // nothing to print when the read failed
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "records/record_files.h"

namespace records {

class BinaryRecordFile {
  public:
    // Opens the path in the slot for reading only (OpenBinaryInput; a missing file is an open
    // failure, never created).
    BinaryRecordFile(RecordFiles& files, int slot, std::string path, std::int16_t recordLength);
    // Closes the slot.
    ~BinaryRecordFile();
    BinaryRecordFile(const BinaryRecordFile&) = delete;
    BinaryRecordFile& operator=(const BinaryRecordFile&) = delete;

    // Whether the open worked (a failed open has shown its message).
    bool opened() const { return opened_; }

    // Record n (1-based) through ReadBinaryRecord; the last record of a file may come shorter.
    // Empty after the read message: a record that could not be read. Empty without a further
    // message when the open failed.
    std::optional<std::string> Read(double recordNumber);
    // Records the file holds (a shorter last one counts); 0 when it is not open.
    std::int64_t RecordCount() const;
    // Whether the file ends inside a record (its last record is shorter than the others).
    bool EndsInsideRecord() const;
    const std::string& path() const { return path_; }

  private:
    void Select();

    RecordFiles& files_;
    int slot_;
    std::string path_;
    std::int16_t recordLength_;
    bool opened_ = false;
};

// Test hook, called by Read before it reads, with the file's path and the record number (a test
// changes the file there, as another program may while a printer runs). Empty removes it.
using BinaryReadHook = std::function<void(const std::string& path, double recordNumber)>;
void SetBinaryReadHook(BinaryReadHook hook);

}  // namespace records
