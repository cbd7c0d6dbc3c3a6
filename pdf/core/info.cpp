// Document information, the XMP packet, PDF/A and the viewer preferences.
#include "pdf/core/docwright.h"
#include "pdf/core/xmp.h"
#include "platform/error.h"

void Docwright::SetDocProperty(const std::string& docTitle, const std::string& docSubject,
                               const std::string& docAuthor, const std::string& docCreator,
                               const std::string& docProducer, const std::string& docKeywords) {
    info_.Title = docTitle;
    if (outline_.OutlineCount >= 1 && outline_.Outlines.size() > 1)
        outline_.Outlines[1].Caption = docTitle;
    info_.Subject = docSubject;
    info_.Keywords = docKeywords;
    if (!docAuthor.empty()) info_.Author = docAuthor;
    if (!docCreator.empty()) info_.Creator = docCreator;
    if (!docProducer.empty()) info_.Producer = docProducer;
}

void Docwright::SetPDFa(bool value) {
    // An encrypted document cannot conform: it stays what it is, and the caller is told.
    if (value && sec_.EncryptionOn) {
        RecordError("SetPDFa", "encrypted document",
                    platform::RunError(platform::kErrInvalidCall,
                                       platform::ErrorDescription(platform::kErrInvalidCall)));
        return;
    }
    info_.PdfA = value;
    if (value) RequireVersion(1);
}

void Docwright::SetViewerPreferences(std::int32_t mode) {
    // Under PDF/A only CenterWindow is the caller's; the rest is fixed so that no page layout,
    // no page mode and no preference needing a version above 1.4 is written.
    info_.ViewerPreferences = info_.PdfA ? ((mode & 512) | -3609) : mode;
}

std::string Docwright::BuildXmpMetadata() const {
    dw::XmpValues v;
    v.Title = info_.Title;
    v.Subject = info_.Subject;
    v.Author = info_.Author;
    v.Producer = info_.Producer;
    v.Keywords = info_.Keywords;
    v.Creator = info_.Creator;
    v.CreationDate = info_.CreationDate;
    v.PdfA = info_.PdfA;
    return dw::BuildXmpPacket(v);
}
