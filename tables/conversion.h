// Conversion of the old DOS tables: each ".tmp" source in the data path's "tabcom" folder, a plain
// run of fixed-length records, becomes the random table its forms read, and comuni.srt indexes
// the municipalities by name.
//
// A target is written under a temporary name and replaces the table only when every record was
// copied. A source is deleted only when every file made from it is written (the municipalities'
// table and their sorted index), and is read and deleted through the folder its tables are
// written to. A missing source leaves its table as it was. The locks of every table a conversion
// replaces are taken before anything is converted, so that giving up on one that another desktop
// holds leaves every table as it was.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_replacement.h"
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
inline constexpr const char* kSortedComuni = "comuni.srt";
inline constexpr const char* kConversionDone = "Conversione regolarmente effettuata";

// The Windows path of a file of tabcom; dataPath is the data path without trailing blanks.
std::string TabcomPath(const std::string& dataPath, const std::string& name);

// The writers of the tables a conversion replaces, each holding its table's lock (written only
// inside the drives root) from Take to the end of the conversion.
class ConversionTargets {
  public:
    ConversionTargets() = default;
    ConversionTargets(const ConversionTargets&) = delete;
    ConversionTargets& operator=(const ConversionTargets&) = delete;

    // Takes the lock of each target in order (one named twice once). A lock that another
    // desktop holds is waited for as a save waits: quietly for a while, then a box offers to
    // wait on (Riprova) or to give up (Annulla). Giving up releases every lock taken and answers
    // false. A target that cannot be written is told in its box and has no writer.
    bool Take(const std::vector<std::string>& windowsPaths);
    // The writer of a target taken; nullptr for one that could not be.
    platform::FileReplacement* Of(const std::string& windowsPath) const;

  private:
    std::map<std::string, std::unique_ptr<platform::FileReplacement>> writers_;
};

enum class ConversionOutcome { kDone, kSourceMissing, kFailed };

// Converts one archive through its target's writer, reading the source on slot 2 through the
// writer's folder; the source stays (RemoveConvertedSources deletes it). dataPath is the data
// path without trailing blanks. progress gets each record number as it is copied. Failures are
// told in message boxes (the missing source by its path).
ConversionOutcome ConvertArchive(records::RecordFiles& files, const std::string& dataPath,
                                 const ConversionBox& box, const ConversionTargets& targets,
                                 const std::function<void(int)>& progress = {});

// Whether the box has a source file to convert.
bool SourceExists(const std::string& dataPath, const ConversionBox& box);

// Writes tabcom\comuni.srt through its writer: the records in use of the first 8338 of
// comuni.dat in name order. Reads comuni.dat on slot 10, through the folder of its writer (else
// of the index's), never creating it, and closes every file at the end. Returns whether the index
// was written.
bool BuildSortedComuni(records::RecordFiles& files, const std::string& dataPath,
                       const ConversionTargets& targets);

// The files of tabcom that a box makes from its source: its table and, for the municipalities,
// their sorted index.
std::vector<std::string> FilesMadeBy(const ConversionBox& box);

// What the conversion of one ticked box wrote: each file of FilesMadeBy, in its order, in one of
// the two lists.
struct BoxConversion {
    const ConversionBox* box = nullptr;
    std::vector<std::string> written;
    std::vector<std::string> notWritten;
    bool Wrote(const std::string& file) const;
};

// Converts a box's archive (ConvertArchive) and, for the municipalities, writes their sorted
// index (BuildSortedComuni) once their table is written; the source stays.
BoxConversion ConvertBox(records::RecordFiles& files, const std::string& dataPath,
                         const ConversionBox& box, const ConversionTargets& targets,
                         const std::function<void(int)>& progress = {});

// Deletes the source of each box that wrote every file made from it, when no other box made
// files from the same source and left one unwritten; through the writer of its table.
void RemoveConvertedSources(const std::vector<BoxConversion>& boxes, const std::string& dataPath,
                            const ConversionTargets& targets);

// The box that ends a conversion: "Conversione regolarmente effettuata" when every box wrote all
// its files; else a line for the boxes converted, one for each box converted in part (the files
// written, those not written, and its source kept), and one for the boxes not converted.
std::string ConversionOutcomeText(const std::vector<BoxConversion>& boxes);

}  // namespace tables
