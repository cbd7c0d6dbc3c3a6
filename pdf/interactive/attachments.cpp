// Files attached to the document.
#include "pdf/core/docwright.h"
#include "pdf/interactive/attached_file.h"
#include "platform/paths.h"

// Returns false, leaving the document unchanged, under PDF/A or when the file cannot be read; an
// error while writing is also recorded and returns false. An empty `Filename` is filled with the
// path's last part, and the caller sees that name.
bool Docwright::AddAttach(const std::string& FilePath, std::string& Filename,
                          const std::string& Description) {
    if (info_.PdfA) return false;
    // The file is read first: a file that cannot be read leaves the document as it was.
    std::string bytes;
    try {
        bytes = dw::ReadAttachedFile(FilePath);
    } catch (const platform::RunError& e) {
        RecordError("AddAttach", FilePath, e);
        return false;
    }
    if (Filename.empty()) Filename = dw::AttachmentName(FilePath);
    try {
        const std::int32_t n = NewObj();
        // The file specification refers to `n + 1`, the embedded-file object opened right after
        // this one closes.
        WriteLine("<< /Type /Filespec /F " + TextString(Filename) + " /EF <</F " +
                  std::to_string(n + 1) + " 0 R>>");
        if (!Description.empty()) WriteLine("/Desc " + TextString(Description));
        WriteLine(">>");
        CloseObj();
        NewObj();
        WriteLine("<< /Type /EmbeddedFile");
        WriteStream(bytes, 0, {}, 0, 2);
        CloseObj();
        // The name is listed only after both objects are written, so a failed write never lists
        // it.
        inter_.EmbeddedFileNames.push_back({Filename, n});
    } catch (const platform::RunError& e) {
        RecordError("AddAttach", FilePath, e);
        return false;
    }
    RequireVersion(1);
    return true;
}
