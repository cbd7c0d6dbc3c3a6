// Construction, Abort, BeginDoc, OpenDoc and the error properties.
#include <cmath>
#include <cstdio>

#include "pdf/core/docwright.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

std::string CreationDateNow() {
    platform::LocalTime t = platform::Now();
    char buf[40];
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d+01'00'", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buf;
}

}  // namespace

Docwright::Docwright() { Abort(); }

std::string Docwright::RandomHex6() {
    // A draw from [0, 1) scaled to 0..FFFFFF, halves to even.
    double v = std::nearbyint(random_.Next() * 16777215.0);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(v));
    return buf;
}

void Docwright::Abort() {
    out_.File.Discard();
    out_.XrefOffsets.assign(1, -1);
    out_.FileName.clear();
    out_.FinalFileSize = 0;
    out_.Finished = false;
    out_.MemoryUsage = 1;
    out_.FileNumber = 0;
    out_.VersionStep = 0;
    info_.ViewerPreferences = 8192;

    info_.Title = "(senza titolo)";
    info_.Subject.clear();
    info_.Keywords.clear();
    info_.CreationDate = CreationDateNow();
    info_.Author = "Tevlin Orsk";
    info_.Creator = "Workbench 6.0";
    info_.Producer = std::string(kLibraryName) + " " + kVersion;

    SetScale(0);
    SetPaperSize(0);
    geo_.DefaultRotation = geo_.PageRotation = 0;
    geo_.MarginLeft = geo_.MarginRight = geo_.MarginTop = geo_.MarginBottom = 0;
    geo_.ClipToMargins = false;
    info_.DocumentId = info_.CreationDate;
    Precision = 3;

    info_.PdfA = false;
    content_.ColorLocked = content_.InTiling = content_.InObject = content_.PageOpen = false;
    content_.TilingAlias.clear();
    content_.TilingHeader.clear();
    pages_.Reopened = false;
    pages_.PageAnnots.clear();
    inter_.PageLabels.clear();
    geo_.CurrentX = geo_.CurrentY = 0;
    err_.LastErrNumber = 0;
    res_.FontResources.clear();
    res_.ExtGStateResources.clear();
    res_.AlphaWritten.fill(false);
    res_.AlphaFillWritten.fill(false);
    res_.AlphaLineWritten.fill(false);
    res_.BlendWritten.fill(false);
    res_.PatternResources.clear();
    res_.PatternGenerations.clear();
    res_.XObjectResources.clear();
    out_.MaxObject = 0;
    pages_.PageCount = 0;
    pages_.CurrentPage = 0;

    random_.Reseed();
    ResourcePrefix = "A" + RandomHex6() + "+";

    inter_.DestinationCount = 0;
    outline_.OutlineCount = 0;
    AddBookmark(info_.Title);
    inter_.JsDocOpen.clear();
    inter_.JsWillClose.clear();
    inter_.JsWillSave.clear();
    inter_.JsDidSave.clear();
    inter_.JsWillPrint.clear();
    inter_.JsDidPrint.clear();
    inter_.JsPageOpen.clear();
    inter_.JsPageClose.clear();
    inter_.JsDocument.clear();

    sec_.Rc4LastKey.clear();
    res_.FormObjectCount = 0;
    res_.Pending.clear();
    res_.NamedResources.clear();
    sec_.WipeKeys();
    sec_.EncryptionOn = false;
    res_.ImageCount = 0;
    comp_.TextFilters = comp_.ImageFilters = comp_.FileFilters = 0;
    comp_.TextLevel = comp_.ImageLevel = comp_.FileLevel = 0;
    pages_.FieldRefs.clear();
    pages_.PendingFieldCount = 0;
    pages_.FieldOrderRefs.clear();
    res_.LayerCount = 0;
    res_.LayerGroupCount = 0;
    inter_.EmbeddedFileNames.clear();
    // The source cache is emptied: a second document must not reuse imported marks.
    reader_.SourceCount = 0;
    reader_.SourceIndex = 0;
    reader_.SourceFileNumber = 0;
    reader_.Sources.clear();
    reader_.FailedSources.clear();
    // The rest of the box style stays for the next document.
    box_.BoxBorder = 15;
    ResetContentState();
}

// Colours, text state, the current font's family, size and charset, the font table and the state
// stack; the font index, name and style, the line width and the last box are kept.
void Docwright::ResetContentState() {
    gfx_.TextColor = "#0 0 0";
    gfx_.FillColor = "#1 1 1";
    gfx_.LineColor = "#0 0 0";
    gfx_.NoFill = gfx_.NoTextColor = gfx_.NoStroke = false;
    gfx_.StateDepth = 0;
    fonts_.FontCount = 0;
    fonts_.FileNamedFonts.clear();
    fonts_.FontFamily.clear();
    fonts_.FontSize = 0;
    fonts_.FontEncoding = 0;
    text_.CharSpacing = text_.WordSpacing = 0;
    text_.HorizontalScaling = 100;
    text_.LineSpacing = 1;
    // Operator texts remembered for text lines go with the document they were made for.
    text_.BaselinePrecision = fonts_.SizeTextPrecision = -1;
    text_.TextColorOp.Valid = text_.FillColorOp.Valid = false;
    text_.Numbers.Clear();
}

std::string Docwright::BeginDoc(const std::string& strFileName) {
    // Pages, fonts and object numbers of a finished document would run into the next one.
    if (out_.Finished) {
        RecordError("BeginDoc", strFileName,
                    platform::RunError(platform::kErrInvalidCall,
                                       "Document already finished, Abort must come first"));
        return strFileName;
    }
    random_.Reseed();
    const std::string v = RandomHex6();
    out_.File.Discard();
    const bool generated = strFileName.empty();
    std::string name = generated ? "~" + std::string(6 - v.size(), '0') + v + ".pdf" : strFileName;
    out_.FileNumber = 1;
    out_.FileName = name;
    bool created = false;
    try {
        if (generated) {
            // A generated name never replaces an existing file: draw again while one exists.
            for (int attempt = 0;; ++attempt) {
                try {
                    out_.File.Create(out_.FileName, true);
                    break;
                } catch (const platform::RunError& e) {
                    if (e.number() != platform::kErrFileExists || attempt >= 64) throw;
                    std::string w = RandomHex6();
                    out_.FileName = "~" + std::string(6 - w.size(), '0') + w + ".pdf";
                }
            }
        } else {
            out_.File.Create(platform::ResolvePath(out_.FileName));
        }
        created = true;
    } catch (const platform::RunError& e) {
        RecordError("BeginDoc", out_.FileName, e);
    }
    // Without a file the header cannot be written: the creation's reason is the one to keep.
    if (created) {
        try {
            WriteLine(std::string("%PDF-1.3\n%\xFF\xFF\xFF\xFF\n% ") + kLibraryName + " " +
                      kVersion);
        } catch (const platform::RunError& e) {
            RecordError("BeginDoc", out_.FileName, e);
        }
    }
    out_.MaxObject = 3;
    out_.XrefOffsets.assign(4, -1);
    return out_.FileName;
}

void Docwright::RecordError(const std::string& methodName, const std::string& detail,
                            const platform::RunError& failure) {
    err_.LastErrNumber = failure.number();
    err_.LastErrSource = "Docwright." + methodName;
    err_.LastErrDescription =
        detail.empty() ? failure.description() : failure.description() + " - " + detail;
}

std::int32_t Docwright::FileSize() const {
    if (out_.FileNumber != 0 && out_.File.IsOpen())
        return static_cast<std::int32_t>(out_.File.Position());
    return out_.FinalFileSize;
}

void Docwright::OpenDoc() {
    // The viewer gets the absolute path as one argument; no shell ever sees the name.
    platform::OpenWithViewer(platform::ResolvePath(out_.FileName));
}

void Docwright::SetMemoryUsage(std::int16_t value) {
    if (value >= 1 && value <= 10) out_.MemoryUsage = static_cast<std::uint8_t>(value);
}
