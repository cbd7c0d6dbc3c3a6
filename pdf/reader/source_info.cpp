// GetInfo and GetInfoPage: the cache of source documents and the questions answered from it.
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "pdf/core/docwright.h"
#include "pdf/reader/object_rewrite.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr int kErrInvalidFileFormat = 321;

bool FileExists(const std::string& localPath, struct stat& st) {
    return ::stat(localPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::int32_t Docwright::GetInfo(const std::string& Filename) {
    std::string t, s, a;
    bool e = false, p = false;
    return GetInfo(Filename, t, s, a, e, p);
}
std::int32_t Docwright::GetInfo(const std::string& Filename, std::string& PDFTitle) {
    std::string s, a;
    bool e = false, p = false;
    return GetInfo(Filename, PDFTitle, s, a, e, p);
}
std::int32_t Docwright::GetInfo(const std::string& Filename, std::string& PDFTitle,
                                std::string& PDFSubject) {
    std::string a;
    bool e = false, p = false;
    return GetInfo(Filename, PDFTitle, PDFSubject, a, e, p);
}
std::int32_t Docwright::GetInfo(const std::string& Filename, std::string& PDFTitle,
                                std::string& PDFSubject, std::string& PDFAuthor) {
    bool e = false, p = false;
    return GetInfo(Filename, PDFTitle, PDFSubject, PDFAuthor, e, p);
}
std::int32_t Docwright::GetInfo(const std::string& Filename, std::string& PDFTitle,
                                std::string& PDFSubject, std::string& PDFAuthor,
                                bool& PDFEncrypted) {
    bool p = false;
    return GetInfo(Filename, PDFTitle, PDFSubject, PDFAuthor, PDFEncrypted, p);
}

std::int32_t Docwright::GetInfo(const std::string& Filename, std::string& PDFTitle,
                                std::string& PDFSubject, std::string& PDFAuthor, bool& PDFEncrypted,
                                bool& PDFa) {
    // The last failure recorded is what the error properties show; a source that failed is
    // remembered with it, so a later call records the same.
    std::optional<platform::RunError> failure;
    auto record = [&](const platform::RunError& e) {
        RecordError("GetInfo", Filename, e);
        failure = e;
    };
    std::string path;
    try {
        path = platform::ResolvePath(Filename);
    } catch (const platform::RunError& e) {
        record(e);
        reader_.SourceIndex = 0;
        return 0;
    }
    struct stat seen {};
    if (!FileExists(path, seen)) {
        record(platform::RunError(platform::kErrFileNotFound,
                                  platform::ErrorDescription(platform::kErrFileNotFound)));
        reader_.SourceIndex = 0;
        return 0;
    }
    // Keyed as the drive-path mapper matches names: letter case folded by the code page.
    const std::string upper = platform::UpperAnsi(Filename);
    if (const auto failed = reader_.FailedSources.find(upper);
        failed != reader_.FailedSources.end()) {
        RecordError("GetInfo", Filename, failed->second);
        reader_.SourceIndex = 0;
        return 0;
    }
    std::int32_t found = 0;
    for (std::int32_t i = 1; i <= reader_.SourceCount; ++i) {
        const std::string& name = reader_.Sources[i - 1]->UpperName;
        if (name.size() == upper.size() && name == upper) {
            found = i;
            break;
        }
    }
    const bool readNow = found == 0;
    if (found == 0) {
        if (reader_.SourceCount == INT16_MAX) {
            record(platform::RunError(platform::kErrOverflow,
                                      platform::ErrorDescription(platform::kErrOverflow)));
            reader_.SourceIndex = 0;
            return 0;
        }
        auto doc = std::make_unique<dw::SourceDocument>();
        doc->UpperName = upper;
        doc->FileName = path;
        doc->Confined = platform::IsWindowsPath(Filename);
        dw::SourceDocument& d = *doc;
        reader_.Sources.resize(reader_.SourceCount);
        reader_.Sources.push_back(std::move(doc));
        ++reader_.SourceCount;
        reader_.SourceIndex = reader_.SourceCount;
        // Each step is trapped on its own; a source that failed anywhere is not kept, and is not
        // read again before Abort.
        bool failed = false;
        auto step = [&](auto&& fn) {
            try {
                fn();
            } catch (const platform::RunError& e) {
                record(e);
                failed = true;
            } catch (const std::bad_alloc&) {
                record(platform::RunError(7, "Out of memory"));
                failed = true;
            }
        };
        std::int32_t root = 0, info = 0;
        std::int64_t start = -1;
        dw::SetAsideAllBut(reader_.Sources, &d);
        step([&] { d.Open(path); });
        reader_.SourceFileNumber = d.IsOpen() ? 1 : 0;
        if (d.IsOpen()) {
            step([&] { d.ReadHeader(); });
            step([&] { start = d.FindStartXref(); });
            if (start >= 0) step([&] { d.ReadXref(start, root, info); });
        }
        // What was read counts only where the file held throughout: else the change is
        // recorded last, and the source fails with it.
        bool held = true;
        auto checkFile = [&] {
            if (!d.IsOpen()) return;
            step([&] {
                try {
                    d.CheckUnchanged();
                } catch (const platform::RunError&) {
                    held = false;
                    throw;
                }
            });
        };
        if (d.IsEncrypted) checkFile();
        if (d.IsEncrypted && held) {
            d.Close();
            reader_.SourceFileNumber = 0;
            reader_.Sources.pop_back();
            --reader_.SourceCount;
            reader_.SourceIndex = 0;
            record(platform::RunError(kErrInvalidFileFormat, "Invalid file format"));
            reader_.FailedSources.emplace(upper, *failure);
            return 0;
        }
        if (d.IsOpen() && held) {
            // A value that cannot be read is recorded and left out; the source is kept.
            step([&] {
                for (const platform::RunError& e : d.ReadInfo(info)) record(e);
            });
            if (root != 0) {
                step([&] {
                    try {
                        d.ReadCatalogue(root);
                    } catch (const platform::RunError& e) {
                        // A page tree that fails part way keeps the pages found before the fault.
                        if (d.SourcePageCount() == 0) throw;
                        record(e);
                    }
                });
                step([&] { d.ReadPdfAMark(root); });
            }
            checkFile();
        }
        d.Close();
        reader_.SourceFileNumber = 0;
        // A source without a catalogue (its cross-reference data broken) has failed too, and
        // says so in the error properties besides the message box.
        if (!failed && root == 0)
            record(platform::RunError(
                platform::kErrInvalidData,
                platform::ErrorDescription(platform::kErrInvalidData) + ": no document catalogue"));
        if (failed || root == 0) {
            if (failure) reader_.FailedSources.emplace(upper, *failure);
            reader_.Sources.pop_back();
            --reader_.SourceCount;
            reader_.SourceIndex = 0;
            return 0;
        }
        found = reader_.SourceCount;
    }
    reader_.SourceIndex = found;
    dw::SourceDocument& d = *reader_.Sources[found - 1];
    // A source read just now is the file this call opened, whatever the name held when it was
    // looked at before: another file may have been renamed over it in between.
    if (readNow && d.FileIdentity()) seen = *d.FileIdentity();
    d.Seen(seen);
    PDFTitle = d.InfoTitle;
    PDFAuthor = d.InfoAuthor;
    PDFSubject = d.InfoSubject;
    PDFEncrypted = d.IsEncrypted;
    PDFa = d.IsPdfA;
    return d.SourcePageCount();
}

bool Docwright::GetInfoPage(const std::string& Filename, std::int32_t PageNumber) {
    float w = 0, h = 0;
    std::int16_t r = 0;
    return GetInfoPage(Filename, PageNumber, w, h, r);
}
bool Docwright::GetInfoPage(const std::string& Filename, std::int32_t PageNumber, float& Width) {
    float h = 0;
    std::int16_t r = 0;
    return GetInfoPage(Filename, PageNumber, Width, h, r);
}
bool Docwright::GetInfoPage(const std::string& Filename, std::int32_t PageNumber, float& Width,
                            float& Height) {
    std::int16_t r = 0;
    return GetInfoPage(Filename, PageNumber, Width, Height, r);
}

bool Docwright::GetInfoPage(const std::string& Filename, std::int32_t PageNumber, float& Width,
                            float& Height, std::int16_t& Rotate) {
    GetInfo(Filename);
    dw::SourceDocument* d = CurrentSource();
    // Page numbers below 1 name no page, nor do those beyond the count.
    if (!d || PageNumber < 1 || PageNumber > d->SourcePageCount()) return false;
    // A page not imported yet is read from the file, and found there first if need be.
    std::optional<dw::OpenSourceFile> open;
    if (d->PageNeedsFile(PageNumber)) {
        // One source at a time holds its bytes and decoded streams.
        dw::SetAsideAllBut(reader_.Sources, d);
        open.emplace(*d, reader_.SourceFileNumber);
    }
    const dw::SourcePage* found = nullptr;
    float w = 0, h = 0;
    std::int16_t rotate = 0;
    std::string fault;
    auto read = [&] {
        found = d->Page(PageNumber);
        if (!found) return;
        const dw::SourcePage& page = *found;
        if (page.PageObject > 0) {
            const std::string text = d->PageText(page);
            const dw::PageBoxSize box = d->PageMediaBox(page, text, fault);
            if (!fault.empty()) return;
            w = box.Width;
            h = box.Height;
            rotate = static_cast<std::int16_t>(
                dw::RoundToLong(dw::LeadingNumber(d->PageValue(page, text, "Rotate"))));
        } else {
            w = page.BoxWidth;
            h = page.BoxHeight;
            rotate = page.PageRotate;
        }
    };
    if (open)
        open->Checked(read);
    else
        read();
    if (!found) {
        RecordError("GetInfoPage", Filename, d->MissingPage(PageNumber));
        return false;
    }
    if (!fault.empty()) {
        RecordError("GetInfoPage", Filename,
                    platform::RunError(
                        platform::kErrInvalidData,
                        platform::ErrorDescription(platform::kErrInvalidData) + ": " + fault));
        return false;
    }
    Width = std::floor(w * 10 / geo_.ScaleFactor) / 10;
    Height = std::floor(h * 10 / geo_.ScaleFactor) / 10;
    Rotate = rotate;
    return true;
}
