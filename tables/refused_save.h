// What a table form does after a save refused because its record changed since the form read it
// (tables/table_file.h). Boxes typed here are carried over only onto the same record: the record
// found must still be the one read, by the boxes that identify it (its name and code), or empty
// as it was read. Even there a box that the other desk changed too shows the other desk's text.
// One box tells what was found and names every typed text that was not kept, so that nothing
// typed for one record is ever stored on another by a second save.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tables {

// One box that a save stores.
struct RefusedBox {
    std::string name;   // as a box's message names it ("Addizionale Reg.le")
    std::string read;   // its text as the form read the record
    std::string typed;  // its text at the save
    std::string now;    // its text in the record found ("" when that cannot be read)
    bool key = false;   // one of the boxes that identify the record

    // Whether the operator changed the box since the read (outer blanks aside).
    bool Typed() const;
};

struct RefusedSave {
    std::string windowsPath;  // the table
    int record = 0;
    bool readInUse = false;  // the record as read began with "$"
    bool nowExists = false;  // the file still reaches the record
    // The record's text as found; none when its bytes hold no whole text (readError says why).
    std::optional<std::string> nowText;
    int readError = 0;
    std::vector<RefusedBox> boxes;  // in the order the messages name them
};

enum class FoundRecord {
    kSame,        // the record read, changed elsewhere (or empty as it was read)
    kAnother,     // another record: a box that identifies it differs, or an empty one was filled
    kEmptied,     // no longer in use
    kGone,        // the file ends before it
    kUnreadable,  // its bytes hold no whole text
};

struct RefusedSaveAnswer {
    FoundRecord found = FoundRecord::kSame;
    // For each box: its typed text stands over the record found (only for kSame).
    std::vector<bool> carried;
    // The one box to show.
    std::string message;
};

RefusedSaveAnswer AnswerRefusedSave(const RefusedSave& save);

}  // namespace tables
