// ImportPage and CopyObjectTree: a source page becomes a form XObject, written once with the
// objects its resources use, and is then placed wherever it is asked for.
#include <cmath>
#include <new>
#include <optional>

#include "pdf/core/docwright.h"
#include "pdf/reader/object_rewrite.h"
#include "platform/text.h"

namespace {

[[noreturn]] void Invalid(const std::string& what) {
    throw platform::RunError(platform::kErrInvalidData,
                             platform::ErrorDescription(platform::kErrInvalidData) + ": " + what);
}

// The value of a key in an object's own dictionary, as the cursor reads it; empty when absent.
std::string OwnValue(const std::string& dictionary, std::string_view key) {
    dw::ParseCursor cur(dictionary);
    return cur.FindKey(key, 1) ? cur.ReadValue() : std::string();
}

}  // namespace

void Docwright::CopyObjectTree(std::string& text, std::int32_t owner) {
    dw::SourceDocument* src = CurrentSource();
    if (!src)
        throw platform::RunError(platform::kErrInvalidCall,
                                 platform::ErrorDescription(platform::kErrInvalidCall));
    // Each newly met source object gets its output number at once, so a cycle of references
    // ends at the number already given; the objects are written afterwards, one at a time.
    std::vector<std::int32_t> queued;
    dw::RewriteHooks hooks;
    hooks.Reference = [&](std::int64_t number, std::int64_t) -> std::int32_t {
        if (number <= 0 || number >= static_cast<std::int64_t>(src->SourceXref.size())) return 0;
        dw::SourceXrefEntry& e = src->SourceXref[static_cast<std::size_t>(number)];
        if (e.EntryKind == 0) return 0;
        if (e.CopiedAs == 0) {
            if (out_.MaxObject == INT32_MAX)
                throw platform::RunError(platform::kErrOverflow,
                                         platform::ErrorDescription(platform::kErrOverflow));
            e.CopiedAs = ++out_.MaxObject;
            queued.push_back(static_cast<std::int32_t>(number));
        }
        return e.CopiedAs;
    };
    auto stringsFor = [&](std::int32_t object) {
        hooks.Strings = nullptr;
        if (sec_.EncryptionOn && object > 0)
            hooks.Strings = [this, object](const std::string& bytes) {
                return Rc4(ObjectKey(object), bytes);
            };
    };
    // Each object is copied once, so a sound source gives less than its text; many numbers
    // listed at one large object's offset would multiply it instead.
    std::int64_t copied = 0;
    try {
        stringsFor(owner);
        text = dw::RewriteObjectText(text, hooks);
        for (std::size_t i = 0; i < queued.size(); ++i) {
            const std::int32_t n = queued[i];
            dw::LoadedObject o = src->LoadObject(n, true);
            copied += static_cast<std::int64_t>(o.Dictionary.size() + o.StreamData.size());
            if (const std::int64_t bound = src->RepeatedTextBound(); copied > bound)
                Invalid("objects copied for the page exceed " + std::to_string(bound) +
                        " bytes, 8 times the file and its object streams");
            std::int32_t m = src->SourceXref[static_cast<std::size_t>(n)].CopiedAs;
            stringsFor(m);
            hooks.Length = o.HasStream ? static_cast<std::int64_t>(o.StreamData.size()) : -1;
            const std::string d = dw::RewriteObjectText(o.Dictionary, hooks);
            hooks.Length = -1;
            NewObj(m);
            WriteLine(d);
            if (o.HasStream) {
                std::string data = std::move(o.StreamData);
                if (sec_.EncryptionOn) data = Rc4(ObjectKey(m), data);
                out_.File.Write("stream\r\n");
                out_.File.Write(data);
                // PDF/A wants an end of line that a validator cannot take for data: LF.
                WriteLine(info_.PdfA ? "\nendstream" : "\rendstream");
            }
            CloseObj();
        }
        // Copies count only when the bytes they came from held.
        if (src->IsOpen()) src->CheckUnchanged();
    } catch (...) {
        // Copies begun by this call are forgotten, so a later call copies them again; what was
        // written stays in the file, unreferenced.
        for (std::int32_t n : queued) src->SourceXref[static_cast<std::size_t>(n)].CopiedAs = 0;
        throw;
    }
}

void Docwright::ImportPage(const std::string& Filename, std::int32_t PageNumber, float DestX,
                           float DestY, float xDim, float YDim) {
    // The file a page is read from stays open until the trap below has seen whether it held.
    std::optional<dw::OpenSourceFile> open;
    try {
        if (PageNumber < 1)
            throw platform::RunError(platform::kErrSubscript,
                                     platform::ErrorDescription(platform::kErrSubscript));
        // GetInfo records why it failed; that failure is then this method's. A file it read
        // without finding a page tree leaves no record of its own.
        const ErrorState before = err_;
        err_.LastErrNumber = 0;
        GetInfo(Filename);
        dw::SourceDocument* src = CurrentSource();
        if (!src) {
            if (err_.LastErrNumber == 0) Invalid("no page tree");
            err_.LastErrSource = "Docwright.ImportPage";
            return;
        }
        err_ = before;
        if (PageNumber > src->SourcePageCount())
            throw platform::RunError(platform::kErrSubscript,
                                     platform::ErrorDescription(platform::kErrSubscript));
        // A page not imported yet is read from the file, and found there first if need be.
        if (src->PageNeedsFile(PageNumber)) {
            // One source at a time holds its bytes and decoded streams.
            dw::SetAsideAllBut(reader_.Sources, src);
            open.emplace(*src, reader_.SourceFileNumber);
        }
        dw::SourcePage* found = src->Page(PageNumber);
        if (!found) throw src->MissingPage(PageNumber);
        dw::SourcePage& page = *found;
        const std::string formName = ResourcePrefix + "PDF_" + std::to_string(reader_.SourceIndex) +
                                     "." + std::to_string(PageNumber);
        // A page imported for the first time is read whole before anything is written: its form
        // object is written only once the placement below has been worked out, so a placement
        // that overflows leaves the document as it was.
        const bool firstImport = page.PageObject > 0;
        std::string resources, data, filter, parms;
        dw::PageBoxSize mediaBox{};
        double rotate = 0;
        if (firstImport) {
            const std::string pageText = src->PageText(page);

            resources =
                platform::Trim(src->PageValue(page, pageText, "Resources"), platform::kWhiteSpace);
            if (resources.rfind("<<", 0) != 0) resources = "<< >>";
            std::string fault;
            mediaBox = src->PageMediaBox(page, pageText, fault);
            if (!fault.empty()) Invalid(fault);
            rotate = dw::LeadingNumber(src->PageValue(page, pageText, "Rotate"));

            // Content references: one, an array in line, or an array object.
            std::vector<std::int32_t> refs;
            {
                dw::ParseCursor cur(pageText);
                if (cur.FindKey("Contents", 1)) {
                    const std::int64_t at = cur.GetPos();
                    const std::string value =
                        platform::Trim(cur.ReadValueDeref(src->Resolver()), platform::kWhiteSpace);
                    if (value.rfind("[", 0) == 0) {
                        dw::ReadReferenceArray(value, refs);
                    } else {
                        cur.SetPos(at);
                        cur.ReadReferenceList(refs);
                    }
                    if (refs.empty()) Invalid("page names no content stream");
                }
            }
            if (refs.size() == 1) {
                // One stream is copied as stored, with what a reader needs to decode it.
                dw::LoadedObject o = src->LoadObject(refs[0], true);
                if (!o.HasStream) Invalid("content is not a stream");
                data = std::move(o.StreamData);
                filter = platform::Trim(o.Filter, platform::kWhiteSpace);
                if (!filter.empty())
                    parms = platform::Trim(OwnValue(o.Dictionary, "DecodeParms"),
                                           platform::kWhiteSpace);
            } else {
                // Several streams are decoded and joined; a line end keeps the last operator
                // of one from running into the first of the next. Each stream is decoded once
                // for all the pages that name it, and the ceiling holds for the whole: one small
                // bomb named many times must not multiply.
                for (std::size_t i = 0; i < refs.size(); ++i) {
                    const std::string_view piece = src->DecodedContent(refs[i]);
                    if (data.size() + (i > 0 ? 1 : 0) + piece.size() > dw::kDecodeCeiling)
                        Invalid("content streams decode to more than " +
                                std::to_string(dw::kDecodeCeiling) + " bytes");
                    if (i > 0) data += '\n';
                    data += piece;
                }
            }
        }

        // Placement. A size given at a negative scale factor is a negative length in points,
        // which turns the page half a turn (mirrored on both axes); at its own size the page
        // stays upright.
        const float w = firstImport ? mediaBox.Width : page.BoxWidth;
        const float h = firstImport ? mediaBox.Height : page.BoxHeight;
        DeriveSize(xDim, YDim, w, h, geo_.ScaleFactor);
        // The placement's numbers first: one that fails places nothing and moves nothing.
        const float sx = dw::Quotient(ToPoints(xDim), w), sy = dw::Quotient(ToPoints(YDim), h);
        const std::string matrix = FormatNumber(sx) + " 0 0 " + FormatNumber(-sy) + " " +
                                   FormatCoord(DestX) + " " + FormatCoord(DestY + YDim) + " cm";
        // The placed rectangle in points, y counted upwards from the bottom of the page.
        const float x = ToPoints(DestX), top = geo_.PageHeight - ToPoints(DestY);
        const Box box = FiniteBox(x, top, x + ToPoints(xDim), top - ToPoints(YDim));

        if (firstImport) {
            const float x1 = mediaBox.X1, y1 = mediaBox.Y1, x2 = mediaBox.X2, y2 = mediaBox.Y2;
            // The form's number is taken now so that strings in its resources can be encrypted
            // with its key; the copied objects are written before it.
            if (out_.MaxObject == INT32_MAX)
                throw platform::RunError(platform::kErrOverflow,
                                         platform::ErrorDescription(platform::kErrOverflow));
            std::int32_t form = ++out_.MaxObject;
            CopyObjectTree(resources, form);
            if (!filter.empty()) CopyObjectTree(filter, form);
            if (!parms.empty()) CopyObjectTree(parms, form);

            NewObj(form);
            WriteLine("<< /Type /XObject /Subtype /Form /FormType 1");
            WriteLine("   /BBox [" + FormatNumber(x1) + " " + FormatNumber(y1) + " " +
                      FormatNumber(x2) + " " + FormatNumber(y2) + " ]");
            // The page's lower-left corner becomes the form's origin.
            if (x1 != 0 || y1 != 0)
                WriteLine("   /Matrix [1 0 0 1 " + FormatNumber(-x1) + " " + FormatNumber(-y1) +
                          "]");
            WriteLine("   /Resources " + resources);
            WriteLine("   /Length " + std::to_string(data.size()));
            if (!filter.empty()) WriteLine("   /Filter " + filter);
            if (!parms.empty()) WriteLine("   /DecodeParms " + parms);
            WriteLine(">>");
            if (sec_.EncryptionOn && !data.empty()) data = Rc4(ObjectKey(form), data);
            out_.File.Write("stream\r\n");
            out_.File.Write(data);
            // The CR (LF under PDF/A) only ends data: an empty form stream has "endstream" right
            // after the LF.
            WriteLine(data.empty() ? "endstream" : info_.PdfA ? "\nendstream" : "\rendstream");
            CloseObj();

            // The page counts as imported only when the file held while it was read.
            if (open) open->Check();
            res_.XObjectResources += "/" + formName + " " + std::to_string(form) + " 0 R \r";
            page.BoxWidth = mediaBox.Width;
            page.BoxHeight = mediaBox.Height;
            page.PageRotate = static_cast<std::int16_t>(std::fmod(std::nearbyint(rotate), 360.0));
            page.PageObject = -page.PageObject;
        }

        SetXY(DestX, DestY);
        AppendContent("q");
        AppendContent(matrix);
        AppendContent("/" + formName + " Do");
        AppendContent("Q");
        gfx_.LastBox = box;
        RequireVersion(src->HeaderStep);
    } catch (const platform::RunError& e) {
        // A fault on the file or a change while it was read is the error, whatever the reading
        // made of the bytes.
        RecordError("ImportPage", Filename, open ? open->Fault(e) : e);
    } catch (const std::bad_alloc&) {
        RecordError("ImportPage", Filename, platform::RunError(7, "Out of memory"));
    }
}
