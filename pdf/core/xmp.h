// The XMP metadata packet that repeats the document information.
#pragma once

#include <string>
#include <string_view>

namespace dw {

struct XmpValues {
    std::string Title, Subject, Author, Producer, Keywords, Creator;
    std::string CreationDate;  // "D:yyyymmddhhmmss+01'00'"
    bool PdfA = false;
};

// An ANSI text as XML character data in UTF-8: & < > ' " escaped, control characters other than
// tab, LF and CR (which XML forbids) written as blanks. Plain ASCII text stays as it is.
std::string XmlText(std::string_view ansi);

// The packet's lines joined by CR, values escaped and in UTF-8; under PDF/A the RDF sits inside
// x:xmpmeta and a description identifies PDF/A-1b.
std::string BuildXmpPacket(const XmpValues& v);

}  // namespace dw
