/*
 * Wraps one slot of a shared RecordFiles table. Each operation first writes the slot number, path
 * and record length into the table, then calls the table's own routine. This way, another file
 * using a different slot of the same table cannot leave its settings in effect. The read hook is
 * one function-local static shared by every instance.
 */
#include "records/binary_record_file.h"

#include <utility>

namespace records {
namespace {

BinaryReadHook& ReadHook() {
    static BinaryReadHook hook;
    return hook;
}

}  // namespace

void SetBinaryReadHook(BinaryReadHook hook) {
    ReadHook() = std::move(hook);
}

BinaryRecordFile::BinaryRecordFile(RecordFiles& files, int slot, std::string path,
                                   std::int16_t recordLength)
    : files_(files), slot_(slot), path_(std::move(path)), recordLength_(recordLength) {
    Select();
    opened_ = files_.OpenBinaryInput();
}

BinaryRecordFile::~BinaryRecordFile() {
    files_.Close(slot_);
}

void BinaryRecordFile::Select() {
    files_.FileNo = slot_;
    // FileNo is set even for an out-of-range slot; the per-slot arrays are written only for slots
    // 0 to kSlotCount-1.
    if (slot_ < 0 || slot_ >= kSlotCount) return;
    files_.FilePath[slot_] = path_;
    files_.RecLen[slot_] = recordLength_;
}

std::optional<std::string> BinaryRecordFile::Read(double recordNumber) {
    if (!opened_) return std::nullopt;
    // The hook runs before Select, so a test can alter the file before this record is read.
    if (ReadHook()) ReadHook()(path_, recordNumber);
    // Reselected on every read because another file on the same table may have changed FileNo
    // since construction.
    Select();
    files_.BinRecNo = recordNumber;
    if (!files_.ReadBinaryRecord()) return std::nullopt;
    return files_.ReadBuffer[slot_];
}

std::int64_t BinaryRecordFile::RecordCount() const {
    const std::int64_t length = files_.Length(slot_);
    if (length <= 0 || recordLength_ <= 0) return 0;
    // Rounds up: a 3100-byte file of 1500-byte records counts 3, the last one short.
    return (length + recordLength_ - 1) / recordLength_;
}

bool BinaryRecordFile::EndsInsideRecord() const {
    const std::int64_t length = files_.Length(slot_);
    // Example: 3100 % 1500 is 100, so true; a 3000-byte file gives false.
    return length > 0 && recordLength_ > 0 && length % recordLength_ != 0;
}

}  // namespace records
