// What a table form does after a save refused because its record changed since the form read it
// (tables/table_file.h). Boxes typed here are carried over only onto the same record, as
// records/refused_edits.h tells it by the boxes that identify it (its name and code). Even there a
// box that the other desk changed too shows the other desk's text. One box tells what was found
// and names every typed text that was not kept, so that nothing typed for one record is ever
// stored on another by a second save.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/refused_edits.h"

namespace tables {

// The boxes of a refused save and the record found: the rule that the user file shares.
using records::FoundRecord;
using records::RefusedBox;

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

struct RefusedSaveAnswer {
    FoundRecord found = FoundRecord::kSame;
    // For each box: its typed text stands over the record found (only for kSame).
    std::vector<bool> carried;
    // The one box to show.
    std::string message;
};

RefusedSaveAnswer AnswerRefusedSave(const RefusedSave& save);

}  // namespace tables
