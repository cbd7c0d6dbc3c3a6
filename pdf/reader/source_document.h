// SourceDocument: one foreign PDF file read for its document information, page tree and objects.
// Objects are found through the cross-reference sections and returned as normalised text;
// nothing here trusts the file: offsets, sizes and counts are checked before use, loops in
// /Prev chains, page trees and /Parent chains end with an error.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/reader/byte_buffer.h"
#include "pdf/reader/page_tree.h"
#include "pdf/reader/parse_cursor.h"
#include "pdf/reader/source_bytes.h"
#include "platform/error.h"

namespace dw {

// Where one object of the source lies.
// Small, as a file has a table entry for each of its objects, tens of thousands in a large one.
struct SourceXrefEntry {
    std::int8_t EntryKind = 0;  // 0 absent (never listed, or free); 1 in the file; 2 in a stream
    bool Listed = false;        // some section already named it: older sections leave it alone
    // Kind 2: what the object is to the page-tree walk (SourceDocument::KidKind + 1), told from
    // its bytes when its stream first made room for others; 0 while untold. So a walk over kids
    // in more streams than are held decodes each stream once to tell them apart.
    std::uint8_t KidHint = 0;
    // An entry has a place in the file or one in a stream, never both: they share the bytes.
    union {
        // Kind 1: 0-based offset of "n g obj"; an offset beyond INT32_MAX, past the end of any
        // file read (kMaxFileBytes), is kept as INT32_MAX, and a negative one as -1.
        std::int32_t ByteOffset = 0;
        std::int32_t ContainerStream;  // kind 2: object number of the object stream
    };
    std::int32_t StreamIndex = 0;  // kind 2: index within that stream
    std::int32_t CopiedAs = 0;     // number of the copy in the output; 0 = not copied
};
static_assert(sizeof(SourceXrefEntry) == 16);

// A decoded object stream, kept once loaded.
struct ObjectStream {
    std::int32_t First = 0;
    std::int32_t Count = 0;
    std::vector<std::int32_t> ObjectNumbers;  // 0 .. Count; element Count is 0
    std::vector<std::int64_t> ObjectOffsets;  // 0 .. Count; element Count is Text's length
    ByteBuffer Text;                          // decoded data from one character before /First
};

// An object as the loader returns it.
struct LoadedObject {
    std::int32_t HeaderNumber = 0;  // number in "n g obj" when read from the file, else 0
    std::string Dictionary;         // normalised text of the body
    std::string Type;               // value of /Type without its slash
    bool HasStream = false;         // stream data were read
    std::string StreamData;         // raw bytes, not decoded
    std::string Filter;             // value of /Filter as ReadValue gives it
};

class SourceDocument {
  public:
    static constexpr int kMaxPages = 32767;
    // Most bytes one stream decodes to, whatever the file.
    static constexpr std::int64_t kStreamCeiling = std::int64_t{256} << 20;
    // Largest source file read: well beyond any form template.
    static constexpr std::int64_t kMaxFileBytes = std::int64_t{256} << 20;

    SourceDocument() = default;
    SourceDocument(const SourceDocument&) = delete;
    SourceDocument& operator=(const SourceDocument&) = delete;
    ~SourceDocument() = default;

    // ---- Cached facts about the file ----
    std::int32_t HeaderStep = 0;
    std::string UpperName;  // cache key
    std::string FileName;   // the name as the caller gave it, for reopening
    bool Confined = false;  // named by a Windows path: kept inside the drives root
    std::vector<SourcePage> SourcePages;
    std::vector<SourceXrefEntry> SourceXref{1};
    std::string InfoTitle, InfoAuthor, InfoSubject;
    bool IsEncrypted = false;
    bool IsPdfA = false;

    // The pages the source has, as the first reading of its page tree said; SourcePages holds
    // those found so far, in reading order.
    std::int16_t SourcePageCount() const { return pageCount_; }

    // ---- The file ----
    // Opens the file for one reading (a GetInfo, a page read or imported): its bytes as
    // SourceBytes holds them, mapped at the first opening. Throws file-not-found and friends,
    // and for a file that changed since it was first read.
    void Open(const std::string& path);
    // Throws "the file changed while it was read" when what this opening read cannot be
    // trusted (a touch of the file faulted, or it changed meanwhile), after dropping what was
    // decoded from it; the file is then read no more. Nothing while closed.
    void CheckUnchanged();
    void Close();
    // The file as its path named it just now, when the caller looked: the next opening within
    // the same call takes it for its own look.
    void Seen(const struct stat& file) {
        seen_ = file;
        seenNow_ = true;
    }
    bool IsOpen() const { return file_.IsOpen(); }
    // The file as it was first opened; null before.
    const struct stat* FileIdentity() const { return file_.Identity(); }
    // For tests and harnesses: use these bytes as the file.
    void OpenBytes(std::string bytes);
    // Gives up what the source holds for reading while another source is in use: its decoded
    // streams, and its bytes unless `keepMapping` and they are a mapping. Failures and what was
    // learnt of the file stay.
    void SetAside(bool keepMapping = false);
    bool HoldsMapping() const { return file_.IsMapped(); }
    // When the source was last opened, in openings of all sources.
    std::uint64_t LastOpened() const { return lastOpened_; }

    // ---- Reading steps, each may throw platform::RunError ----
    void ReadHeader();             // HeaderStep from the eighth byte
    std::int64_t FindStartXref();  // offset of the newest cross-reference section
    // Reads every section from `offset` down the /Prev chain; a newer section always wins.
    void ReadXref(std::int64_t offset, std::int32_t& root, std::int32_t& info);
    // The information strings; each that cannot be read is left out, with its error returned.
    std::vector<platform::RunError> ReadInfo(std::int32_t info);
    // The page tree: the page count, and the walk begun up to the first page. The count is the
    // root's /Count where its kids' own counts add up to it (RootCount), else what a walk of the
    // whole tree finds. A fault that ends the walk after a page was found is thrown with the pages
    // found kept; with none found, or once a budget ran out, there are no pages. Where telling
    // the root's kids apart takes more decoding than one reading allows, the file is refused. A
    // count beyond kMaxPages is cut to it, and the overflow thrown.
    void ReadCatalogue(std::int32_t root);
    // IsPdfA, from the catalogue's metadata and output intents. Read on a decoding allowance of
    // its own (MarkDecodeBound), whatever the page tree read before it left of the reading's.
    void ReadPdfAMark(std::int32_t root);

    // Page `number` (1-based), walking on to it when it is not found yet (the file must be
    // open); nullptr beyond the count, or where the tree holds fewer pages than it counts.
    // Throws what ended the walk before the page was reached, or the reading's decoding
    // allowance running out on the way (the next reading walks on). A page once found keeps its
    // number, and every call for a number answers as the first did.
    SourcePage* Page(int number);
    // The error for page `number`, within the count, that the tree does not hold.
    platform::RunError MissingPage(int number) const;
    // Whether answering for page `number` reads the file: the page is not found yet and the walk
    // goes on, or the page is not imported.
    bool PageNeedsFile(int number) const {
        if (number < 1) return false;
        if (number > static_cast<int>(SourcePages.size())) return !walk_.Ended;
        return SourcePages[static_cast<std::size_t>(number) - 1].PageObject >= 0;
    }
    // The dictionary of a page.
    std::string PageText(const SourcePage& page);
    // An inheritable value of a page (MediaBox, Rotate or Resources) as text, a reference taken
    // as the referenced object's text: the page's own, else that of the nearest node above it
    // on the path the walk came through, whatever /Parent says.
    std::string PageValue(const SourcePage& page, const std::string& pageText,
                          std::string_view key);
    // The page's MediaBox (US Letter when there is none), or a description of its fault: empty,
    // or out of single precision's range.
    PageBoxSize PageMediaBox(const SourcePage& page, const std::string& pageText,
                             std::string& fault);

    // ---- Objects ----
    // Loads object n (or, when n is 0, the object at 0-based byte offset `start`). Its type is
    // read when its stream is asked for or n is 0.
    LoadedObject LoadObject(std::int32_t n, bool wantStream, std::int64_t start = -1);
    std::string ObjectText(std::int32_t n);
    // An array value with its indirect references replaced by the referenced objects' texts.
    std::string ResolveArrayReferences(const std::string& value);
    // Stream data of an object or cross-reference stream decoded as a /Filter value says: none,
    // or FlateDecode as a name or a one-element array. Anything else is an error, and so is
    // output beyond HeldStreamBound, or beyond what is left of OpeningDecodeBound; `again` for a
    // stream that decoded whole before, which was let go, charged to RedecodeBound instead.
    ByteBuffer DecodeStream(const std::string& data, const std::string& filter, bool again = false);
    // Bytes of decoded object streams held at once, the streams used longest ago dropped first,
    // and the most that one stream may decode to: far beyond the streams of real files, and a
    // bound on what a small hostile file holds.
    std::int64_t HeldStreamBound() const {
        return std::min(kStreamCeiling, (std::int64_t{16} << 20) + 16 * fileSize_);
    }
    // Bytes that object and cross-reference streams may decode to in one opening of the source:
    // a bound on a hostile file's time, several times what is held so that a valid file whose
    // streams are each decoded once, or again after they were dropped, stays within it.
    std::int64_t OpeningDecodeBound() const { return 4 * HeldStreamBound(); }
    // Bytes that streams decoded whole before may decode to again in one opening, where a file
    // larger than what is held is read in an order that makes them go and come back: a few
    // times the bound of new work, so that it bounds a hostile file's time all the same.
    std::int64_t RedecodeBound() const { return 4 * OpeningDecodeBound(); }
    // Bytes that the streams read for the PDF/A mark may decode to, new or again, in one
    // reading: a valid file's mark lies in four object streams at most (the catalogue's, its
    // metadata's /Length, its intents array and their first), each within HeldStreamBound.
    std::int64_t MarkDecodeBound() const { return 4 * HeldStreamBound(); }
    // Bytes of decoded object streams held now.
    std::int64_t StreamBytesHeld() const { return streamsHeld_; }
    // Bytes of text the file holds: its own, and its object streams' decoded, each counted
    // once. Reading or copying several times that means objects overlap or repeat.
    std::int64_t TextAvailable() const { return fileSize_ + streamTextKnown_; }
    // Most object text that a step meant to read or copy each object about once may take.
    std::int64_t RepeatedTextBound() const { return 8 * TextAvailable() + (16 << 20); }
    // Bytes of object text the loader has read so far, however they were asked for.
    std::int64_t TextBytesRead() const { return textBytesRead_; }
    const ParseCursor::ObjectTextFn& Resolver() const { return resolver_; }
    // Content stream n decoded by its filters for import, at most kDecodeCeiling bytes. Kept,
    // failure too, so that pages sharing a stream decode it once; what is kept stays within
    // kDecodeCeiling in all. The text holds until the next call or ForgetDecoded.
    std::string_view DecodedContent(std::int32_t n);
    void ForgetDecoded();

    // Most entries a file of this size may declare.
    std::int64_t MaxEntries() const { return static_cast<std::int64_t>(bytes_.size()) + 1024; }

  private:
    // Drops the decoded object and content streams.
    void DropDecoded();
    void CheckObjectNumber(std::int64_t n) const;
    // Takes an object's text length from the budget below; invalid data once it is spent.
    void Charge(std::int64_t textLength);
    void GrowTable(std::int64_t highest);
    std::int64_t ReadClassicSection(std::int64_t pos, std::int32_t& root, std::int32_t& info);
    std::int64_t ReadXrefStream(std::int64_t offset, std::int32_t& root, std::int32_t& info);
    // Object stream n, decoded once and held while there is room; nullptr when entry n is no
    // object in the file, or while the stream is being read. Throws the stream's error, kept.
    const ObjectStream* LoadObjectStream(std::int32_t n);
    const ObjectStream& Hold(std::int32_t n, ObjectStream s);
    // Lets object stream n go, when it is held.
    void LetGo(std::int32_t n);
    // Tells the KidHint of the objects of stream n that their entries place in it.
    void HintKids(std::int32_t n, const ObjectStream& s);
    // Where object n's text lies in the file: its header checked, the end and stream marks
    // found (-1 when absent), the bytes up to the first of them charged to the budget.
    struct FileObject {
        std::int32_t HeaderNumber = 0;
        std::int64_t BodyFrom = 0, End = -1, Mark = -1;
    };
    FileObject FindFileObject(std::int32_t n, std::int64_t start);
    // Offset of the first object listed after `start`, or the file's size: where an object that
    // begins at `start` must have ended.
    std::size_t NextObjectStart(std::int64_t start);
    // The bytes of object n (kind 2) in its object stream, charged; false when the stream does
    // not hold it.
    bool StreamObjectBytes(std::int32_t n, std::string_view& raw);
    // What a page-tree kid is, told from its bytes without normalising them where they are
    // plain: a page (a dictionary without /Kids), no dictionary at all, or Unknown (load it).
    enum class KidKind { Page, None, Unknown };
    KidKind PeekKid(std::int32_t n);
    // What an object's bytes as written tell of it (PeekKid).
    static KidKind KindOfBytes(std::string_view raw);
    // The value at the cursor, just after its key, as PageValue returns it.
    std::string ValueAtCursor(ParseCursor& cur);
    // The kids named by the /Kids of a node's text (an array, its reference, or one reference);
    // false when the node has no /Kids. `rest`, when given, receives the node's text with an
    // array of plain references emptied (the node's other keys as they were), else the text.
    bool ReadKids(std::string nodeText, std::int32_t node, NodeKids& kids,
                  std::string* rest = nullptr);
    // What a kid of a page-tree node (among `kids`) is to the walk; its text is left in `text`
    // when it had to be loaded to tell. A kid that cannot be read is a page that fails when it is
    // asked for; a Node is a dictionary that names /Kids, and a page after all when ReadKids
    // finds no such key.
    KidRole ClassifyKid(const PageKid& kid, const NodeKids& kids, std::string& text);
    // Tells the role of every kid, and gives their own counts added up: 1 for a page, a node's
    // /Count, nothing for a kid that is neither; -1 when a node has no plain count.
    std::int64_t CountKids(NodeKids& kids);
    // The root's /Count where its kids' own counts add up to it (`rest` its text without its
    // kids, `kids` its kids, told apart on the way), else -1. Invalid data, naming the count,
    // where telling the kids apart takes more decoding than one reading allows.
    std::int64_t RootCount(const std::string& rest, NodeKids& kids);
    // A new walk from node `node`, no page found and none counted.
    void StartWalk(std::int32_t node);
    // Enters node `n` with its kids (`rest` its other keys): the walk goes on below it.
    void PushNode(std::int32_t n, NodeKids kids, const std::string& rest);
    // Walks on until `wanted` pages are found or the tree ends; a fault ends the walk and is
    // kept in walk_.
    void WalkOn(std::size_t wanted);
    // Walks to the end and counts what it found; throws what ended it early.
    void WalkToTheEnd();
    // The walk's record of node `text` under node record `parent` (-1 for the root).
    WalkNode ReadWalkNode(const std::string& text, std::int32_t parent);

    SourceBytes file_;
    struct stat seen_ {};
    bool seenNow_ = false;
    std::uint64_t lastOpened_ = 0;
    std::string_view bytes_;     // the file's bytes while it is open
    std::int64_t fileSize_ = 0;  // and their number, kept while it is closed
    struct HeldStream {
        ObjectStream Stream;
        std::int64_t Size = 0;  // the bytes it holds
        std::list<std::int32_t>::iterator Use;
    };
    std::map<std::int32_t, HeldStream> streams_;
    std::list<std::int32_t> streamUse_;  // the held streams, most recently used first
    std::int64_t streamsHeld_ = 0;
    std::set<std::int32_t> loadingStreams_;
    std::map<std::int32_t, platform::RunError> failedStreams_;
    std::set<std::int32_t> decodedStreams_;  // decoded at least once
    std::set<std::int32_t> hintedStreams_;   // whose objects' KidHint is told
    std::int64_t streamTextKnown_ = 0;       // their decoded text, each counted once
    std::map<std::int32_t, ByteBuffer> decoded_;
    std::map<std::int32_t, platform::RunError> undecodable_;
    std::size_t decodedBytes_ = 0;
    PageWalk walk_;
    std::int16_t pageCount_ = 0;
    // Offsets of the objects listed, in order; rebuilt on first use after the sections change.
    std::vector<std::int64_t> objectStarts_;
    bool startsKnown_ = false;
    std::int64_t textBytesRead_ = 0;
    std::int64_t decodedInOpening_ = 0;    // by object and cross-reference streams
    std::int64_t redecodedInOpening_ = 0;  // by object streams that decoded whole before
    std::int64_t decodedForMark_ = -1;     // while the PDF/A mark is read, by its streams
    // A budget ran out: the reading step that hit it fails whatever it would otherwise excuse.
    bool overBudget_ = false;
    // The budget that ran out is this opening's decoding allowance: the next opening has its own.
    bool decodeSpent_ = false;
    int nesting_ = 0;  // depth of nested object loads
    // Bytes of object text LoadObject has read while the cross-reference sections are read or a
    // page tree is collected; negative outside them. Overlapping or repeated objects must not
    // make these walks quadratic.
    std::int64_t textBudget_ = -1;
    ParseCursor::ObjectTextFn resolver_ = [this](std::int32_t n) { return ObjectText(n); };
};

// Sources that keep their mapping while set aside, the one in use included: a few, so that a
// caller moving between templates maps each once, and many sources hold few mappings.
constexpr int kMappedSources = 4;

// Sets aside every source but the one in use: one source at a time holds decoded streams and
// bytes read whole, and the kMappedSources opened last hold their mappings.
void SetAsideAllBut(std::vector<std::unique_ptr<SourceDocument>>& sources,
                    const SourceDocument* inUse);

// Keeps a source's file open for one scope and its owner's open-file number set meanwhile.
class OpenSourceFile {
  public:
    OpenSourceFile(SourceDocument& d, std::int16_t& fileNumber) : d_(d), number_(fileNumber) {
        d_.Open(d_.FileName);
        number_ = 1;
    }
    ~OpenSourceFile() {
        d_.Close();
        number_ = 0;
    }
    OpenSourceFile(const OpenSourceFile&) = delete;
    OpenSourceFile& operator=(const OpenSourceFile&) = delete;

    // Throws the change when the file did not hold while it was read.
    void Check() { d_.CheckUnchanged(); }
    // What went wrong in a reading: the change when the file did not hold, else `e`.
    platform::RunError Fault(const platform::RunError& e) {
        try {
            d_.CheckUnchanged();
        } catch (const platform::RunError& change) {
            return change;
        }
        return e;
    }
    // Runs `read` on the file; when the file did not hold meanwhile, the change is the error,
    // whatever `read` made of the bytes.
    template <class Read>
    void Checked(Read&& read) {
        try {
            read();
        } catch (const platform::RunError& e) {
            throw Fault(e);
        }
        Check();
    }

  private:
    SourceDocument& d_;
    std::int16_t& number_;
};

}  // namespace dw
