// Docwright: writes one PDF document at a time. The public interface keeps its fixed member
// order; each subsystem adds its members in its own source files under pdf/.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/content/path_geometry.h"
#include "pdf/content/text_measure.h"
#include "pdf/core/deflate.h"
#include "pdf/core/number_format.h"
#include "pdf/core/output_file.h"
#include "pdf/core/rc4.h"
#include "pdf/core/text_buffer.h"
#include "pdf/images/raster_image.h"
#include "pdf/images/vector_drawing.h"
#include "pdf/metrics/font_entry.h"
#include "pdf/reader/source_document.h"
#include "platform/clock.h"
#include "platform/error.h"

namespace dw {
struct BarcodeSymbol;
struct BoxRest;
}

// The exception that carries a run-time error out of a method that does not trap its errors.
using DocwrightError = platform::RunError;

class Docwright {
public:
    // ---- Public interface, in its fixed order ----
    void Abort();
    // Embeds a readable file as a document attachment named Filename (empty: the file's own name,
    // written back). False, with the error recorded, when the file cannot be read; false, with
    // nothing recorded, under PDF/A, which leaves attachments out.
    bool AddAttach(const std::string& FilePath, std::string& Filename,
                   const std::string& Description = {});
    bool AddAttach(const std::string& FilePath, std::string&& Filename = {},
                   const std::string& Description = {}) {
        return AddAttach(FilePath, Filename, Description);
    }
    std::string AddBookmark(const std::string& Caption, std::int16_t Level = 0,
                            std::int32_t TypeOfBookmark = 0, float Param1 = 0, float Param2 = 0,
                            float Param3 = 0, float Param4 = 0, const std::string& LinkParam = {},
                            const std::string& Color = {}, std::int32_t FontStyle = 0);
    // Registers the TrueType font in TTFFile under FontAlias (its full name when empty) and
    // embeds the whole file; returns the alias, or an empty text when the file is missing or is
    // not a TrueType font (the error is recorded, nothing registered). Every font is embedded
    // and measured in Windows-1252: Embedded and Encoding are accepted and have no effect.
    std::string AddFont(const std::string& TTFFile, const std::string& FontAlias = {},
                        bool Embedded = true, std::int32_t Encoding = 0);
    // A shading pattern named Alias (Style 1 radial, else axial) from StartColor to EndColor.
    // Colours of different kinds are both taken as RGB; a pattern given as a colour is refused
    // with a recorded error, and nothing is written.
    void AddGradient(const std::string& Alias, std::int32_t Style, const std::string& StartColor,
                     const std::string& EndColor, float XStart, float YStart, float XEnd,
                     float YEnd, float RStart = 0, float REnd = 0, bool ExtendBefore = false,
                     bool ExtendAfter = false);
    // Registers an image file held in memory under Alias, whose last four characters (".GIF",
    // ".BMP", ".JPG", ".PNG", ".TGA") choose the reader. Returns Alias, or an empty text when
    // nothing was registered (unknown ending, or the reader refused the data: error recorded).
    std::string AddImage(const std::string& Alias, const std::vector<std::uint8_t>& ImgSample,
                         std::int16_t FrameNumber = 1, const std::string& ColorMask = {});
    // Registers raw samples, rows top first: three bytes a pixel without a palette (a palette of
    // fewer than three bytes), else 1, 4 or 8-bit indexes into the RGB palette. Returns Alias, or
    // an empty text when the samples or the palette are refused (error recorded).
    std::string AddImagePattern(const std::string& Alias, std::int32_t ImgWidth,
                                std::int32_t ImgHeight, const std::vector<std::uint8_t>& ImgSample,
                                const std::vector<std::uint8_t>& ImgPalette,
                                const std::string& ColorMask = {});
    // Transformations of the coordinate system; angles in degrees, translations in user units.
    void AxisRotation(float Angle);
    void AxisScaling(float ScaleX, float ScaleY);
    void AxisSkewing(float AngleX, float AngleY);
    void AxisTranslation(float TranslateX, float TranslateY);
    // Content shown by a group of layers (Layers: names separated by ","): Visibility 0 any on,
    // 1 any off, 2 all on, 3 all off.
    void BeginConditionalLayer(const std::string& Layers, std::int32_t Visibility = 0);
    // Opens the output file (written under a temporary name until EndDoc) and writes the header.
    // After a finished document it refuses and records an error: a second document needs Abort.
    std::string BeginDoc(const std::string& strFileName = {});
    // Content on the layer named Layer (found again whatever its letter case).
    void BeginLayer(const std::string& Layer, bool StartState = true, bool ShowInList = true,
                    const std::string& Parent = {});
    // Records the content that follows as a reusable object until EndObject. Options paint it
    // by itself: 1 page 1, 2 even pages, 4 odd pages, 8 never page 1, 16 above the content.
    void BeginObject(const std::string& Alias, std::int32_t Options = 0);
    // Reopens the finished page at position PageNumber; what is drawn until EndOnPage (or any
    // other ending of the page) is added to it as a further content stream. Throws
    // DocwrightError (subscript) for a position without a page, before anything changes.
    void BeginOnPage(std::int32_t PageNumber);
    // PageNumber 0 appends and receives the new position; 1 to the page count inserts there.
    std::int32_t BeginPage(std::int32_t& PageNumber);
    std::int32_t BeginPage(std::int32_t&& PageNumber) { return BeginPage(PageNumber); }
    std::int32_t BeginPage() { return BeginPage(0); }
    // Saves the drawing state and opens a local space at (NewX, NewY), scaled, then turned.
    void BeginSpace(float NewX = 0, float NewY = 0, float ScaleX = 1, float ScaleY = 1,
                    float Angle = 0);
    // Opens a table at (X, Y) whose columns have the given widths; rows are RowsHeight high until
    // TableRowHeight. Saves the drawing state until EndTable. Tables nest.
    void BeginTable(float X, float Y, float RowsHeight, const std::vector<float>& ColsWidth);
    // Records a tiling cell named Alias until EndTiling; Style 1 makes it uncoloured, and colour
    // calls are ignored while it is recorded.
    void BeginTiling(const std::string& Alias, float XMin, float YMin, float XMax, float YMax,
                     float XStep, float YStep, std::int32_t Style = 0);
    // Names a view of the open page that links can jump to ("ref:" + RefName). TypeOfBookmark:
    // 0 fit, 1 fit width at X, 2 fit height at Y, 3 fit the box, 4 X, Y at Zoom percent; X or Y
    // 0 stands for the current point.
    void DefineRef(const std::string& RefName, std::int32_t TypeOfBookmark = 0, float X = 0,
                   float Y = 0, float Width = 0, float Height = 0, float Zoom = 0);
    // Shapes and paths. Options: 1 no stroke, 2 close, 4 fill (even-odd), 128 clip.
    void DrawArc(float X, float Y, float Ray, float StartAngle = 0, float EndAngle = 360,
                 float Ratio = 1, bool Pie = false, std::int16_t Quality = 1,
                 std::int32_t Options = 0);
    // A barcode with the top-left corner of its area (quiet zone included) at X, Y: type 0
    // EAN-13, 1 Code 39, 2 Interleaved 2 of 5, 3 POSTNET, 4 Code 128, 5 EAN-8. Returns the
    // symbol's width with its quiet zones, 0 for another type or data the symbology cannot
    // encode. Bars take the current fill colour (Code 39: the line colour).
    float DrawBarCode(std::int32_t BarCodeType, const std::string& code, float X, float Y,
                      bool ShowCode = true, float ZoomFactor = 1, float Height = 0,
                      bool AddCheck = false);
    void DrawCircle(float X, float Y, float Ray, std::int32_t Options = 0);
    // CurveType 1: two control points and the end; 2: the current point is the first control
    // point; 3: the end is the second control point.
    void DrawCurve(std::int16_t CurveType, float X1, float Y1, float X2, float Y2, float X3 = 0,
                   float Y3 = 0, std::int32_t Options = 0);
    void DrawEllipse(float X, float Y, float XRay, float YRay, std::int32_t Options = 0);
    // A form field of the open page: FieldType 0 text, 1 check box, 2 list, 3 combo box, 4 radio
    // button, 5 push button. Param: the text field's maximum length, the list's default item
    // (from 1) or the push button's script. Throws DocwrightError (type mismatch) when a number
    // is wanted and Param holds none.
    void DrawField(const std::string& FieldName, std::int32_t FieldType, float X, float Y,
                   float xDim, float YDim, const std::string& Value, const std::string& Param = {},
                   const std::string& Tooltip = {}, std::int32_t Options = 0);
    // Draws an image file (or an image registered under that alias) with its top-left corner at
    // DestX, DestY; a size of 0 is derived from the other, both 0 give one point per pixel.
    // ".EPS", ".AI" and ".WMF" files are drawn as vector drawings. Failures are recorded, never
    // raised: nothing is drawn then.
    void DrawImage(const std::string& Filename, float DestX, float DestY, float ImgWidth = 0,
                   float ImgHeight = 0, std::int16_t FrameNumber = 1,
                   const std::string& ColorMask = {});
    void DrawLine(float X1, float Y1, float X2, float Y2, std::int32_t Options = 0);
    void DrawLineTo(float X, float Y, std::int32_t Options = 0);
    // A free-text note in the box; TextAlign 2 right, 4 centred; Border 0 solid, 1 dashed,
    // 2 bevelled, 3 inset, 4 underline.
    void DrawNote(const std::string& Text, float X, float Y, float Width, float Height,
                  std::int32_t TextAlign = 1, std::int32_t Border = 0, float DashOn = 1,
                  float DashOff = 1, std::int32_t Flag = 0);
    // Places the object recorded (or still to be recorded) under Name.
    void DrawObject(const std::string& Name);
    // A text note (PlaceHolder 0-6: its icon), a stamp (256-269) or a file-attachment pin (512
    // and up; Content "path|description", cut at "|"). A pin whose file cannot be read writes
    // nothing and records the error.
    void DrawPlaceHolder(std::string& Content, std::int32_t PlaceHolder, float X = 0, float Y = 0,
                         float Width = 0, float Height = 0, std::int32_t Flag = 4);
    void DrawPlaceHolder(std::string&& Content, std::int32_t PlaceHolder, float X = 0, float Y = 0,
                         float Width = 0, float Height = 0, std::int32_t Flag = 4) {
        DrawPlaceHolder(Content, PlaceHolder, X, Y, Width, Height, Flag);
    }
    // Throws DocwrightError (division by zero) for Sides 0.
    void DrawPolygon(float X, float Y, float Ray, std::int16_t Sides, std::int32_t Options = 0);
    // Points holds x1, y1, x2, y2, ...; throws DocwrightError (subscript) when it is empty or a
    // y is missing, writing no path then.
    void DrawPolyline(const std::vector<dw::PolylineValue>& Points, std::int32_t Options = 0);
    // Border: 1 left, 2 right, 4 top, 8 bottom sides; 16, 32, 64, 128 round the top-left,
    // top-right, bottom-right and bottom-left corners with radius Ray.
    void DrawRect(float X, float Y, float xDim, float YDim, std::int32_t Options = 0,
                  std::int32_t Border = 255, float Ray = 0);
    // One line of text in the current font with its baseline at Y; Align 2 ends it at X, 4
    // centres it on X. Throws DocwrightError (subscript) while no font is selected.
    void DrawText(float X, float Y, const std::string& Text, std::int32_t Align = 1);
    // Lays Text out in the box whose top-left corner is (X, Y): paragraphs at CR, lines at
    // blanks, in the box style of SetBoxStyle. Width 0 reaches the right margin, Height 0 is as
    // tall as the lines. Options 1 draws no frame, any other value is the frame's painting word.
    // Returns what did not fit: a continued paragraph starts with the character of code 0.
    std::string DrawTextBox(float X, float Y, float Width, float Height, const std::string& Text,
                            std::int32_t Align = 9, std::int32_t Options = 1);
    // The same, handing back what did not fit in Text's own buffer, so that a text flowed box
    // after box (rest = DrawTextBox(..., std::move(rest))) is not copied at every box.
    std::string DrawTextBox(float X, float Y, float Width, float Height, std::string&& Text,
                            std::int32_t Align = 9, std::int32_t Options = 1);
    // Text whose tags (SetTextTag) switch font and colours, laid out in the box at (X, Y) in the
    // box style of SetBoxStyle; lines that do not fit the box are left out. Width 0 reaches the
    // right margin, Height 0 is as tall as the text; Options 1 draws no frame.
    void DrawTextRich(float X, float Y, float Width, float Height, const std::string& Text,
                      std::int32_t Align = 9, std::int32_t Options = 1);
    // Text along a circle of radius Ray around (X, Y), one upright character at a time, clockwise
    // from StartAngle (degrees); Align 2 ends it there, 4 centres it there. Ray 0 throws
    // DocwrightError (division by zero) before anything is written.
    void DrawTextCircular(float X, float Y, float Ray, const std::string& Text,
                          float StartAngle = 0, std::int32_t Align = 1);
    void EndConditionalLayer();
    // Writes the rest of the document and gives it its name. It traps nothing: a failed write or
    // close (a full disk) reaches the caller as DocwrightError and leaves the document unfinished,
    // never reported as written: FinalFileSize stays 0, and an older file of the name is kept.
    void EndDoc();
    void EndLayer();
    // Writes the object being recorded; without one it does nothing.
    void EndObject();
    void EndOnPage();
    void EndPage();
    void EndSpace();
    void EndTable();
    // Writes the tiling cell being recorded; without one it does nothing.
    void EndTiling();
    std::string ErrDescription() const { return err_.LastErrDescription; }
    std::int32_t ErrNumber() const { return err_.LastErrNumber; }
    std::string ErrSource() const { return err_.LastErrSource; }
    std::int32_t FileSize() const;
    std::int32_t GetInfo(const std::string& Filename);
    std::int32_t GetInfo(const std::string& Filename, std::string& PDFTitle);
    std::int32_t GetInfo(const std::string& Filename, std::string& PDFTitle,
                         std::string& PDFSubject);
    std::int32_t GetInfo(const std::string& Filename, std::string& PDFTitle,
                         std::string& PDFSubject, std::string& PDFAuthor);
    std::int32_t GetInfo(const std::string& Filename, std::string& PDFTitle,
                         std::string& PDFSubject, std::string& PDFAuthor, bool& PDFEncrypted);
    std::int32_t GetInfo(const std::string& Filename, std::string& PDFTitle,
                         std::string& PDFSubject, std::string& PDFAuthor, bool& PDFEncrypted,
                         bool& PDFa);
    bool GetInfoPage(const std::string& Filename, std::int32_t PageNumber);
    bool GetInfoPage(const std::string& Filename, std::int32_t PageNumber, float& Width);
    bool GetInfoPage(const std::string& Filename, std::int32_t PageNumber, float& Width,
                     float& Height);
    bool GetInfoPage(const std::string& Filename, std::int32_t PageNumber, float& Width,
                     float& Height, std::int16_t& Rotate);
    std::int32_t GetPage() const { return pages_.CurrentPage; }
    float GetPageHeight(bool KeepMargins = false) const;
    float GetPageWidth(bool KeepMargins = false) const;
    std::int32_t GetPages() const { return pages_.PageCount; }
    float GetTextHeight() const;
    float GetTextWidth(const std::string& Phrase) const;
    float GetX() const;
    float GetY() const;
    // Draws page PageNumber of a PDF file with its top-left corner at DestX, DestY; sizes 0
    // keep the page's proportions (both 0: its natural size). Failures are recorded, never
    // raised: nothing is drawn then.
    void ImportPage(const std::string& Filename, std::int32_t PageNumber, float DestX,
                    float DestY, float xDim = 0, float YDim = 0);
    // A link over the element drawn last to "page:" n / "#FIRST|LAST|NEXT|PREV" / "+n" / "-n",
    // "ref:", "bookmark:@n", "http:", "mailto:", "file:", "script:" or "layer:ON(..)OFF(..)
    // TOGGLE(..)". A page or bookmark that cannot be reached writes no link and records an error.
    void LinkTo(const std::string& Destination, std::int16_t BorderWidth = 0,
                std::int32_t OnMouseDown = 0, std::int32_t TypeOfLink = 0, float X = 0, float Y = 0,
                float Width = 0, float Height = 0, float Zoom = 0);
    void MoveTo(float X, float Y);
    // Scripts of the document (2 open, 3 will close, 4 will print, 5 will save, 6 did print,
    // 7 did save, 8 document level) and of the open page (0 open, 1 close); appended unless
    // ResetScript. Nothing under PDF/A.
    void OnDocEvent(std::int32_t EventType, const std::string& Script, bool ResetScript = false);
    // A script for an event of the open page's fields named FieldName or below it: 0 mouse up,
    // 1 down, 2 enter, 3 exit, 4 focus, 5 blur, 6 keystroke, 7 validate, 8 calculate, 9 format.
    void OnFieldEvent(std::int32_t OnEvent, const std::string& FieldName, const std::string& Action);
    void OpenDoc();
    // Opacity in percent (0-100) of fills and strokes, fills, strokes; blend mode 0-15. Ignored
    // under PDF/A.
    void SetAlpha(std::int16_t Value);
    void SetAlphaFill(std::int16_t Value);
    void SetAlphaLine(std::int16_t Value);
    void SetBlend(std::int32_t Mode);
    // The style of later text boxes; paddings and indentation in user units, kept in points.
    // A negative LineSpacing keeps the current spacing.
    void SetBoxStyle(float LineSpacing = 1, float Indentation = 0, float PaddingLeft = 0,
                     float PaddingTop = 0, float PaddingRight = 0, float PaddingBottom = 0,
                     std::int32_t BoxBorder = 15, float Ray = 0);
    // Character spacing in points, written as Tc and counted by every later measure but that of
    // a justified line.
    void SetCharSpacing(float w);
    void SetColorFill(const std::string& Color = {});
    void SetColorLine(const std::string& Color = {});
    void SetColorText(const std::string& Color = {});
    void SetCompression(std::int32_t ForText = 0, std::int32_t ForImage = 0,
                        std::int32_t ForEmbeddedFile = 0);
    void SetDash(const std::string& Pattern = {}, float Phase = 0);
    void SetDocProperty(const std::string& DocTitle = {}, const std::string& DocSubject = {},
                        const std::string& DocAuthor = {}, const std::string& DocCreator = {},
                        const std::string& DocProducer = {}, const std::string& DocKeywords = {});
    void SetFont(const std::string& FontFamily, float Size = 0, std::int32_t Style = 0,
                 std::int32_t Encoding = 0);
    // A size at which an em leaves the float range throws DocwrightError (overflow) and changes
    // nothing; so do SetFont's and SetTextTag's.
    void SetFontSize(float Points);
    // Starts a range of page labels at the open page (or the next): 1 decimal, 2 and 3 Roman,
    // 4 and 5 letters, in capitals and small; FirstValue -1 starts at 1.
    void SetLabel(std::int32_t PageLabel, const std::string& LabelPrefix = {},
                  std::int16_t FirstValue = -1);
    void SetLineStyle(std::int32_t Style, float MiterLimit = 0);
    void SetLineWidth(float Width);
    void SetMargins(float Left = 0, float Right = 0, float Top = 0, float Bottom = 0,
                    bool ClipPage = true);
    void SetMemoryUsage(std::int16_t Value);
    // The transition (0 none, 1-17) and display time of the open page, or of every later page.
    void SetPageTransition(std::int32_t Transition, float ShowTime = 1, float TransTime = 1);
    void SetPageView(std::int32_t ViewMode);
    void SetPaperSize(std::int32_t PaperSize, float UserWidth = 0, float UserHeight = 0);
    void SetPDFa(bool Value);
    void SetPrecision(std::int32_t w);
    void SetProtection(std::int32_t Mode, const std::string& OwnerPwd = {},
                       const std::string& UserPwd = {});
    void SetScale(std::int32_t ScaleMode, float UserFactor = 1);
    void SetTextHorizontalScaling(float Percent);
    // The text rendering mode; Mode must fit 16 bits (else DocwrightError, overflow).
    void SetTextMode(std::int32_t Mode);
    // Defines the tag "<TagName>" of rich text: empty settings keep the enclosing text's, style
    // bits add to it. An empty name clears the table; a 256th name is ignored.
    void SetTextTag(const std::string& TagName = {}, const std::string& FontFamily = {},
                    float FontSize = 0, std::int32_t FontStyle = -1, std::int32_t Encoding = 0,
                    const std::string& FontColor = {}, const std::string& BackColor = {});
    void SetViewerPreferences(std::int32_t Mode);
    void SetWordSpacing(float w);
    void SetXY(float X, float Y);
    // Exchanges two page positions; destinations and outline items follow their pages.
    void SwapPages(std::int32_t FirstPage, std::int32_t SecondPage);
    // Draws the cell of the innermost table at Row, Col (from 1) spanning RowSpan rows and ColSpan
    // columns and returns its x, y, width and height; rows are made as the cell needs them.
    // Without a table, or for a cell outside the table's edges, nothing is drawn and the result
    // is four zeros.
    std::array<float, 4> TableCell(std::int32_t Row, std::int32_t Col, std::int32_t RowSpan = 1,
                                   std::int32_t ColSpan = 1, std::int32_t Options = 1,
                                   std::int32_t BoxBorder = 15, float Ray = 0);
    // The height of the rows the innermost table makes from now on; 0 or less changes nothing.
    void TableRowHeight(float Value);
    std::string Version() const { return kVersion; }
    // Running text from the current point; TextStyle 1 superscript, 2 subscript, 3 small, each
    // at PercenteSize percent of the font size. The current point stays on the running line.
    void WriteText(const std::string& Text, std::int32_t TextStyle = 0, float PercenteSize = 66);
    // Running text, then the current point moves to the start of the next line.
    void WriteTextLn(const std::string& Text);

    // ---- Construction and destruction ----
    Docwright();
    // Does not finish an open document: its unfinished file is removed.
    ~Docwright() = default;
    Docwright(const Docwright&) = delete;
    Docwright& operator=(const Docwright&) = delete;

    static constexpr const char* kLibraryName = "Docwright Library";
    static constexpr const char* kVersion = "2017.1a";

protected:
    // ---- Private procedures, in their fixed order (protected so tests can reach them) ----
    void AppendContent(std::string_view text);
    std::string BuildXmpMetadata() const;
    // The barcode encoders' drawing; each limits ZoomFactor in place and returns the width.
    float DrawCode128(const std::string& code, float X, float Y, bool ShowCode, float& ZoomFactor,
                      float Height);
    float DrawCode39(const std::string& code, float X, float Y, bool ShowCode, float& ZoomFactor,
                     float Height, bool AddCheck);
    float DrawEan13(const std::string& code, float X, float Y, bool ShowCode, float& ZoomFactor,
                    float Height);
    float DrawEan8(const std::string& code, float X, float Y, bool ShowCode, float& ZoomFactor,
                   float Height);
    float DrawInterleaved2of5(const std::string& code, float X, float Y, bool ShowCode,
                              float& ZoomFactor, float Height, bool AddCheck);
    float DrawPostnet(const std::string& code, float X, float Y, bool ShowCode,
                      float& ZoomFactor);
    // The encoder of BarCodeType; returns the width, 0 for an unknown type.
    float DrawSymbol(std::int32_t BarCodeType, const std::string& code, float X, float Y,
                     bool ShowCode, float& ZoomFactor, float Height, bool AddCheck);
    // One text line at baseline y; flags select alignment, justification or fitting. A justified
    // text is normalised in place.
    void DrawTextLine(float x, float y, float width, std::string& text, float indent,
                      std::int32_t flags, bool newLine);
    void RecordError(const std::string& methodName, const std::string& detail,
                     const platform::RunError& failure);
    // The caller's annotation flags; under PDF/A with Print set, the hiding flags cleared and,
    // for a text note, NoZoom and NoRotate set.
    std::int32_t AnnotationFlags(std::int32_t flag, bool textNote) const;
    // A text string: the caller's 1252 text in the form that reads back as that text.
    std::string TextString(std::string_view text);
    // A byte string: the bytes as they are (encrypted under protection), as literal strings.
    std::string ByteString(std::string_view bytes);
    std::string FormatCoord(float value) const;
    std::string FormatNumber(float value) const;
    void DrawOnPageObjects(bool endPass);
    std::string LayerOrder(const std::string& parent, int depth = 0);
    void CloseObj();
    std::int32_t NewObj(std::int32_t& objectNumber);
    std::int32_t NewObj() {
        std::int32_t n = 0;
        return NewObj(n);
    }
    // The RC4 key of one object: objectNumber 0 stands for CurrentObject.
    std::string ObjectKey(std::int32_t objectNumber);
    // Color becomes the colour specification, alternate the parsed alternate colour.
    void ParseColor(std::string& color, std::string& alternate) const;
    // Vector drawings placed by DrawImage: they register no image.
    void DrawEps(const std::string& Filename, float DestX, float DestY, float ImgWidth,
                 float ImgHeight);
    // What DrawImage asks of a picture before it is written: whether its placement works out.
    // On false (the caller keeps why) the reader writes nothing and records nothing.
    using ImageAdmission = std::function<bool(const dw::RasterImage&)>;
    // The readers fill the newest image entry from the file at FilePath, or from ImgSample when
    // the path is empty; they record their failures under "DrawImage" and write nothing then.
    // The BMP reader keys out ColorMask (an RGB or grey colour); the GIF reader decodes image
    // number FrameNumber of the file and stores that number in the entry.
    void ReadBmp(const std::string& FilePath, const std::string& ColorMask,
                 const std::vector<std::uint8_t>& ImgSample, const ImageAdmission& admit = {});
    void ReadGif(const std::string& FilePath, const std::vector<std::uint8_t>& ImgSample,
                 std::int16_t FrameNumber, const ImageAdmission& admit = {});
    void ReadJpeg(const std::string& FilePath, const std::vector<std::uint8_t>& ImgSample,
                  const ImageAdmission& admit = {});
    void ReadPng(const std::string& FilePath, const std::vector<std::uint8_t>& ImgSample,
                 const ImageAdmission& admit = {});
    void ReadTga(const std::string& FilePath, const std::vector<std::uint8_t>& ImgSample,
                 const ImageAdmission& admit = {});
    void DrawWmf(const std::string& Filename, float DestX, float DestY, float ImgWidth,
                 float ImgHeight);
    // Copies every source object that `text` refers to (directly or not) into the output,
    // once per source entry, and renumbers the references in `text`. Under protection the
    // strings of `text` are encrypted with the key of output object `owner`.
    void CopyObjectTree(std::string& text, std::int32_t owner = 0);
    std::int32_t WriteOutlines();
    // Writes the font objects of the newest font entry under fontName; fontFile is embedded
    // when fileLength is not 0; symbolic tells a TrueType font whose glyphs are found through its
    // symbol map. Returns the number of the font dictionary.
    std::int32_t WriteFont(const std::string& fontName, std::string fontFile,
                           std::int32_t fileLength, const std::string& descriptorEntries,
                           bool symbolic = false);
    // Writes a decoded or passed-through image as an image XObject named imageName (with its
    // palette as the next object when indexed) and returns the image's object number.
    std::int32_t WriteImage(dw::RasterImage& image, const std::string& imageName);
    // Completes an annotation dictionary begun in text, writes it as an object and lists it on
    // the open page or the form object being recorded. With attachedFile, target names the file
    // whose bytes follow as the embedded-file object; else target is a link target.
    void WriteAnnotation(const std::string& text, const std::string& contents,
                         const std::string& title, const std::string& appearance,
                         const std::string& target, std::string* attachedFile = nullptr);
    std::int32_t WriteStreamObject(std::string_view text);
    // Encodes data in place by the kind's filters (0 text, 1 image, 2 file; other values count
    // as 0), encrypts it under protection, and writes the /Filter, /Length1 and /Length entries,
    // the data and "endstream". objectNumber 0 stands for the object begun last. A caller filter
    // of "none" keeps every stage off and names no filter.
    void WriteStream(std::string& data, std::int32_t objectNumber, const std::string& callerFilter,
                     std::int32_t length1, int kind);
    float RoundToPrecision(float value) const;
    void FillColorOp(const std::string& color, const std::string& alternate);
    void StrokeColorOp(const std::string& color, const std::string& alternate);
    void PaintPath(std::int32_t options);
    // Keeps the box of the element drawn last; a corner beyond the float range is an overflow
    // (RunError 6) and keeps nothing, so that a link over it never stands at a corner "0".
    void SetLastBox(float x1, float y1, float x2, float y2);
    void RequireVersion(std::int32_t step);
    void PopState();
    void PushState();
    // Width in user units of text in the given font and size, with the current text state.
    float TextRunWidth(std::string_view text, std::int32_t fontIndex, float size) const;
    // RC4 of data under key, always from the keystream's start; the last key schedule is kept.
    std::string Rc4(const std::string& key, std::string_view data);
    void WriteLine(std::string_view text);

    // ---- State, grouped by owner ----

    // One page, kept until EndDoc writes its page object: the number reserved for that object
    // (its first content stream is the next number) and the tail of its dictionary, by index
    // into PageState::Dictionaries (pages of one size share one).
    struct PageEntry {
        std::int32_t ObjectNumber = 0;
        std::int32_t Dictionary = 0;
    };
    // What few pages have: further content streams and annotation references.
    struct PageExtras {
        bool HasPlaceholders = false;
        std::string ExtraContents;
        std::string Annots;
    };

    // A form field drawn on the open page, completed and written by EndPage.
    struct FieldWidget {
        std::string FieldName, FieldDict, Action, AdditionalActions;
        bool Calculated = false;
        std::string CheckStyle, DefaultAppearance, Appearance, Tooltip, Value;
        std::int16_t OptionCount = 0;
        std::int32_t FieldType = 0;
    };

    // Pages of the document. Pages holds the records by creation index; PageOrder maps each
    // position 1..PageCount to its record (0 until the page is ended). Element 0 is unused.
    struct PageState {
        std::vector<PageEntry> Pages;
        std::vector<std::int32_t> PageOrder;
        std::vector<std::string> Dictionaries;                    // distinct page dictionary tails
        std::unordered_map<std::string, std::int32_t> DictionaryIndex;
        std::unordered_map<std::int32_t, PageExtras> Extras;      // by record
        std::int32_t PageCount = 0;
        std::int32_t CurrentPage = 0;
        std::string PageAnnots;
        std::vector<FieldWidget> PendingFields;  // 1..PendingFieldCount
        std::int32_t PendingFieldCount = 0;
        std::string FieldRefs, FieldOrderRefs;
        // The open page is a finished page reopened by BeginOnPage.
        bool Reopened = false;
    } pages_;

    // One outline item; the link fields are object numbers set by WriteOutlines.
    struct OutlineItem {
        std::int32_t TypeOfBookmark = 0;
        std::string Caption;
        std::int16_t Level = 0;
        std::int32_t PageNumber = 0;
        std::string Color;
        std::int16_t Flags = 0;
        std::string Destination;
        std::int32_t Parent = 0, ObjectNumber = 0, First = 0, Last = 0, Next = 0, Prev = 0;
    };

    // The outline: item 1 is the root item (caption Title); element 0 is unused.
    struct OutlineState {
        std::vector<OutlineItem> Outlines;
        std::int32_t OutlineCount = 0;
    } outline_;

    // A form XObject recorded by BeginObject / EndObject.
    struct FormObject {
        std::string Alias;
        std::string AnnotRefs;
        std::int32_t Options = 0;
        std::int32_t ObjectNumber = 0;  // 0 until the object is written
        std::string ResourceName{};     // without the "/"; set when the recording ends
        bool Replaced = false;          // a later recording of the alias has ended
    };

    // A form object or pattern whose recording has ended but which is not written yet: it is
    // written when content first names it, or by EndDoc. A newer recording of its alias drops
    // it unwritten, since from then on nothing can name it.
    struct PendingResource {
        std::string Name;        // resource name, without "/"
        std::string Alias;       // the form object's alias, or the pattern's escaped key
        std::string Dictionary;  // a stream's is closed by the stream writer's /Length
        // The content of a form object or a tiling cell; a gradient has none.
        std::optional<std::string> Stream;
        std::int32_t FormIndex = 0;  // the form object's entry; 0 for a pattern
        // Listed among the patterns, else among the XObjects.
        bool Pattern() const { return FormIndex == 0; }
    };

    // An optional-content group and a conditional layer.
    struct LayerEntry {
        std::string Name;
        bool StartState = true, ShowInList = true;
        std::int32_t ObjectNumber = 0;
        std::string Parent, ChildOrder;
    };
    struct LayerGroup {
        std::int16_t Visibility = 0;
        std::string Layers;  // names separated by ","
    };

    // A registered image. ImageKind tells which way its rows run: 0 (JPEG, PNG) and 2 (raw
    // pixels) top row first, 1 (TGA), 3 (GIF) and 4 (BMP) bottom row first. ObjectNumber is 0
    // while no image object was written for the entry.
    struct ImageEntry {
        std::string Key;
        std::int32_t PixelWidth = 0;
        std::int32_t PixelHeight = 0;
        std::int16_t Frame = 0;
        std::uint8_t ImageKind = 0;
        std::int32_t ObjectNumber = 0;
    };

    // Resources shared by every page (objects 2 and 3) and what they list. Each resource list is
    // a run of entries "/name n 0 R ". Tables hold their elements from index 1.
    struct ResourceState {
        std::string FontResources, XObjectResources, ExtGStateResources, PatternResources;
        // Recordings of each pattern alias (escaped) so far: the latest is the one colours name.
        std::map<std::string, std::int32_t> PatternGenerations;
        std::int32_t ImageCount = 0;
        std::vector<ImageEntry> Images;
        std::vector<FormObject> FormObjects;
        std::int32_t FormObjectCount = 0;
        std::vector<PendingResource> Pending;
        // Resource names of form objects and patterns that content has named so far.
        std::set<std::string> NamedResources;
        std::vector<LayerEntry> Layers;
        std::int32_t LayerCount = 0;
        std::vector<LayerGroup> LayerGroups;
        std::int32_t LayerGroupCount = 0;
        // Graphics-state objects written in this document, by opacity or blend mode.
        std::array<bool, 101> AlphaWritten{}, AlphaFillWritten{}, AlphaLineWritten{};
        std::array<bool, 16> BlendWritten{};
    } res_;

    // A named destination: Name "/prefix..." , the page position, the view, a relative target.
    struct NamedDestination {
        std::string Name;
        std::int32_t PageNumber = 0;
        std::string Destination;
        std::string Target;
    };

    // A range of page labels from the page index Index (from 0): the style entry, the prefix and
    // the first value (-1: none), kept raw until the catalogue writes them.
    struct PageLabel {
        std::int32_t Index = 0;
        std::string Style, Prefix;
        std::int16_t FirstValue = -1;
    };
    // An attachment: its name (the name tree's key) and its file specification's object.
    struct EmbeddedFileName {
        std::string Name;
        std::int32_t ObjectNumber = 0;
    };

    // Interactive elements that pages and the catalogue write.
    struct InteractiveState {
        std::vector<NamedDestination> Destinations;  // 1..DestinationCount
        std::int32_t DestinationCount = 0;
        std::string JsDocOpen, JsWillClose, JsWillSave, JsDidSave, JsWillPrint, JsDidPrint,
            JsPageOpen, JsPageClose, JsDocument;
        std::vector<PageLabel> PageLabels;             // in call order
        std::vector<EmbeddedFileName> EmbeddedFileNames;  // in the order added
        std::string DefaultTransition, PageTransition;
        float DefaultDuration = 0, PageDuration = 0;
    } inter_;

    // Output file, objects and cross-reference entries.
    struct OutputState {
        dw::OutputFile File;
        std::int16_t FileNumber = 0;  // 0 when no output file is open
        bool Finished = false;        // EndDoc completed the document
        std::string FileName;
        std::int32_t FinalFileSize = 0;
        std::int32_t MaxObject = 0;
        std::vector<std::int64_t> XrefOffsets;  // indexed by object number; -1 not yet begun
        std::int32_t CurrentObject = 0;
        std::int32_t VersionStep = 0;
        std::uint8_t MemoryUsage = 1;
    } out_;

    // Document information.
    struct InfoState {
        std::string Title, Subject, Keywords, Author, Creator, Producer;
        std::string CreationDate;
        std::string DocumentId;
        bool PdfA = false;
        std::int32_t ViewerPreferences = 8192;
    } info_;

    // Page geometry and the current point (points).
    struct GeometryState {
        float PageWidth = 596, PageHeight = 842, ScaleFactor = 1;
        std::int32_t DefaultRotation = 0, PageRotation = 0;
        float MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
        bool ClipToMargins = false;
        float CurrentX = 0, CurrentY = 0;
    } geo_;

    // Recording state and content buffers.
    struct ContentState {
        bool ColorLocked = false, InTiling = false, InObject = false, PageOpen = false;
        dw::TextBuffer PageContent, ObjectContent, TilingContent;
        // The tiling cell being recorded: its alias (trimmed, upper case) and its dictionary.
        std::string TilingAlias, TilingHeader;
        // The buffer content goes to: the form object, the tiling pattern or the page; none
        // outside them.
        dw::TextBuffer* Target() {
            return InObject   ? &ObjectContent
                   : InTiling ? &TilingContent
                   : PageOpen ? &PageContent
                              : nullptr;
        }
    } content_;

    // Registered fonts and the current font. Fonts and FontResourceNames run in parallel from
    // index 1; FontResourceNames holds each entry's name inside its resource name, as written.
    struct FontState {
        std::vector<dw::FontEntry> Fonts;
        std::vector<std::string> FontResourceNames;
        std::int32_t FontCount = 0;
        // Aliases (upper case) of fonts named after their files, and each one's file.
        std::map<std::string, std::string> FileNamedFonts;
        std::string FontFamily;
        std::int32_t FontStyle = 0;
        std::int32_t FontEncoding = 0;
        float FontSize = 0;
        std::string FontName;
        std::int32_t FontIndex = 0;
        // "/" + prefix + escaped FontName: the font operand of the current font.
        std::string FontOperand;
        // The size text last written with the precision it was written at.
        std::string SizeText;
        float SizeTextValue = -1;
        std::int32_t SizeTextPrecision = -1;
    } fonts_;

    // Text state read by measuring: spacings in points, scaling in percent, a line factor.
    struct TextState {
        float CharSpacing = 0, WordSpacing = 0, HorizontalScaling = 100, LineSpacing = 1;
        // The baseline text last written, with the value, scale and precision it was made from.
        std::string BaselineText;
        float BaselineY = 0, BaselineScale = 0;
        std::int32_t BaselinePrecision = -1;
        // The colour operators around a line, each with the colour and prefix it was made from.
        struct ColorOpCache {
            std::string Color, Alternate, Prefix, Text;
            bool Valid = false;
        } TextColorOp, FillColorOp;
        // The texts of recent coordinates.
        dw::NumberTextCache Numbers;
    } text_;

    // One open table: its corner, the column edges (ColumnCount + 1) and the row edges made so far
    // (RowCount + 1), all in user units, and the last cell asked for.
    struct TableState {
        float X = 0, Y = 0;
        std::int32_t ColumnCount = 0, RowCount = 0;
        float RowHeight = 0;
        std::vector<float> ColumnX, RowY;
        std::int32_t CellRow = 0, CellColumn = 0, CellRowSpan = 0, CellColumnSpan = 0;
    };

    // The open tables: element d is the table open at depth d (1..TableDepth).
    struct TableStack {
        std::vector<TableState> Tables;
        std::int32_t TableDepth = 0;
    } tables_;

    // A text style of rich text: a tag of the tag table, or one level of the style stack (which
    // also knows the font selected for it).
    struct TextTag {
        std::string Name;
        std::string FontFamily;
        std::int32_t FontStyle = 0;
        std::int32_t FontIndex = 0;
        float FontSize = 0;
        std::int32_t Encoding = 0;
        std::string FontColor, BackColor;
    };

    // The tags of rich text, entries 1..TextTagCount; kept for the object's life.
    struct TagTable {
        std::vector<TextTag> TextTags;
        std::int32_t TextTagCount = 0;
    } tags_;

    // One run of rich text: a word or part of one in one style, its trailing blank included.
    struct RichChunk {
        std::string Text;
        float Width = 0;          // user units
        std::int32_t Style = 0;   // index into RichStyles
        float SpaceWidth = 0;     // the trailing blank's width, 0 without one
        bool SpaceFromTag = false;  // the blank stood right after a closing tag
    };

    // One laid-out line of rich text, user units.
    struct RichLine {
        float Width = 0;
        std::int32_t Gaps = 0;  // runs ending with a blank
        float Ascent = 0, Descent = 0;
        std::vector<RichChunk> Chunks;
        bool HardBreak = false;  // ends a paragraph
        bool Indented = false;   // opens a paragraph
    };

    // The layout of the last rich text and the styles its runs use.
    struct RichTextState {
        std::vector<RichLine> RichLines;
        std::vector<TextTag> RichStyles;
    } rich_;

    // The style of text boxes: indentation and paddings in points, the frame's sides and its
    // corner radius in user units.
    struct BoxStyleState {
        float Indentation = 0;
        float PaddingLeft = 0, PaddingTop = 0, PaddingRight = 0, PaddingBottom = 0;
        std::int32_t BoxBorder = 15;
        float BoxRay = 0;
    } box_;

    // A bounding box in page points, y upwards from the bottom edge, margins not applied.
    struct Box {
        float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    };

    // One saved drawing state of the state stack.
    struct GraphicState {
        float ScaleFactor = 1, CurrentX = 0, CurrentY = 0;
        std::string FillColor, FillColorAlt, LineColor, LineColorAlt, TextColor, TextColorAlt;
        bool NoFill = false, NoStroke = false, NoTextColor = false;
        std::string FontFamily;
        std::int32_t FontStyle = 0;
        float FontSize = 0;
        std::int32_t FontEncoding = 0;
        float LineWidth = 0;
    };

    // Colours (internal colour specifications), line width in points, the state stack
    // (entries 1..StateDepth) and the box of the element drawn last.
    struct DrawingState {
        std::string FillColor = "#1 1 1", FillColorAlt;
        std::string LineColor = "#0 0 0", LineColorAlt;
        std::string TextColor = "#0 0 0", TextColorAlt;
        bool NoFill = false, NoStroke = false, NoTextColor = false;
        float LineWidth = 0;
        std::vector<GraphicState> StateStack;
        std::int32_t StateDepth = 0;
        Box LastBox;
        // Work space of the shape drawers.
        dw::PathLines Path;
    } gfx_;

    // Number formatting.
    std::int32_t Precision = 3;

    // Resource naming.
    std::string ResourcePrefix;
    platform::Random random_;

    // Error properties.
    struct ErrorState {
        std::int32_t LastErrNumber = 0;
        std::string LastErrSource, LastErrDescription;
    } err_;

    // Stream filters and compression levels, per stream kind.
    struct CompressionState {
        std::int32_t TextFilters = 0, ImageFilters = 0, FileFilters = 0;
        std::uint8_t TextLevel = 0, ImageLevel = 0, FileLevel = 0;
        dw::DeflateEncoder DeflateWork;
    } comp_;

    // Standard security handler. Keys and entries are bytes, one char each.
    struct SecurityState {
        bool EncryptionOn = false;
        std::string Rc4LastKey;
        dw::Rc4Cipher Rc4State;  // key schedule of Rc4LastKey, keystream not yet begun
        std::string FileKey;
        std::string OwnerEntry, UserEntry;
        std::int16_t Permissions = 0;
        std::uint8_t ObjectKeyLength = 0;  // 10 (40-bit) or 16 (128-bit)

        // Overwrites the keys and entries with zeros, then empties them.
        void WipeKeys() noexcept;
        SecurityState() = default;
        SecurityState(const SecurityState&) = delete;
        SecurityState& operator=(const SecurityState&) = delete;
        ~SecurityState() { WipeKeys(); }
    } sec_;

    // Cache of source PDF files read by GetInfo; entry i is Sources[i - 1].
    struct ReaderState {
        std::vector<std::unique_ptr<dw::SourceDocument>> Sources;
        std::int16_t SourceCount = 0;
        std::int16_t SourceFileNumber = 0;  // 1 while a source file is open, else 0
        std::int32_t SourceIndex = 0;       // current entry; 0 = none
        // Sources that could not be read, by upper-case name, with the failure: a template
        // that failed is read and reported once per document, not once per page.
        std::map<std::string, platform::RunError> FailedSources;
    } reader_;

    // The current source document, or null.
    dw::SourceDocument* CurrentSource() {
        return reader_.SourceIndex >= 1 && reader_.SourceIndex <= reader_.SourceCount
                   ? reader_.Sources[reader_.SourceIndex - 1].get()
                   : nullptr;
    }

private:
    void ResetContentState();
    // Appends the lines of gfx_.Path after one CR, separated by CRs (endEachLine: each followed
    // by a CR), coordinates in user units.
    void WritePath(bool endEachLine);
    // DrawRect's operators: one "re", or the outline and the chosen sides.
    void DrawRectPath(float x, float y, float xDim, float yDim, std::int32_t options,
                      std::int32_t border, float ray, bool allSides);
    // The text of a coordinate in user units, appended to out (FormatCoord).
    void AppendCoord(std::string& out, float value);
    // A coordinate or length in user units in points (dw::ToPoints: RunError 6 on overflow).
    float ToPoints(float value) const { return dw::ToPoints(value, geo_.ScaleFactor); }
    // A box in page points whose corners are all within the float range (else RunError 6): made
    // before a call writes anything, kept as the last box once it has.
    static Box FiniteBox(float x1, float y1, float x2, float y2) {
        // v - v is 0 for a finite v and NaN for any other: one test for the four corners.
        if (!((x1 - x1) + (y1 - y1) + (x2 - x2) + (y2 - y2) == 0)) [[unlikely]]
            dw::ThrowOverflow();
        return Box{x1, y1, x2, y2};
    }
    // A placed width and height in user units where a side of 0 is derived: both 0 give the
    // natural size (in points) in user units, one 0 follows the other in the natural proportions.
    // A division by 0 is RunError 11, a size beyond the float range RunError 6.
    static void DeriveSize(float& width, float& height, float naturalWidth, float naturalHeight,
                           float scale) {
        if (width == 0 && height == 0) {
            width = dw::Quotient(naturalWidth, scale);
            height = dw::Quotient(naturalHeight, scale);
        } else if (width == 0) {
            width = dw::Quotient(dw::Finite(height * naturalWidth), naturalHeight);
        } else if (height == 0) {
            height = dw::Quotient(dw::Finite(width * naturalHeight), naturalWidth);
        }
    }
    // Runs draw, which appends to the active content; when it throws, what it appended is taken
    // back with the current point and the last box it moved, so a failed call leaves no part of
    // an operator behind and nothing where the next call would find it.
    template <class Draw>
    void WholeOrNothing(Draw&& draw) {
        dw::TextBuffer* const target = content_.Target();
        const std::size_t mark = target ? target->Text.size() : 0;
        const float x = geo_.CurrentX, y = geo_.CurrentY;
        const Box box = gfx_.LastBox;
        try {
            draw();
        } catch (...) {
            if (target) target->Text.resize(mark);
            geo_.CurrentX = x;
            geo_.CurrentY = y;
            gfx_.LastBox = box;
            throw;
        }
    }
    // One graphics-state object per kind and value, written at its first use, then the operator.
    // written says whether the object of that name was written in this document.
    void UseExtGState(bool& written, const std::string& name, const std::string& dictionary);
    // Appends an empty image entry and returns its index (the new ImageCount).
    std::int32_t AppendImageEntry();
    // Runs one reader on the newest image entry: the bytes (from FilePath when it is not empty),
    // the decoder, admit's answer, the image object and the entry's fields; failures recorded
    // under "DrawImage".
    void ReadImage(const std::string& FilePath, const std::vector<std::uint8_t>& ImgSample,
                   std::int16_t frame,
                   const std::function<dw::RasterImage(std::string_view bytes)>& decode,
                   const ImageAdmission& admit);
    // Reads a drawing file, appends what convert makes of it and records its failure under
    // "DrawImage".
    void DrawVector(const std::string& Filename, float DestX, float DestY, float ImgWidth,
                    float ImgHeight,
                    dw::DrawingResult (*convert)(std::string_view, const dw::DrawingPlace&));
    // Fonts entries in use, never beyond the table.
    std::int32_t RegisteredFontCount() const;
    // Appends an empty entry to the font tables and returns its index (the new FontCount).
    std::int32_t AppendFontEntry();
    // name, or name with "-" and the charset (and a counter) when an earlier entry holds it.
    std::string UniqueFontResourceName(const std::string& name, std::int32_t charset) const;
    // Whether a registered font entry has this key.
    bool FontKeyTaken(const std::string& key) const;
    bool HasCurrentFont() const;
    // DrawTextBox up to what did not fit, which it says where to find in text.
    dw::BoxRest DrawTextBoxLines(float x, float y, float width, float height,
                                 std::string_view text, std::int32_t align, std::int32_t options);
    // The measure of runs in font fontIndex (which must exist) at size points.
    dw::TextMeasure MeasureFor(std::int32_t fontIndex, float size) const;
    // The fill (stroke false) or stroke colour operator, and the setter behind both.
    void WriteColorOperator(const std::string& color, const std::string& alternate, bool stroke);
    // The resource name (without "/") of recording number `generation` of an alias, escaped:
    // the first takes the prefix and the alias, a later one a prefix of its own, so that pages
    // drawn before it keep the older recording.
    std::string AliasResourceName(const std::string& escapedAlias, std::int32_t generation) const;
    // The resource name (without "/") of a new recording of the pattern with this key; colours
    // naming the key name it from now on.
    std::string NewPatternRecording(const std::string& key);
    // A form object or pattern whose recording has ended: written at once when content named it
    // before, else kept pending; an older pending recording of its alias is dropped.
    void RecordResource(PendingResource resource);
    // Content being made names a form object or pattern: a pending one is written now.
    void NameResource(const std::string& name);
    // Writes the recordings still pending (EndDoc).
    void WritePendingResources();
    // The operator text of a non-empty colour specification; a pattern it names counts as named
    // by the content being made.
    std::string ColorOperatorText(const std::string& color, const std::string& alternate,
                                  bool stroke);
    void SetPaintColor(const std::string& color, bool stroke);
    void DrawTextRun(float x, float y, float width, std::string_view text, float indent,
                     std::int32_t flags, bool newLine);
    // The page object number at a page position, 0 when no page is there.
    std::int32_t PageObjectAt(std::int32_t position) const;
    // The view part of a destination array for a view code, from page points; empty for an
    // unknown code.
    std::string ViewText(std::int32_t code, float x, float y, float w, float h, float zoom) const;
    // Appends a named destination and returns its number; an empty name makes the link name.
    std::int32_t AddDestination(std::string name, std::int32_t pageNumber, std::string view,
                                std::string target);
    std::string RandomHex6();
    // EAN-13 (six digits a half) and EAN-8 (four) share their drawing.
    float DrawEan(const dw::BarcodeSymbol& symbol, int digitsPerHalf, double nominalHeight, float X,
                  float Y, bool ShowCode, float& ZoomFactor, float Height);
    void SetBarcodeFont(float zoom);
    // The text under a linear symbol, centred on x at baseline y, in the font of that zoom.
    void DrawBarcodeText(float x, float y, const std::string& text, float zoom);
};
