// Conversion of the old DOS tables: each ".tmp" source in the data path's "tabcom" folder, a plain
// run of fixed-length records, becomes the random table its forms read, and comuni.srt indexes
// the municipalities by name.
//
// A target is written under a temporary name and replaces the table only when every record was
// copied; only then is the source deleted. A missing source leaves its table as it was.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "records/record_files.h"

namespace tables {

struct ConversionBox {
    const char* caption;
    const char* source;  // in tabcom; nullptr: nothing to convert
    const char* target;
    int recLen;
    int records;  // the most records copied
    const char* form;  // the form that edits the target; nullptr: none
};
extern const std::array<ConversionBox, 10> kConversionBoxes;

enum class ConversionOutcome { kDone, kSourceMissing, kFailed };

// Converts one archive on slots 2 (source) and 3 (target). dataPath is the data path without
// trailing blanks. progress gets each record number as it is copied. Failures are told in message
// boxes (the missing source by its path).
ConversionOutcome ConvertArchive(records::RecordFiles& files, const std::string& dataPath,
                                 const ConversionBox& box,
                                 const std::function<void(int)>& progress = {});

// Whether the box has a source file to convert.
bool SourceExists(const std::string& dataPath, const ConversionBox& box);

// Writes tabcom\comuni.srt: the records in use of the first 8338 of comuni.dat in name order.
// Uses slots 10 and 9 and closes every file at the end. Returns whether the index was written.
bool BuildSortedComuni(records::RecordFiles& files, const std::string& dataPath);

}  // namespace tables
