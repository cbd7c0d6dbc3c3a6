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

// The control codes that XML cannot hold (all below 32 but tab, LF and CR) as blanks. Under
// PDF/A the information dictionary takes its values through this as well, so that it holds the
// same text as the packet.
std::string WithoutXmlControls(std::string_view ansi);

// An ANSI text as XML character data in UTF-8: & < > ' " escaped, CR as a character reference
// (a raw one reads back as LF), the control codes XML forbids as blanks. Plain ASCII text stays
// as it is.
std::string XmlText(std::string_view ansi);

// The packet's lines joined by CR, values escaped and in UTF-8; under PDF/A the RDF sits inside
// x:xmpmeta and a description identifies PDF/A-1b.
std::string BuildXmpPacket(const XmpValues& v);

}  // namespace dw
