// Cross-reference reader, object loader and page tree of a source PDF.
#include "pdf/reader/source_document.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "pdf/reader/inflate.h"
#include "pdf/reader/object_rewrite.h"
#include "platform/error.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace dw {

namespace {

constexpr int kMaxNesting = 32;

[[noreturn]] void Invalid(const std::string& what) {
    throw platform::RunError(platform::kErrInvalidData,
                             platform::ErrorDescription(platform::kErrInvalidData) + ": " + what);
}

[[noreturn]] void Subscript() {
    throw platform::RunError(platform::kErrSubscript,
                             platform::ErrorDescription(platform::kErrSubscript));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsWhite(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

// Whether `text` holds no line end, no NUL and no two blanks in a row: what normalising leaves
// as it is, as many objects are written. Eight bytes at a time, each byte's high bit marking a
// match (exactly: no carry runs between the bytes).
bool AlreadyNormal(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
    const auto equal = [](std::uint64_t v, unsigned char c) {
        const std::uint64_t x = v ^ (kOnes * c);
        return ~(((x & ~kHigh) + ~kHigh) | x) & kHigh;
    };
    // Most objects end in a line end: told at once.
    if (text.empty()) return true;
    if (const char last = text.back(); last == '\r' || last == '\n' || last == '\0') return false;
    std::uint64_t blankBefore = 0;  // the byte before the word was a blank (as its high bit)
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, text.data() + i, 8);
        const std::uint64_t blanks = equal(v, ' ');
        if (equal(v, '\r') | equal(v, '\n') | equal(v, 0) | (blanks & (blanks >> 8)) |
            (blankBefore & blanks))
            return false;
        blankBefore = (blanks >> 56) & 0x80;
    }
    for (bool blank = blankBefore != 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\0' || (c == ' ' && blank)) return false;
        blank = c == ' ';
    }
    return true;
}

// Outside literal strings: line ends become blanks, NULs go, then each pair of blanks becomes
// one in a single left-to-right pass (three blanks leave two). A string's bytes stay as they are.
std::string NormaliseObject(std::string_view text) {
    if (AlreadyNormal(text)) return std::string(text);
    return MapOutsideLiteralStrings(text, [](std::string_view part) {
        // One pass: a blank that follows a blank kept by the pairing is the pair's second.
        // Stretches of 32 bytes that normalising leaves as they are (the byte after them too,
        // for its pair) are copied whole, unless a blank opens them while a pair is open.
        constexpr std::size_t kStretch = 32;
        std::string out(part.size(), '\0');
        char* o = out.data();
        bool pairOpen = false;
        for (std::size_t i = 0; i < part.size();) {
            if (i + kStretch < part.size() && !(pairOpen && part[i] == ' ') &&
                AlreadyNormal(part.substr(i, kStretch + 1))) {
                std::memcpy(o, part.data() + i, kStretch);
                o += kStretch;
                i += kStretch;
                pairOpen = part[i - 1] == ' ';
                continue;
            }
            // Else the stretch byte by byte.
            for (const std::size_t end = std::min(i + kStretch, part.size()); i < end;) {
                char c = part[i++];
                if (c == '\0') continue;
                if (c == '\r' || c == '\n') c = ' ';
                if (c == ' ' && pairOpen) {
                    pairOpen = false;
                    continue;
                }
                *o++ = c;
                pairOpen = c == ' ';
            }
        }
        out.resize(static_cast<std::size_t>(o - out.data()));
        return out;
    });
}

// Whether a blank stands directly before a line end somewhere in `text`: else
// DropBlanksBeforeLineEnds leaves it as it is.
bool BlankBeforeLineEnd(std::string_view text) {
    for (const char end : {'\n', '\r'})
        for (std::size_t k = text.find(end, 1); k != std::string_view::npos;
             k = text.find(end, k + 1))
            if (text[k - 1] == ' ') return true;
    return false;
}

// Outside literal strings: a blank directly before LF goes, then (in a pass of its own) a blank
// directly before CR. No blank that the first pass drops stands between a blank and a CR, so
// one pass dropping each blank that a line end follows does both.
std::string DropBlanksBeforeLineEnds(std::string_view text) {
    return MapOutsideLiteralStrings(text, [](std::string_view part) {
        std::string out(part.size(), '\0');
        char* o = out.data();
        for (std::size_t i = 0; i < part.size(); ++i)
            if (!(part[i] == ' ' && i + 1 < part.size() &&
                  (part[i + 1] == '\n' || part[i + 1] == '\r')))
                *o++ = part[i];
        out.resize(static_cast<std::size_t>(o - out.data()));
        return out;
    });
}

// The numbers of an array text such as "[1 2 1]" or "[ 0 4 ]".
std::vector<std::int64_t> ArrayNumbers(const std::string& text) {
    std::vector<std::int64_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsDigit(text[i])) {
            std::int64_t v = 0;
            while (i < text.size() && IsDigit(text[i])) {
                v = v * 10 + (text[i] - '0');
                if (v > (std::int64_t{1} << 40)) Invalid("number out of range");
                ++i;
            }
            out.push_back(v);
        } else if (text[i] == '-') {
            Invalid("negative number in array");
        } else {
            ++i;
        }
    }
    return out;
}

std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

// Undoes PNG row prediction, one byte per pixel, rows of `columns` bytes after a type byte. Each
// row's type is taken once, so that the loop over its bytes does one thing.
std::string UnpredictPng(std::string_view data, std::size_t columns) {
    const std::size_t stored = columns + 1;
    const std::size_t rows = data.size() / stored;
    std::string out(rows * columns, '\0');
    const std::vector<std::uint8_t> zeros(columns, 0);
    const std::uint8_t* above = zeros.data();
    for (std::size_t r = 0; r < rows; ++r) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(data.data()) + r * stored + 1;
        auto* row = reinterpret_cast<std::uint8_t*>(out.data()) + r * columns;
        const auto put = [&](std::size_t i, int v) { row[i] = static_cast<std::uint8_t>(v); };
        switch (in[-1]) {
            case 0:
                for (std::size_t i = 0; i < columns; ++i) row[i] = in[i];
                break;
            case 1:
                for (std::size_t i = 0; i < columns; ++i) put(i, in[i] + (i ? row[i - 1] : 0));
                break;
            case 2:
                for (std::size_t i = 0; i < columns; ++i) put(i, in[i] + above[i]);
                break;
            case 3:
                for (std::size_t i = 0; i < columns; ++i)
                    put(i, in[i] + ((i ? row[i - 1] : 0) + above[i]) / 2);
                break;
            case 4:
                for (std::size_t i = 0; i < columns; ++i)
                    put(i, in[i] + Paeth(i ? row[i - 1] : 0, above[i], i ? above[i - 1] : 0));
                break;
            default:
                break;  // an unknown type leaves a row of zeros
        }
        above = row;
    }
    return out;
}

// A byte offset as a table entry holds it (SourceXrefEntry::ByteOffset).
std::int32_t OffsetEntry(std::int64_t offset) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(offset, -1, INT32_MAX));
}

[[gnu::always_inline]] inline std::uint64_t BigEndian(const std::uint8_t* p, int width) {
    // The widths that cross-reference streams use, without a loop.
    switch (width) {
        case 0:
            return 0;
        case 1:
            return p[0];
        case 2:
            return std::uint64_t{p[0]} << 8 | p[1];
        case 3:
            return std::uint64_t{p[0]} << 16 | std::uint64_t{p[1]} << 8 | p[2];
        default: {
            std::uint64_t v = 0;
            for (int i = 0; i < width; ++i) v = v << 8 | p[i];
            return v;
        }
    }
}

// PDF's white space, and "%", which opens a comment: white space up to its line end.
constexpr std::array<bool, 256> kBlankOrComment = [] {
    std::array<bool, 256> t{};
    for (const char c : {' ', '\t', '\r', '\n', '\f', '\0', '%'})
        t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// Position i of t, or past the white space and comments that begin there. Inlined: the number
// pairs heading an object stream step over a blank or two between thousands of numbers.
[[gnu::always_inline]] inline std::size_t SkipBlank(std::string_view t, std::size_t i) {
    while (i < t.size() && kBlankOrComment[static_cast<unsigned char>(t[i])]) {
        if (t[i] != '%') {
            ++i;
            continue;
        }
        while (i < t.size() && t[i] != '\r' && t[i] != '\n') ++i;
    }
    return i;
}

// The header "n g obj" that the text at an object's offset opens with, white space and comments
// before its tokens allowed: the number n, and where the text after "obj" begins (npos when
// there is no such header).
struct ObjectHeader {
    std::int64_t Number = 0;
    std::size_t BodyFrom = std::string_view::npos;
};

ObjectHeader ReadObjectHeader(std::string_view head) {
    ObjectHeader h;
    std::size_t i = SkipBlank(head, 0);
    const std::size_t numberStart = i;
    std::int64_t number = 0;
    while (i < head.size() && IsDigit(head[i]) && i - numberStart <= 10)
        number = number * 10 + (head[i++] - '0');
    if (i == numberStart || i - numberStart > 10) return h;
    const std::size_t gap = i;
    i = SkipBlank(head, i);
    const std::size_t genStart = i;
    while (i < head.size() && IsDigit(head[i])) ++i;
    if (gap == genStart || i == genStart) return h;
    i = SkipBlank(head, i);
    if (head.substr(i, 3) != "obj") return h;
    h.Number = number;
    h.BodyFrom = i + 3;
    return h;
}

// Counts the object text that a reading step which should read each object about once reads, so
// that Charge holds it to a small multiple of the file and its object streams; lifts the count
// afterwards.
struct TextBudget {
    explicit TextBudget(std::int64_t& read) : b_(read) { b_ = 0; }
    ~TextBudget() { b_ = -1; }
    TextBudget(const TextBudget&) = delete;
    TextBudget& operator=(const TextBudget&) = delete;
    std::int64_t& b_;
};

struct NestingGuard {
    explicit NestingGuard(int& n) : n_(n) {
        if (++n_ > kMaxNesting) {
            --n_;
            Invalid("objects refer to each other too deeply");
        }
    }
    ~NestingGuard() { --n_; }
    int& n_;
};

}  // namespace

// ---------------------------------------------------------------- the file

void SourceDocument::Open(const std::string& path) {
    static std::atomic<std::uint64_t> openings{0};
    const bool seen = std::exchange(seenNow_, false);
    file_.Open(path, kMaxFileBytes, Confined, seen ? &seen_ : nullptr);
    lastOpened_ = ++openings;
    bytes_ = file_.View();
    fileSize_ = static_cast<std::int64_t>(bytes_.size());
    decodedInOpening_ = 0;
    redecodedInOpening_ = 0;
    overBudget_ = false;
    decodeSpent_ = false;
}

void SourceDocument::CheckUnchanged() {
    try {
        file_.Check();
    } catch (const platform::RunError&) {
        // What was decoded from these bytes, or failed to, may hold zeros or another file's.
        DropDecoded();
        failedStreams_.clear();
        throw;
    }
}

void SourceDocument::OpenBytes(std::string bytes) {
    file_.OpenBytes(std::move(bytes));
    bytes_ = file_.View();
    fileSize_ = static_cast<std::int64_t>(bytes_.size());
    decodedInOpening_ = 0;
    redecodedInOpening_ = 0;
    overBudget_ = false;
    decodeSpent_ = false;
}

void SourceDocument::SetAside(bool keepMapping) {
    if (!keepMapping || !file_.IsMapped()) file_.Release();
    DropDecoded();
}

void SourceDocument::DropDecoded() {
    ForgetDecoded();
    streams_.clear();
    streamUse_.clear();
    streamsHeld_ = 0;
}

void SetAsideAllBut(std::vector<std::unique_ptr<SourceDocument>>& sources,
                    const SourceDocument* inUse) {
    std::vector<SourceDocument*> mapped;
    for (const auto& other : sources) {
        if (other.get() == inUse) continue;
        if (other->HoldsMapping()) mapped.push_back(other.get());
        other->SetAside(true);
    }
    if (mapped.size() < static_cast<std::size_t>(kMappedSources)) return;
    // The sources opened longest ago give up their mappings.
    std::sort(mapped.begin(), mapped.end(), [](const SourceDocument* a, const SourceDocument* b) {
        return a->LastOpened() > b->LastOpened();
    });
    for (std::size_t i = kMappedSources - 1; i < mapped.size(); ++i) mapped[i]->SetAside(false);
}

void SourceDocument::Close() {
    seenNow_ = false;
    file_.Close();
    bytes_ = {};
}

void SourceDocument::ReadHeader() {
    if (bytes_.size() < 8)
        throw platform::RunError(platform::kErrInputPastEnd,
                                 platform::ErrorDescription(platform::kErrInputPastEnd));
    if (!IsDigit(bytes_[7])) throw platform::RunError(13, "Type mismatch");
    HeaderStep = bytes_[7] - '0' - 3;
}

std::int64_t SourceDocument::FindStartXref() {
    if (bytes_.size() < 65) Invalid("file too short");
    const std::string tail(bytes_.substr(bytes_.size() - 65));
    const auto s = tail.find("startxref");
    if (s == std::string::npos) Invalid("no startxref");
    const auto e = tail.find("%%EOF", s + 9);
    if (e == std::string::npos) Invalid("no %%EOF after startxref");
    std::string num = tail.substr(s + 9, e - s - 9);
    while (!num.empty() && IsWhite(num.back())) num.pop_back();
    std::size_t i = 0;
    while (i < num.size() && IsWhite(num[i])) ++i;
    num = num.substr(i);
    if (num.empty() || num.size() > 15 ||
        !std::all_of(num.begin(), num.end(), [](char c) { return IsDigit(c); }))
        throw platform::RunError(13, "Type mismatch");
    return std::stoll(num);
}

// ---------------------------------------------------------------- cross-reference sections

void SourceDocument::CheckObjectNumber(std::int64_t n) const {
    if (n < 0 || n >= static_cast<std::int64_t>(SourceXref.size())) Subscript();
}

std::size_t SourceDocument::NextObjectStart(std::int64_t start) {
    if (!startsKnown_) {
        objectStarts_.clear();
        for (const SourceXrefEntry& e : SourceXref)
            if (e.EntryKind == 1) objectStarts_.push_back(e.ByteOffset);
        std::sort(objectStarts_.begin(), objectStarts_.end());
        startsKnown_ = true;
    }
    const auto next = std::upper_bound(objectStarts_.begin(), objectStarts_.end(), start);
    return next == objectStarts_.end() ? bytes_.size()
                                       : static_cast<std::size_t>(std::min<std::int64_t>(
                                             *next, static_cast<std::int64_t>(bytes_.size())));
}

void SourceDocument::GrowTable(std::int64_t highest) {
    if (highest >= MaxEntries()) Invalid("object count too large for the file");
    if (highest < static_cast<std::int64_t>(SourceXref.size())) return;
    const auto size = static_cast<std::size_t>(highest) + 1;
    if (size > SourceXref.capacity()) {
        SourceXref.reserve(size);
        // Every entry is written at once: the pages of a large table are made present in one
        // call, where each would otherwise cost a fault of its own, tens of thousands of
        // instructions' worth on some systems. Where the call is not known it changes nothing.
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto from = reinterpret_cast<std::uintptr_t>(SourceXref.data());
        const std::uintptr_t first = (from + page - 1) & ~(page - 1);
        const std::uintptr_t last = (from + size * sizeof(SourceXrefEntry)) & ~(page - 1);
        if (last > first + 16 * page)
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    }
    SourceXref.resize(size);
}

void SourceDocument::ReadXref(std::int64_t offset, std::int32_t& root, std::int32_t& info) {
    // The sections read change where objects begin.
    struct Forget {
        explicit Forget(bool& known) : known_(known) { known_ = false; }
        ~Forget() { known_ = false; }
        bool& known_;
    } forget(startsKnown_);
    std::set<std::int64_t> visited;
    // Sections sharing one distant stream mark would each read up to it.
    const TextBudget budget(textBudget_);
    while (offset >= 0) {
        if (!visited.insert(offset).second) Invalid("cross-reference sections form a loop");
        if (offset >= static_cast<std::int64_t>(bytes_.size()))
            Invalid("cross-reference offset beyond the end of the file");
        std::int64_t pos = offset;
        const auto n = static_cast<std::int64_t>(bytes_.size());
        while (pos < n && (bytes_[pos] == '\r' || bytes_[pos] == '\n')) ++pos;
        const char c = pos < n ? bytes_[pos] : '\0';
        if (c == 'x' || c == 'r' || c == 'e' || c == 'f') {
            for (int k = 0; k < 4 && pos < n; ++k)
                if (bytes_[pos++] == 'f') break;
            offset = ReadClassicSection(pos, root, info);
        } else if (IsDigit(c)) {
            offset = ReadXrefStream(offset, root, info);
        } else {
            // Bytes the file no longer holds are no broken section.
            CheckUnchanged();
            platform::MsgBox("Parsing XRef error", platform::kOkOnly);
            return;
        }
    }
}

// Reads a classic table from just after "xref"; returns the /Prev offset or -1.
std::int64_t SourceDocument::ReadClassicSection(std::int64_t pos, std::int32_t& root,
                                                std::int32_t& info) {
    const auto n = static_cast<std::int64_t>(bytes_.size());
    auto at = [&](std::int64_t p) { return p < n ? bytes_[p] : '\0'; };
    auto skip = [&] {
        while (pos < n && (bytes_[pos] == '\r' || bytes_[pos] == '\n' || bytes_[pos] == ' ')) ++pos;
    };
    auto digits = [&] {
        std::int64_t v = 0;
        int count = 0;
        while (IsDigit(at(pos))) {
            if (++count > 12) Invalid("number too long in cross-reference table");
            v = v * 10 + (bytes_[pos++] - '0');
        }
        return v;
    };
    skip();
    for (;;) {
        const std::int64_t first = digits();
        while (at(pos) == ' ') ++pos;
        const std::int64_t count = digits();
        if (count > 0) {
            GrowTable(first + count - 1);
        }
        skip();
        if (count * 20 > n - pos) Invalid("cross-reference table runs past the end of the file");
        for (std::int64_t k = first; k < first + count; ++k, pos += 20) {
            SourceXrefEntry& e = SourceXref[static_cast<std::size_t>(k)];
            if (e.Listed) continue;
            e.Listed = true;
            if (bytes_[pos + 17] == 'f') continue;  // free: the object does not exist
            e.EntryKind = 1;
            // Ten digits, as the table's form has them, are read here without a branch for
            // each; anything else as a number.
            std::int64_t offset = 0;
            unsigned notDigits = 0;
            for (int d = 0; d < 10; ++d) {
                const unsigned digit = static_cast<unsigned char>(bytes_[pos + d]) - '0';
                notDigits |= static_cast<unsigned>(digit > 9);
                offset = offset * 10 + digit;
            }
            e.ByteOffset =
                OffsetEntry(notDigits == 0 ? offset
                                           : static_cast<std::int64_t>(LeadingNumber(
                                                 std::string_view(bytes_).substr(pos, 10))));
        }
        skip();
        if (IsDigit(at(pos))) continue;
        if (at(pos) != 't') return -1;
        break;
    }
    // Comments are white space in the trailer too, where keys and references are read; the
    // "%%EOF" that follows nearly every trailer is no reason to copy it without them.
    const std::string_view trailer = bytes_.substr(pos + 1, 1024);
    const bool commented =
        trailer.substr(0, trailer.find("startxref")).find('%') != std::string_view::npos;
    ParseCursor cur("t" + (commented ? StripComments(trailer) : std::string(trailer)));
    if (cur.FindKey("Encrypt", 1)) IsEncrypted = true;
    if (cur.FindKey("Size", 1)) GrowTable(RoundToLong(cur.ReadNumber()) - 1);
    if (info == 0 && cur.FindKey("Info", 1)) info = cur.ReadReference();
    if (root == 0 && cur.FindKey("Root", 1)) root = cur.ReadReference();
    if (cur.FindKey("Prev", 1)) return RoundToLong(cur.ReadNumber());
    return -1;
}

// Reads a cross-reference stream at `offset`; returns the /Prev offset or -1.
std::int64_t SourceDocument::ReadXrefStream(std::int64_t offset, std::int32_t& root,
                                            std::int32_t& info) {
    LoadedObject obj = LoadObject(0, true, offset);
    if (obj.Type != "XRef") return -1;
    ParseCursor cur(obj.Dictionary);
    if (info == 0 && cur.FindKey("Info", 1)) info = cur.ReadReference();
    if (root == 0 && cur.FindKey("Root", 1)) root = cur.ReadReference();
    std::int64_t prev = -1;
    if (cur.FindKey("Prev", 1)) prev = RoundToLong(cur.ReadNumber());
    std::int64_t size = 0;
    if (cur.FindKey("Size", 1)) {
        size = RoundToLong(cur.ReadNumber());
        GrowTable(size - 1);
    }
    if (cur.FindKey("Encrypt", 1)) IsEncrypted = true;
    std::vector<std::int64_t> w;
    if (cur.FindKey("W", 1)) w = ArrayNumbers(cur.ReadValue());
    if (w.size() < 3 || w[0] > 8 || w[1] > 8 || w[2] > 8 || w[0] + w[1] + w[2] == 0)
        Invalid("bad /W in cross-reference stream");
    std::int64_t columns = 0, predictor = 0;
    if (cur.FindKey("DecodeParms", 1)) {
        const std::int64_t after = cur.GetPos();
        if (cur.FindKey("Columns", after)) columns = RoundToLong(LeadingNumber(cur.ReadValue()));
        if (cur.FindKey("Predictor", after))
            predictor = RoundToLong(LeadingNumber(cur.ReadValue()));
    }
    const ByteBuffer decoded = DecodeStream(obj.StreamData, obj.Filter);
    // The rows as decoded, or undone from their prediction, read where they stand.
    std::string_view data = decoded;
    std::string unpredicted;
    if (predictor >= 10) {
        if (columns <= 0) columns = 1;
        if (columns > static_cast<std::int64_t>(data.size())) Invalid("bad /Columns");
        unpredicted = UnpredictPng(data, static_cast<std::size_t>(columns));
        data = unpredicted;
    } else if (predictor > 1) {
        Invalid("unsupported predictor in cross-reference stream");
    }
    const auto rowLength = static_cast<std::size_t>(w[0] + w[1] + w[2]);
    const std::size_t rows = data.size() / rowLength;
    std::vector<std::int64_t> index;
    if (cur.FindKey("Index", 1)) index = ArrayNumbers(cur.ReadValue());
    if (index.empty()) index = {0, size};
    std::size_t row = 0;
    // The field widths as locals, which the stores into the table below cannot change.
    const int w0 = static_cast<int>(w[0]), w1 = static_cast<int>(w[1]), w2 = static_cast<int>(w[2]);
    const auto* rowData = reinterpret_cast<const std::uint8_t*>(data.data());
    for (std::size_t p = 0; p + 1 < index.size(); p += 2) {
        const std::int64_t first = index[p], count = index[p + 1];
        if (count == 0) continue;
        GrowTable(first + count - 1);
        SourceXrefEntry* entries = SourceXref.data();
        for (std::int64_t k = first; k < first + count; ++k, ++row) {
            if (row >= rows) Subscript();
            const std::uint8_t* r = rowData + row * rowLength;
            SourceXrefEntry& e = entries[k];
            if (e.Listed) continue;
            e.Listed = true;
            const std::uint64_t type = w0 ? BigEndian(r, w0) : 1;
            const std::uint64_t v = BigEndian(r + w0, w1);
            const std::uint64_t third = BigEndian(r + w0 + w1, w2);
            if (type == 1) {
                e.EntryKind = 1;
                e.ByteOffset =
                    OffsetEntry(static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX)));
            } else if (type == 2) {
                if (v > static_cast<std::uint64_t>(INT32_MAX) || third > INT32_MAX)
                    Invalid("bad object stream entry");
                e.EntryKind = 2;
                e.ContainerStream = static_cast<std::int32_t>(v);
                e.StreamIndex = static_cast<std::int32_t>(third);
            }
        }
    }
    if (obj.HeaderNumber > 0) {
        GrowTable(obj.HeaderNumber);
        SourceXrefEntry& own = SourceXref[static_cast<std::size_t>(obj.HeaderNumber)];
        if (!own.Listed) {
            own.Listed = true;
            own.EntryKind = 1;
            own.ByteOffset = OffsetEntry(offset);
        }
    }
    return prev;
}

ByteBuffer SourceDocument::DecodeStream(const std::string& data, const std::string& filter,
                                        bool again) {
    std::string f;
    for (char c : filter)
        if (c != '[' && c != ']' && !IsWhite(c)) f += c;
    if (f.empty()) return ByteBuffer(data);
    if (f.front() != '/' || NameText(std::string_view(f).substr(1)) != "FlateDecode")
        Invalid("unsupported filter " + filter);
    // One stream may decode to what may be held at once; the streams of one opening decode to
    // a few times that in all, so that a small hostile file costs little time whatever it asks.
    // A stream that fails is charged what it decoded. A stream decoded again after it was let
    // go has proven its size: it is charged to an allowance of its own, so that reading a
    // valid file larger than what is held never spends the allowance for new work.
    // While the PDF/A mark is read, whatever its streams decode to is charged to its own.
    const bool mark = decodedForMark_ >= 0;
    std::int64_t& spent = mark ? decodedForMark_ : again ? redecodedInOpening_ : decodedInOpening_;
    const std::int64_t bound = mark    ? MarkDecodeBound()
                               : again ? RedecodeBound()
                                       : OpeningDecodeBound();
    const std::int64_t left = bound - spent;
    const auto refuse = [&] {
        overBudget_ = true;
        decodeSpent_ = true;
        Invalid((mark    ? "object streams read for the PDF/A mark decode to more than "
                 : again ? "object streams decoded again decode to more than "
                         : "object and cross-reference streams decode to more than ") +
                std::to_string(bound) + " bytes in one reading");
    };
    if (left <= 0) refuse();
    // Deflate expands at most 1032 times.
    const std::size_t own =
        std::min(data.size() * 1032 + 1024, static_cast<std::size_t>(HeldStreamBound()));
    const std::size_t cap = std::min(own, static_cast<std::size_t>(left));
    ByteBuffer out;
    const InflateStatus st =
        Inflate(std::string_view(data).substr(std::min<std::size_t>(2, data.size())), out, cap);
    spent += static_cast<std::int64_t>(out.size());
    if (st == InflateStatus::Ok) return out;
    if (st == InflateStatus::OutputLimit) {
        if (cap < own) refuse();
        Invalid("stream decodes to more than " + std::to_string(own) + " bytes");
    }
    Invalid(std::string("Inflate failed: ") + InflateStatusText(st));
}

// ---------------------------------------------------------------- objects

void SourceDocument::Charge(std::int64_t textLength) {
    textBytesRead_ += textLength;
    if (textBudget_ < 0) return;
    textBudget_ += textLength;
    const std::int64_t bound = RepeatedTextBound();
    if (textBudget_ > bound) {
        overBudget_ = true;
        Invalid("objects read over and over: more than " + std::to_string(bound) +
                " bytes of object text, 8 times the file and its object streams");
    }
}

bool SourceDocument::StreamObjectBytes(std::int32_t n, std::string_view& raw) {
    const ObjectStream* s =
        LoadObjectStream(SourceXref[static_cast<std::size_t>(n)].ContainerStream);
    SourceXrefEntry& me = SourceXref[static_cast<std::size_t>(n)];
    if (s && s->Count == 1) me.StreamIndex = 0;
    if (!s || me.StreamIndex < 0 || me.StreamIndex >= s->Count) return false;
    const std::int64_t a = s->ObjectOffsets[me.StreamIndex];
    const std::int64_t b = s->ObjectOffsets[me.StreamIndex + 1];
    const auto len = static_cast<std::int64_t>(s->Text.size());
    if (a < 0 || b < a || a + 1 > len) Invalid("bad offset in object stream");
    const std::int64_t length = std::min(b - a, len - a - 1);
    Charge(length);
    raw = std::string_view(s->Text).substr(static_cast<std::size_t>(a + 1),
                                           static_cast<std::size_t>(length));
    return true;
}

SourceDocument::KidKind SourceDocument::PeekKid(std::int32_t n) {
    NestingGuard guard(nesting_);
    CheckObjectNumber(n);
    const SourceXrefEntry& e = SourceXref[static_cast<std::size_t>(n)];
    std::string_view raw;
    if (e.EntryKind == 2) {
        if (e.KidHint != 0) return static_cast<KidKind>(e.KidHint - 1);
        if (!StreamObjectBytes(n, raw)) return KidKind::Unknown;
    } else if (e.EntryKind == 1) {
        const FileObject x = FindFileObject(n, e.ByteOffset);
        const auto cut = x.Mark >= 0  ? x.Mark
                         : x.End >= 0 ? x.End
                                      : static_cast<std::int64_t>(bytes_.size());
        raw = std::string_view(bytes_).substr(static_cast<std::size_t>(x.BodyFrom),
                                              static_cast<std::size_t>(cut - x.BodyFrom));
    } else {
        return KidKind::Unknown;
    }
    return KindOfBytes(raw);
}

SourceDocument::KidKind SourceDocument::KindOfBytes(std::string_view raw) {
    // The loader's text holds "<<" and "/Kids" exactly where these bytes do, unless comments,
    // NULs or a lone "<" at the end are there to be removed or completed, or a name's escapes
    // spell the key.
    std::size_t last = raw.size();
    while (last > 0 && IsWhite(raw[last - 1])) --last;
    if (raw.find('%') != std::string_view::npos || raw.find('\0') != std::string_view::npos ||
        raw.find('#') != std::string_view::npos || (last > 0 && raw[last - 1] == '<') ||
        raw.find("/Kids") != std::string_view::npos)
        return KidKind::Unknown;
    return raw.find("<<") != std::string_view::npos ? KidKind::Page : KidKind::None;
}

SourceDocument::FileObject SourceDocument::FindFileObject(std::int32_t n, std::int64_t start) {
    FileObject x;
    const auto size = static_cast<std::int64_t>(bytes_.size());
    if (start < 0 || start >= size)
        throw platform::RunError(platform::kErrBadRecordNumber,
                                 platform::ErrorDescription(platform::kErrBadRecordNumber));
    const std::string_view file(bytes_);
    // The header "n g obj" lies in the first 4096 bytes.
    const std::string_view head = file.substr(start, 4096);
    const ObjectHeader header = ReadObjectHeader(head);
    std::size_t objEnd = header.BodyFrom;
    if (objEnd != std::string_view::npos) {
        if (header.Number > INT32_MAX)
            throw platform::RunError(platform::kErrOverflow,
                                     platform::ErrorDescription(platform::kErrOverflow));
        x.HeaderNumber = static_cast<std::int32_t>(header.Number);
    } else {
        // No header to read: a cross-reference stream's own object is taken from its first
        // "obj", numbered by the number that opens it.
        const auto objAt = head.find("obj");
        if (objAt == std::string_view::npos)
            Invalid("no object at offset " + std::to_string(start));
        objEnd = objAt + 3;
        x.HeaderNumber = RoundToLong(LeadingNumber(head.substr(0, head.find(' '))));
    }
    // A damaged table must not make one object stand in for another.
    if (n != 0 && (header.BodyFrom == std::string_view::npos || header.Number != n))
        Invalid("the entry of object " + std::to_string(n) + " points at another object");
    // End and stream marks are searched in the whole rest of the file, so a keyword that
    // would straddle a read chunk is still found; whichever valid one comes first ends the
    // search, so that objects without an end do not each scan the rest of the file. Each is
    // found by its last letter, rarer than its first, a window at a time: a stream's data are
    // not searched for an "endobj" beyond its keyword.
    const auto bodyFrom = static_cast<std::size_t>(start) + objEnd;
    std::int64_t end = -1, mark = -1;
    // The first keyword `word` (six letters) starting in [from, to) that `valid` takes.
    const auto keyword = [&](std::string_view word, std::size_t from, std::size_t to,
                             bool (*valid)(std::string_view, std::size_t)) {
        const std::string_view window = file.substr(0, std::min(file.size(), to + 5));
        for (std::size_t k = window.find(word[5], from + 5); k != std::string_view::npos;
             k = window.find(word[5], k + 1))
            if (window.compare(k - 5, 6, word) == 0 && valid(file, k - 5)) return k - 5;
        return std::string_view::npos;
    };
    constexpr std::size_t kWindow = 4096;
    for (std::size_t from = bodyFrom; from + 6 <= file.size(); from += kWindow) {
        const std::size_t to = std::min(from + kWindow, file.size());
        const std::size_t e = keyword("endobj", from, to, EndsObject);
        const std::size_t m = keyword("stream", from, std::min(e, to), BeginsStreamData);
        if (m != std::string_view::npos) {
            mark = static_cast<std::int64_t>(m);
            break;
        }
        if (e != std::string_view::npos) {
            end = static_cast<std::int64_t>(e);
            break;
        }
    }
    // That keyword may stand inside a string or a comment, and a stream keyword inside the
    // dictionary (an inline appearance written as a bare stream) is not this object's: the
    // object is then read by PDF's syntax, first up to the keyword, then, when that does not end
    // it, up to the next object listed (a string never closed costs no more than its object).
    // The keyword found first stands when the object has no other end.
    std::size_t scanned = 0;
    const std::int64_t first = mark >= 0 ? mark : end;
    const auto hidesKeyword = [&] {
        const std::string_view body =
            file.substr(bodyFrom, static_cast<std::size_t>(first) - bodyFrom);
        return body.find('(') != std::string_view::npos || body.find('%') != std::string_view::npos;
    };
    if (first >= 0 && (mark >= 0 || hidesKeyword())) {
        const auto keywordEnd = static_cast<std::size_t>(first) + 6;
        ObjectEnd k = FindObjectEnd(file, bodyFrom, keywordEnd);
        if (k.End == std::string_view::npos && k.Mark == std::string_view::npos) {
            const std::size_t next = NextObjectStart(start);
            if (next > keywordEnd) k = FindObjectEnd(file, bodyFrom, next);
        }
        scanned = k.Scanned;
        if (k.End != std::string_view::npos || k.Mark != std::string_view::npos) {
            end = k.End == std::string_view::npos ? -1 : static_cast<std::int64_t>(k.End);
            mark = k.Mark == std::string_view::npos ? -1 : static_cast<std::int64_t>(k.Mark);
        }
    }
    x.BodyFrom = static_cast<std::int64_t>(bodyFrom);
    x.End = end;
    x.Mark = mark;
    const std::int64_t cut = mark >= 0 ? mark : end >= 0 ? end : static_cast<std::int64_t>(size);
    Charge(std::max(cut, static_cast<std::int64_t>(scanned)) - start);
    return x;
}

LoadedObject SourceDocument::LoadObject(std::int32_t n, bool wantStream, std::int64_t start) {
    NestingGuard guard(nesting_);
    LoadedObject obj;
    // The body's text before normalisation: a view into the object stream's text or into
    // `text`, the object's bytes with the blanks before line ends dropped.
    std::string_view raw;
    std::string text;
    bool fromFile = false;
    std::int64_t streamMark = -1;  // where the object's stream keyword stands
    if (n != 0) {
        CheckObjectNumber(n);
        const SourceXrefEntry& e = SourceXref[static_cast<std::size_t>(n)];
        if (e.EntryKind == 2) {
            StreamObjectBytes(n, raw);
        } else if (e.EntryKind == 1) {
            start = e.ByteOffset;
            fromFile = true;
        }
    } else {
        if (start < 0) Invalid("object 0 has no position");
        fromFile = true;
    }
    if (fromFile) {
        const FileObject x = FindFileObject(n, start);
        obj.HeaderNumber = x.HeaderNumber;
        const std::string_view file(bytes_);
        const auto size = static_cast<std::int64_t>(bytes_.size());
        const std::int64_t end = x.End, mark = x.Mark;
        std::int64_t cut;
        if (mark >= 0) {
            cut = streamMark = mark;
        } else {
            cut = end >= 0 ? end : size;
            wantStream = false;
        }
        // The object's bytes, copied only where a blank before a line end is to go; the body
        // begins past the header's "obj" as FindFileObject found it, in the copy where the
        // same header is read again (dropping blanks leaves its tokens as they were).
        std::string_view bytes = file.substr(start, cut - start);
        std::size_t body = static_cast<std::size_t>(x.BodyFrom - start);
        if (BlankBeforeLineEnd(bytes)) {
            text = DropBlanksBeforeLineEnds(bytes);
            bytes = text;
            body = ReadObjectHeader(bytes).BodyFrom;
            if (body == std::string_view::npos) {
                const auto o = bytes.find("obj");
                if (o == std::string_view::npos)
                    Invalid("no object at offset " + std::to_string(start));
                body = o + 3;
            }
        }
        if (bytes.ends_with("\r\n")) bytes.remove_suffix(2);
        if (bytes.ends_with('\r')) bytes.remove_suffix(1);
        if (body + 1 < bytes.size() && bytes[body] == '\r' && bytes[body + 1] == '\n')
            body += 2;
        else if (body < bytes.size() && (bytes[body] == '\r' || bytes[body] == '\n'))
            body += 1;
        raw = body <= bytes.size() ? bytes.substr(body) : std::string_view();
    }
    // Most objects hold nothing to strip: their bytes are normalised as they are, not copied
    // first (a flat tree's root holds thousands of kids).
    const bool strip = NeedsStripping(raw);
    std::string stripped = strip ? StripComments(raw) : std::string();
    obj.Dictionary = NormaliseObject(strip ? std::string_view(stripped) : raw);
    // The text alone is what most loads want: the walk of a large page tree makes thousands.
    if (!wantStream && n != 0) return obj;
    if (!strip) stripped = raw;
    ParseCursor cur(obj.Dictionary);
    if (cur.FindKey("Type", 1)) {
        const std::string t = cur.ReadValue();
        obj.Type = t.empty() ? t : NameText(std::string_view(t).substr(1));
    }
    if (!wantStream || !fromFile) return obj;
    cur.Load(std::move(stripped));
    if (cur.FindKey("Filter", 1)) obj.Filter = cur.ReadValue();
    if (!cur.FindKey("Length", 1)) return obj;
    obj.HasStream = true;
    const double length = LeadingNumber(cur.ReadValueDeref(resolver_));
    const std::string_view file(bytes_);
    std::size_t dataStart = static_cast<std::size_t>(streamMark) + 6;
    while (dataStart < file.size() && file[dataStart] == ' ') ++dataStart;
    if (dataStart < file.size() && file[dataStart] == '\r') ++dataStart;
    if (dataStart < file.size() && file[dataStart] == '\n') ++dataStart;
    const std::size_t rest = file.size() - std::min(dataStart, file.size());
    const auto want = static_cast<std::size_t>(std::clamp<double>(length, 0, rest));
    // A /Length that does not end at "endstream" is wrong (a damaged or rewritten file): the
    // data run up to the keyword, less the line end before it. Without one the data are cut.
    std::size_t after = dataStart + want;
    while (after < file.size() && IsWhite(file[after])) ++after;
    if (file.compare(std::min(after, file.size()), 9, "endstream") == 0) {
        obj.StreamData = std::string(file.substr(dataStart, want));
        return obj;
    }
    const auto keyword = file.find("endstream", dataStart);
    if (keyword == std::string_view::npos)
        Invalid("stream of object " + std::to_string(n) + " has no endstream");
    std::size_t dataEnd = keyword;
    if (dataEnd > dataStart && file[dataEnd - 1] == '\n') --dataEnd;
    if (dataEnd > dataStart && file[dataEnd - 1] == '\r') --dataEnd;
    obj.StreamData = std::string(file.substr(dataStart, dataEnd - dataStart));
    return obj;
}

std::string SourceDocument::ObjectText(std::int32_t n) {
    if (n == 0)
        throw platform::RunError(platform::kErrBadRecordNumber,
                                 platform::ErrorDescription(platform::kErrBadRecordNumber));
    return LoadObject(n, false).Dictionary;
}

const ObjectStream* SourceDocument::LoadObjectStream(std::int32_t n) {
    CheckObjectNumber(n);
    if (SourceXref[static_cast<std::size_t>(n)].EntryKind != 1) return nullptr;
    if (const auto failed = failedStreams_.find(n); failed != failedStreams_.end())
        throw failed->second;
    if (auto it = streams_.find(n); it != streams_.end()) {
        streamUse_.splice(streamUse_.begin(), streamUse_, it->second.Use);
        return &it->second.Stream;
    }
    // Requests that reach this stream while it is being read find no object in it.
    if (!loadingStreams_.insert(n).second) return nullptr;
    try {
        LoadedObject obj = LoadObject(n, true);
        ParseCursor cur(obj.Dictionary);
        ObjectStream s;
        std::int64_t count = 0, first = 0;
        if (cur.FindKey("N", 1)) count = RoundToLong(LeadingNumber(cur.ReadValue()));
        if (cur.FindKey("First", 1)) first = RoundToLong(LeadingNumber(cur.ReadValue()));
        ByteBuffer data = DecodeStream(obj.StreamData, obj.Filter, decodedStreams_.contains(n));
        obj.StreamData = {};
        if (first < 1 || first > static_cast<std::int64_t>(data.size()) || count < 0 ||
            count > first)
            Invalid("bad /N or /First in object stream");
        s.Count = static_cast<std::int32_t>(count);
        s.First = static_cast<std::int32_t>(first);
        std::vector<std::int64_t> parts;
        parts.reserve(static_cast<std::size_t>(2 * count));
        {
            const std::string_view header =
                std::string_view(data).substr(0, static_cast<std::size_t>(first - 1));
            std::size_t i = 0;
            while (i < header.size() && parts.size() < static_cast<std::size_t>(2 * count)) {
                i = SkipBlank(header, i);
                if (i >= header.size()) break;
                // Plain digits, as every writer puts them, are read here; anything else as a
                // number.
                std::size_t j = i;
                std::int64_t v = 0;
                for (const std::size_t stop = std::min(header.size(), i + 15); j < stop; ++j) {
                    const unsigned digit = static_cast<unsigned char>(header[j]) - '0';
                    if (digit > 9) break;
                    v = v * 10 + digit;
                }
                const auto blank = [&](std::size_t k) {
                    return kBlankOrComment[static_cast<unsigned char>(header[k])];
                };
                if (j == header.size() || blank(j)) {
                    parts.push_back(v);
                } else {
                    while (j < header.size() && !blank(j)) ++j;
                    parts.push_back(
                        static_cast<std::int64_t>(LeadingNumber(header.substr(i, j - i))));
                }
                i = j;
            }
        }
        // The decoded data become the text in place: a copy would hold the stream twice.
        data.RemovePrefix(static_cast<std::size_t>(first - 1));
        s.Text = std::move(data);
        if (parts.size() < static_cast<std::size_t>(2 * count))
            Invalid("short object stream header");
        s.ObjectNumbers.resize(static_cast<std::size_t>(count) + 1);
        s.ObjectOffsets.resize(static_cast<std::size_t>(count) + 1);
        for (std::int64_t i = 0; i < count; ++i) {
            s.ObjectNumbers[i] =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(parts[2 * i], 0, INT32_MAX));
            s.ObjectOffsets[i] = parts[2 * i + 1];
        }
        s.ObjectOffsets[count] = static_cast<std::int64_t>(s.Text.size());
        loadingStreams_.erase(n);
        return &Hold(n, std::move(s));
    } catch (const platform::RunError& e) {
        loadingStreams_.erase(n);
        // A damaged stream fails alike whenever it is asked for: it is remembered with its
        // error, and costs nothing more. A spent budget is the reading's, not the stream's.
        if (overBudget_) throw;
        const platform::RunError own(e.number(),
                                     e.description() + " in object stream " + std::to_string(n));
        failedStreams_.emplace(n, own);
        throw own;
    } catch (...) {
        loadingStreams_.erase(n);
        throw;
    }
}

const ObjectStream& SourceDocument::Hold(std::int32_t n, ObjectStream s) {
    const auto size = static_cast<std::int64_t>(s.Text.size() + 12 * s.ObjectNumbers.size());
    if (decodedStreams_.insert(n).second)
        streamTextKnown_ += static_cast<std::int64_t>(s.Text.size());
    // The streams used longest ago make room; nothing reads them while another is decoded. What
    // their objects are to the page-tree walk is kept, so that a tree whose kids lie in more
    // streams than are held tells them apart without decoding these again.
    while (!streamUse_.empty() && streamsHeld_ + size > HeldStreamBound()) {
        const auto oldest = streams_.find(streamUse_.back());
        if (hintedStreams_.insert(oldest->first).second)
            HintKids(oldest->first, oldest->second.Stream);
        streamsHeld_ -= oldest->second.Size;
        streams_.erase(oldest);
        streamUse_.pop_back();
    }
    streamUse_.push_front(n);
    streamsHeld_ += size;
    HeldStream& held = streams_[n];
    held.Stream = std::move(s);
    held.Size = size;
    held.Use = streamUse_.begin();
    return held.Stream;
}

void SourceDocument::LetGo(std::int32_t n) {
    const auto it = streams_.find(n);
    if (it == streams_.end()) return;
    streamsHeld_ -= it->second.Size;
    streamUse_.erase(it->second.Use);
    streams_.erase(it);
}

void SourceDocument::HintKids(std::int32_t n, const ObjectStream& s) {
    const std::string_view text(s.Text);
    const auto length = static_cast<std::int64_t>(text.size());
    // What KindOfBytes looks for is looked for in the whole stream at once: where no comment,
    // NUL or name escape stands in it, an object is told by the "/Kids" keys inside its bytes
    // (found by their rare "K") and by its own ends.
    const bool plain = text.find('%') == std::string_view::npos &&
                       text.find('\0') == std::string_view::npos &&
                       text.find('#') == std::string_view::npos;
    std::vector<std::size_t> kidsKeys;  // where "/Kids" stands
    if (plain) {
        for (std::size_t k = text.find('K'); k != std::string_view::npos; k = text.find('K', k + 1))
            if (k > 0 && text[k - 1] == '/' && text.compare(k, 4, "Kids") == 0)
                kidsKeys.push_back(k - 1);
    }
    // Each object that the header names at the index its own entry gives (any, in a stream of
    // one object); an object whose entry disagrees is told from its bytes when it is asked for.
    for (std::int32_t i = 0; i < s.Count; ++i) {
        const std::int32_t m = s.ObjectNumbers[static_cast<std::size_t>(i)];
        if (m <= 0 || static_cast<std::size_t>(m) >= SourceXref.size()) continue;
        SourceXrefEntry& e = SourceXref[static_cast<std::size_t>(m)];
        if (e.EntryKind != 2 || e.ContainerStream != n || (e.StreamIndex != i && s.Count != 1))
            continue;
        const std::int64_t a = s.ObjectOffsets[static_cast<std::size_t>(i)];
        const std::int64_t b = s.ObjectOffsets[static_cast<std::size_t>(i) + 1];
        if (a < 0 || b < a || a + 1 > length) continue;
        const auto from = static_cast<std::size_t>(a + 1);
        const std::string_view raw =
            text.substr(from, static_cast<std::size_t>(std::min(b - a, length - a - 1)));
        KidKind kind;
        if (!plain) {
            kind = KindOfBytes(raw);
        } else {
            std::size_t last = raw.size();
            while (last > 0 && IsWhite(raw[last - 1])) --last;
            const auto key = std::lower_bound(kidsKeys.begin(), kidsKeys.end(), from);
            if ((last > 0 && raw[last - 1] == '<') ||
                (key != kidsKeys.end() && *key + 5 <= from + raw.size())) {
                kind = KidKind::Unknown;
            } else {
                std::size_t first = 0;
                while (first < raw.size() && IsWhite(raw[first])) ++first;
                kind = raw.compare(first, 2, "<<") == 0 || raw.find("<<") != std::string_view::npos
                           ? KidKind::Page
                           : KidKind::None;
            }
        }
        e.KidHint = static_cast<std::uint8_t>(static_cast<int>(kind) + 1);
    }
}

std::string SourceDocument::ValueAtCursor(ParseCursor& cur) {
    cur.SkipSpace();
    const std::string c = cur.Peek(1);
    // A signed number (a /Rotate of -90) is read as its text.
    if (c == "-" || c == "+" || c == ".") {
        std::string num;
        for (std::string d = cur.Peek(1);
             !d.empty() && (IsDigit(d[0]) || d == "-" || d == "+" || d == "."); d = cur.Peek(1)) {
            num += d;
            cur.Advance(1);
        }
        return num;
    }
    return cur.ReadValue(&resolver_);
}

// ---------------------------------------------------------------- document information

std::vector<platform::RunError> SourceDocument::ReadInfo(std::int32_t info) {
    std::vector<platform::RunError> faults;
    // A reference to no object is null.
    if (info <= 0 || info >= static_cast<std::int64_t>(SourceXref.size())) return faults;
    // What cannot be read (a string beyond the value limit, say) is left out and reported; it
    // spoils neither the other values nor the pages. A spent budget ends the step.
    auto guarded = [&](auto&& read) {
        try {
            read();
        } catch (const platform::RunError& e) {
            if (overBudget_) throw;
            faults.push_back(e);
        }
    };
    ParseCursor cur;
    guarded([&] { cur.Load(ObjectText(info)); });
    // A value given as a reference is the referenced object's string.
    auto text = [&] {
        cur.SkipSpace();
        if (!IsDigit(cur.Peek(1).empty() ? '\0' : cur.Peek(1)[0])) return cur.ReadValue();
        const std::int32_t n = cur.ReadReference();
        // A reference to no object is null.
        if (n <= 0 || n >= static_cast<std::int64_t>(SourceXref.size())) return std::string();
        ParseCursor target(ObjectText(n));
        return target.ReadValue();
    };
    guarded([&] {
        if (cur.FindKey("Title", 1)) InfoTitle = text();
    });
    guarded([&] {
        if (cur.FindKey("Author", 1)) InfoAuthor = text();
    });
    guarded([&] {
        if (cur.FindKey("Subject", 1)) InfoSubject = text();
    });
    return faults;
}

std::string SourceDocument::ResolveArrayReferences(const std::string& value) {
    std::size_t i = 0;
    while (i < value.size() && IsWhite(value[i])) ++i;
    if (i >= value.size() || value[i] != '[') return value;
    // Blank-separated tokens of a flat array; "n g R" becomes the text of object n.
    std::vector<std::string> tokens;
    for (++i; i < value.size() && value[i] != ']';) {
        if (IsWhite(value[i])) {
            ++i;
            continue;
        }
        const std::size_t e = value.find_first_of(" \r\n\t[]", i);
        const std::size_t stop = e == std::string::npos ? value.size() : std::max(e, i + 1);
        tokens.push_back(value.substr(i, stop - i));
        i = stop;
    }
    auto digits = [](const std::string& t) {
        return !t.empty() && t.size() <= 10 &&
               std::all_of(t.begin(), t.end(), [](char c) { return IsDigit(c); });
    };
    std::string out = "[";
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (k) out += ' ';
        if (k + 2 < tokens.size() && tokens[k + 2] == "R" && digits(tokens[k]) &&
            digits(tokens[k + 1])) {
            out += platform::Trim(NormaliseBlanks(ObjectText(
                static_cast<std::int32_t>(std::min<long long>(std::stoll(tokens[k]), INT32_MAX)))));
            k += 2;
        } else {
            out += tokens[k];
        }
    }
    return out + "]";
}

void SourceDocument::ReadPdfAMark(std::int32_t root) {
    // A page tree whose streams decode to more than one reading allows spends the reading's
    // allowance and goes on in the next reading, but the mark is read now: on an allowance of
    // its own, so that such a file is neither refused nor answered as not PDF/A. A budget spent
    // before or by the mark stays spent for the rest of the reading.
    struct OwnAllowance {
        explicit OwnAllowance(SourceDocument& doc)
            : d(doc),
              overBudget(std::exchange(doc.overBudget_, false)),
              decodeSpent(std::exchange(doc.decodeSpent_, false)) {
            d.decodedForMark_ = 0;
        }
        ~OwnAllowance() {
            d.decodedForMark_ = -1;
            d.overBudget_ = d.overBudget_ || overBudget;
            d.decodeSpent_ = d.decodeSpent_ || decodeSpent;
        }
        OwnAllowance(const OwnAllowance&) = delete;
        OwnAllowance& operator=(const OwnAllowance&) = delete;
        SourceDocument& d;
        const bool overBudget, decodeSpent;
    } own(*this);
    IsPdfA = false;
    ParseCursor cur(ObjectText(root));
    if (cur.FindKey("Metadata", 1)) {
        const std::int32_t r = cur.ReadReference();
        if (r != 0) {
            const LoadedObject meta = LoadObject(r, true);
            IsPdfA = meta.StreamData.find("xmlns:pdfaid=") != std::string::npos;
        }
    }
    if (cur.FindKey("OutputIntents", 1)) {
        const std::string v = cur.ReadValue(&resolver_);
        if (v.empty()) return;
        if (v.find("<<") != std::string::npos) {
            IsPdfA = v.find("/GTS_PDFA1") != std::string::npos;
            return;
        }
        std::string stripped;
        for (char c : v)
            if (c != '[') stripped += c;
        ParseCursor refs(stripped);
        const std::int32_t r = refs.ReadReference();
        if (r != 0) IsPdfA = ObjectText(r).find("/GTS_PDFA1") != std::string::npos;
    }
}

}  // namespace dw
