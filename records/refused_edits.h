// What a save refused because its record changed since it was read keeps of what was typed, for
// the table forms (tables/refused_save.h) and the operator rows of the user file (users.h). Typed
// boxes are carried over only onto the same record: the record found must still be the one read,
// by the boxes that identify it (a table's name and code, an operator's name), or empty as it was
// read. On another record, an emptied or a vanished one nothing typed is kept, and the box that
// says so names every typed text, so that nothing typed for one record is ever stored on another
// by a second save.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace records {

// One box that a save stores.
struct RefusedBox {
    std::string name;     // as a box's message names it ("Addizionale Reg.le")
    std::string read;     // its text as the form read the record
    std::string typed;    // its text at the save
    std::string now;      // its text in the record found ("" when that cannot be read)
    bool key = false;     // one of the boxes that identify the record
    bool hidden = false;  // a password: its texts are compared, never quoted

    // Whether the operator changed the box since the read (outer blanks aside).
    bool Typed() const;
};

enum class FoundRecord {
    kSame,        // the record read, changed elsewhere (or empty as it was read)
    kAnother,     // another record: a box that identifies it differs, or an empty one was filled
    kEmptied,     // no longer in use
    kGone,        // the file ends before it
    kUnreadable,  // its bytes hold no whole text
};

// The record found, of one whose text could be read: whether it was in use when read and is now,
// whether the file still reaches it, and its boxes.
FoundRecord FindRecord(bool readInUse, bool nowInUse, bool nowExists,
                       const std::vector<RefusedBox>& boxes);

// Whether two box texts differ, outer blanks aside.
bool BoxTextsDiffer(std::string_view a, std::string_view b);

// A box's text as a message quotes it: outer blanks aside, "(vuoto)" for none; a password's
// text only as set or not.
std::string QuotedText(const RefusedBox& box, std::string_view text);

// A record as the boxes that identify it show it, as read or as found: "\"MILANO, F205\"".
std::string RecordIdentity(const std::vector<RefusedBox>& boxes, bool now);

// Whether a box typed here was changed to another text elsewhere too, since the read: the text
// found stands, and the typed one is named rather than stored.
bool Clashes(const RefusedBox& box);

// The lines that name the boxes that clash, each "\n- name: text found (scritto qui: typed)", or
// for a password only that both desks changed it; empty when none does.
std::string ClashList(const std::vector<RefusedBox>& boxes);

// The paragraph that names every text typed and not stored ("\n\nNon sono stati memorizzati
// questi valori scritti qui:" and a line "\n- name: text" a box); empty when nothing was typed.
std::string NotStoredList(const std::vector<RefusedBox>& boxes);

}  // namespace records
