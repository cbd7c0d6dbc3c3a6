// Annotations: the writer every annotation goes through, free-text notes, stamps, text notes and
// file-attachment pins.
#include "pdf/core/docwright.h"
#include "pdf/core/pdf_name.h"
#include "pdf/interactive/attached_file.h"
#include "platform/paths.h"

// Builds one annotation object from `text`, which must be an unclosed dictionary opening, and
// appends the optional keys. The object number `n` is taken before anything is written. With
// `attachedFile`, the `/EF` entry refers to `n + 1`, the object opened right after this one is
// closed, so nothing may be written between the two objects.
void Docwright::WriteAnnotation(const std::string& text, const std::string& contents,
                                const std::string& title, const std::string& appearance,
                                const std::string& target, std::string* attachedFile) {
    const std::int32_t n = NewObj();
    std::string dict = text;
    if (!title.empty()) dict += " /T " + TextString(title);
    if (!contents.empty()) dict += " /Contents " + TextString(contents);
    if (!appearance.empty()) dict += " /DA " + ByteString(appearance);
    if (attachedFile) {
        // The file is shown under the last part of `target`. For example, "C:\docs\a.pdf" is shown
        // as "a.pdf", while the full path is only used by the caller to read the bytes.
        dict += " /FS << /Type /Filespec /F " + TextString(dw::AttachmentName(target)) +
                " /EF << /F " + std::to_string(n + 1) + " 0 R >> >>";
    } else if (target.compare(0, 5, "file:") == 0) {
        // Page 0 is the other file's first page.
        dict += " /A << /Type /Action /S /GoToR /F " + ByteString(target.substr(5)) +
                " /D [0 /XYZ 0 0 0] >> ";
    } else if (!target.empty()) {
        // Any other non-empty target becomes a URI action taken as it stands; an empty target adds
        // no action.
        dict += " /A << /S /URI /URI " + ByteString(target) + " >> ";
    }
    // The dictionary opened by the caller's text is closed here.
    WriteLine(dict + " >>");
    CloseObj();
    // The embedded bytes follow as their own stream object, the `n + 1` referred to above.
    if (attachedFile) {
        NewObj();
        WriteLine("<< /Type /EmbeddedFile ");
        WriteStream(*attachedFile, 0, {}, 0, 2);
        CloseObj();
    }
    const std::string ref = std::to_string(n) + " 0 R ";
    // Inside a form object with a valid index, the reference joins that form's annotation list;
    // otherwise it joins the current page's list. An index of 0 or one past the table falls back
    // to the page.
    if (content_.InObject && res_.FormObjectCount >= 1 &&
        static_cast<std::size_t>(res_.FormObjectCount) < res_.FormObjects.size())
        res_.FormObjects[static_cast<std::size_t>(res_.FormObjectCount)].AnnotRefs += ref;
    else
        pages_.PageAnnots += ref;
}

namespace {

// The components of an internal colour specification ("#r g b", "@c m y k", "%g"); empty for
// anything else (a pattern).
std::string Components(const std::string& spec) {
    // For example, "#1 0 0" gives "1 0 0", and "%0.5" gives "0.5"; a pattern or an empty spec
    // gives "".
    if (spec.empty() || (spec[0] != '#' && spec[0] != '@' && spec[0] != '%')) return {};
    return spec.substr(1);
}

// The colour operator that sets a non-stroking colour in the colour's own space.
const char* ColorOperator(const std::string& spec) {
    // Needs a non-empty spec: callers call it only after `Components` has returned something. '#'
    // is RGB, '@' is CMYK and anything else is gray.
    return spec[0] == '#' ? " rg " : spec[0] == '@' ? " k " : " g ";
}

// Indexed by the icon code: note icons by 0 to 6, stamp icons by 256 to 269 (14 names), attachment
// icons by 512 to 515.
constexpr const char* kNoteIcons[] = {"Note",      "Comment", "Help",        "Insert",
                                      "Key",       "Paragraph", "NewParagraph"};
constexpr const char* kStampIcons[] = {
    "Approved",     "AsIs",          "Confidential",     "Departmental", "Draft",
    "Experimental", "Expired",       "Final",            "ForComment",   "ForPublicRelease",
    "NotApproved",  "NotForPublicRelease", "Sold",       "TopSecret"};
constexpr const char* kAttachmentIcons[] = {"PushPin", "Graph", "Paperclip", "Tag"};

}  // namespace

std::int32_t Docwright::AnnotationFlags(std::int32_t flag, bool textNote) const {
    // PDF/A wants every annotation printed and none hidden (Invisible 1, Hidden 2, NoView 32),
    // and text notes neither zoomed nor rotated (NoZoom 8, NoRotate 16).
    if (!info_.PdfA) return flag;
    // For example, flag 3 on a text note under PDF/A gives (3 | 4) = 7, minus bits 1, 2 and 32
    // leaves 4, and adding 8 and 16 gives 28.
    return ((flag | 4) & ~(1 | 2 | 32)) | (textNote ? 8 | 16 : 0);
}

void Docwright::DrawNote(const std::string& Text, float X, float Y, float Width, float Height,
                         std::int32_t TextAlign, std::int32_t Border, float DashOn, float DashOff,
                         std::int32_t Flag) {
    // Y is measured down from the top of the page, so it is flipped against the page height, and
    // the lower edge `y2` lies below `y` by the height.
    const float x = ToPoints(X), y = dw::Finite(geo_.PageHeight - ToPoints(Y));
    const float x2 = dw::Finite(x + ToPoints(Width)), y2 = dw::Finite(y - ToPoints(Height));
    std::string text = "<< /Type /Annot /Subtype /FreeText\r/Rect [" + FormatNumber(x) + " " +
                       FormatNumber(y) + " " + FormatNumber(x2) + " " + FormatNumber(y2) +
                       "]\r /F " + std::to_string(AnnotationFlags(Flag, false));
    // Alignment code 2 gives quadding 2 (right) and code 4 gives quadding 1 (centred); any other
    // code leaves the default, left.
    if (TextAlign == 2)
        text += "\r/Q 2";
    else if (TextAlign == 4)
        text += "\r/Q 1";
    // The default appearance uses the current font and size; the line colour, when it is stroked
    // and a plain colour, becomes the text colour.
    std::string appearance = "/" + ResourcePrefix + dw::PdfName(fonts_.FontName) + " " +
                             FormatNumber(fonts_.FontSize) + " Tf";
    if (!gfx_.NoStroke && !Components(gfx_.LineColor).empty())
        appearance += " " + Components(gfx_.LineColor) + ColorOperator(gfx_.LineColor);
    // The fill colour becomes the note's colour; a pattern fill, or no fill, leaves it out.
    if (!gfx_.NoFill && !Components(gfx_.FillColor).empty())
        text += "\r/C [" + Components(gfx_.FillColor) + "]";
    text += "\r/BS << /Type /Border /W " + FormatNumber(gfx_.LineWidth);
    // Border 0 is solid, 1 is dashed with the given on and off lengths, 2 beveled, 3 inset and 4
    // underlined. Any other value writes only the width.
    switch (Border) {
        case 0:
            text += "/S /S";
            break;
        case 1:
            text += "/S /D /D [" + FormatNumber(DashOn) + " " + FormatNumber(DashOff) + "]";
            break;
        case 2:
            text += "/S /B";
            break;
        case 3:
            text += "/S /I";
            break;
        case 4:
            text += "/S /U";
            break;
        default:
            break;
    }
    text += ">>\r";
    // The note's text is its contents, and the document author is its title.
    WriteAnnotation(text, Text, info_.Author, appearance, {});
}

void Docwright::DrawPlaceHolder(std::string& Content, std::int32_t PlaceHolder, float X, float Y,
                                float Width, float Height, std::int32_t Flag) {
    // The corner in points before anything is read or written: a note beyond the float range
    // is an overflow, never a note at the page's edge.
    const float px = ToPoints(X), py = dw::Finite(geo_.PageHeight - ToPoints(Y));
    const std::string x = FormatNumber(px), y = FormatNumber(py);
    // Only stamps (256 to 269) and attachments (512 and up) are not text notes; negative codes and
    // codes 7 to 255 or 270 to 511 are text notes without an icon name.
    const bool textNote = (PlaceHolder < 256 || PlaceHolder > 269) && PlaceHolder < 512;
    std::string text = "<< /Type /Annot\r/F " + std::to_string(AnnotationFlags(Flag, textNote));
    if (!gfx_.NoFill && !Components(gfx_.FillColor).empty())
        text += "\r/C [" + Components(gfx_.FillColor) + "]";

    // A stamp alone spans the given width and height; notes and pins are points.
    if (PlaceHolder >= 256 && PlaceHolder <= 269) {
        const float x2 = dw::Finite(px + ToPoints(Width)), y2 = dw::Finite(py - ToPoints(Height));
        text += "\r/Subtype /Stamp\r/Rect [" + x + " " + y + " " + FormatNumber(x2) + " " +
                FormatNumber(y2) + "]\r /Name /" + kStampIcons[PlaceHolder - 256];
        WriteAnnotation(text, Content, info_.Author, {}, {});
        return;
    }
    if (PlaceHolder >= 512) {
        // PDF/A forbids embedded files: like AddAttach, the pin is left out.
        if (info_.PdfA) return;
        std::string description;
        // For example, "a.pdf|Figures" splits into the file "a.pdf" and the description "Figures".
        // The caller's `Content` is cut to the file name, since it is passed by reference.
        if (const std::size_t bar = Content.find('|'); bar != std::string::npos) {
            description = Content.substr(bar + 1);
            Content.resize(bar);
        }
        // The file is read before anything is written: a pin never refers to a missing file.
        std::string bytes;
        try {
            bytes = dw::ReadAttachedFile(Content);
        } catch (const platform::RunError& e) {
            RecordError("DrawPlaceHolder", Content, e);
            return;
        }
        // The pin's rectangle has zero size at the given corner.
        text += "\r/Subtype /FileAttachment \r/Rect [" + x + " " + y + " " + x + " " + y + "]";
        // Codes above 515 are still attachments but carry no icon name.
        if (PlaceHolder <= 515) text += "\r /Name /" + std::string(kAttachmentIcons[PlaceHolder - 512]);
        WriteAnnotation(text, description, info_.Author, {}, Content, &bytes);
        return;
    }
    text += "\r/Subtype /Text\r/Rect [" + x + " " + y + " " + x + " " + y + "]";
    // Codes outside 0 to 6 get no icon name.
    if (PlaceHolder >= 0 && PlaceHolder <= 6) text += "\r /Name /" + std::string(kNoteIcons[PlaceHolder]);
    WriteAnnotation(text, Content, info_.Author, {}, {});
}
