// Annotations: the writer every annotation goes through, free-text notes, stamps, text notes and
// file-attachment pins.
#include "pdf/core/docwright.h"
#include "pdf/interactive/attached_file.h"

void Docwright::WriteAnnotation(const std::string& text, const std::string& contents,
                                const std::string& title, const std::string& appearance,
                                const std::string& target, std::string* attachedFile) {
    const std::int32_t n = NewObj();
    std::string dict = text;
    if (!title.empty()) dict += " /T " + TextString(title);
    if (!contents.empty()) dict += " /Contents " + TextString(contents);
    if (!appearance.empty()) dict += " /DA " + TextString(appearance);
    if (attachedFile) {
        dict += " /FS << /Type /Filespec /F " + TextString(dw::AttachmentName(target)) +
                " /EF << /F " + std::to_string(n + 1) + " 0 R >> >>";
    } else if (target.compare(0, 5, "file:") == 0) {
        // Page 0 is the other file's first page.
        dict += " /A << /Type /Action /S /GoToR /F " + TextString(target.substr(5)) +
                " /D [0 /XYZ 0 0 0] >> ";
    } else if (!target.empty()) {
        dict += " /A << /S /URI /URI " + TextString(target) + " >> ";
    }
    WriteLine(dict + " >>");
    CloseObj();
    if (attachedFile) {
        NewObj();
        WriteLine("<< /Type /EmbeddedFile ");
        WriteStream(*attachedFile, 0, {}, 0, 2);
        CloseObj();
    }
    const std::string ref = std::to_string(n) + " 0 R ";
    if (content_.InObject && res_.FormObjectCount >= 1 &&
        static_cast<std::size_t>(res_.FormObjectCount) < res_.FormObjects.size())
        res_.FormObjects[static_cast<std::size_t>(res_.FormObjectCount)].AnnotRefs += ref;
    else
        pages_.PageAnnots += ref;
}
