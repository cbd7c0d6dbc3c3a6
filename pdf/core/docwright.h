// Docwright: writes one PDF document at a time. The public interface keeps its fixed member
// order; each subsystem adds its members in its own source files under pdf/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/core/deflate.h"
#include "pdf/core/output_file.h"
#include "pdf/core/rc4.h"
#include "pdf/core/text_buffer.h"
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
    void OpenDoc();
    void SetMemoryUsage(std::int16_t Value);
    void SetPrecision(std::int32_t w);
    void SetProtection(std::int32_t Mode, const std::string& OwnerPwd = {},
                       const std::string& UserPwd = {});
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
    // The RC4 key of one object: objectNumber 0 stands for CurrentObject.
    std::string ObjectKey(std::int32_t objectNumber);
    float RoundToPrecision(float value) const;
    void RequireVersion(std::int32_t step);
    // RC4 of data under key, always from the keystream's start; the last key schedule is kept.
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

private:
    void ResetCoreState();
    std::string RandomHex6();
};
