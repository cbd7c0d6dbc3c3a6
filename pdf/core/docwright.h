// Docwright: writes one PDF document at a time. The public interface keeps its fixed member
// order; each subsystem adds its members in its own source files under pdf/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/core/deflate.h"
#include "pdf/core/output_file.h"
#include "pdf/core/text_buffer.h"
#include "pdf/reader/source_document.h"
#include "platform/clock.h"
#include "platform/error.h"

// The exception that carries a run-time error out of a method that does not trap its errors.
using DocwrightError = platform::RunError;

class Docwright {
public:
    // ---- Public interface, in its fixed order ----
    void Abort();
    std::string BeginDoc(const std::string& strFileName = {});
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
    void OpenDoc();
    void SetMemoryUsage(std::int16_t Value);
    void SetPrecision(std::int32_t w);
    std::string Version() const { return kVersion; }

    // ---- Construction and destruction ----
    Docwright();
    // Does not finish or close an open output file: an unfinished document stays unfinished.
    ~Docwright() = default;
    Docwright(const Docwright&) = delete;
    Docwright& operator=(const Docwright&) = delete;

    static constexpr const char* kLibraryName = "Docwright Library";
    static constexpr const char* kVersion = "2017.1a";

protected:
    // ---- Private procedures, in their fixed order (protected so tests can reach them) ----
    void AppendContent(std::string_view text);
    void RecordError(const std::string& methodName, const std::string& detail,
                     const platform::RunError& failure);
    std::string TextString(std::string_view text);
    std::string FormatCoord(float value) const;
    std::string FormatNumber(float value) const;
    void CloseObj();
    std::int32_t NewObj(std::int32_t& objectNumber);
    std::int32_t NewObj() {
        std::int32_t n = 0;
        return NewObj(n);
    }
    std::string ObjectKey(std::int32_t objectNumber);
    float RoundToPrecision(float value) const;
    void RequireVersion(std::int32_t step);
    std::string Rc4(const std::string& key, std::string_view data);
    void WriteLine(std::string_view text);

    // ---- State, grouped by owner ----

    // Output file, objects and cross-reference entries.
    struct OutputState {
        dw::OutputFile File;
        std::int16_t FileNumber = 0;  // 0 when no output file is open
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
    } content_;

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
        std::string FileKey;
        std::string OwnerEntry, UserEntry;
        std::int16_t Permissions = 0;
        std::uint8_t ObjectKeyLength = 0;  // 10 (40-bit) or 16 (128-bit)
    } sec_;

    // Cache of source PDF files read by GetInfo; entry i is Sources[i - 1].
    struct ReaderState {
        std::vector<std::unique_ptr<dw::SourceDocument>> Sources;
        std::int16_t SourceCount = 0;
        std::int16_t SourceFileNumber = 0;  // 1 while a source file is open, else 0
        std::int32_t SourceIndex = 0;       // current entry; 0 = none
    } reader_;

    // The current source document, or null.
    dw::SourceDocument* CurrentSource() {
        return reader_.SourceIndex >= 1 && reader_.SourceIndex <= reader_.SourceCount
                   ? reader_.Sources[reader_.SourceIndex - 1].get()
                   : nullptr;
    }

private:
    void ResetCoreState();
    std::string RandomHex6();
};
