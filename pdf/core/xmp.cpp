/*
 * Builds the XMP metadata packet from XmpValues. Each text value passes through XmlText, which
 * escapes markup characters, blanks the control codes XML forbids and converts the result to
 * UTF-8. XmpDate rewrites the PDF creation date into XMP form, and the same date fills both date
 * entries. Lines are joined by CR, and under PdfA the RDF is wrapped in x:xmpmeta and a pdfaid
 * description is added.
 */
#include "pdf/core/xmp.h"

#include "platform/text.h"

namespace dw {

namespace {

bool XmlControl(char c) {
    // The unsigned cast keeps bytes from 0x80 up, which are negative as a signed char, from
    // counting as controls.
    return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

}  // namespace

std::string WithoutXmlControls(std::string_view ansi) {
    std::string text(ansi);
    for (char& c : text)
        if (XmlControl(c)) c = ' ';
    return text;
}

std::string XmlText(std::string_view ansi) {
    std::string escaped;
    escaped.reserve(ansi.size());
    for (char c : ansi) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            // CR is written as a reference; without it, a raw CR would read back as LF.
            case '\r':
                escaped += "&#13;";
                break;
            default:
                // Bytes from 0x80 up pass through unchanged here and become UTF-8 only in the
                // final conversion. The escapes added before that are plain ASCII, so the
                // conversion leaves them as they are.
                escaped += XmlControl(c) ? ' ' : c;
        }
    }
    return platform::AnsiToUtf8(escaped);
}

namespace {

// "D:yyyymmddhhmmss..." as "yyyy-mm-ddThh:mm:ss+01:00".
std::string XmpDate(const std::string& d) {
    // A position past the end gives an empty field, and substr shortens a field when fewer than n
    // characters remain. The input's own offset is not read: every date gets +01:00.
    auto at = [&](std::size_t pos, std::size_t n) {
        return pos < d.size() ? d.substr(pos, n) : std::string();
    };
    return at(2, 4) + "-" + at(6, 2) + "-" + at(8, 2) + "T" + at(10, 2) + ":" + at(12, 2) + ":" +
           at(14, 2) + "+01:00";
}

}  // namespace

std::string BuildXmpPacket(const XmpValues& v) {
    const std::string date = XmpDate(v.CreationDate);
    std::string p;
    auto line = [&](const std::string& text) {
        // The separator goes before every line except the first, so the packet does not end with a
        // CR.
        if (!p.empty()) p += '\r';
        p += text;
    };
    line("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>");
    // PDF/A readers want the RDF inside the x:xmpmeta element; other documents keep the bare RDF.
    if (v.PdfA) line("<x:xmpmeta xmlns:x='adobe:ns:meta/'>");
    line(
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
        "xmlns:iX='http://ns.adobe.com/iX/1.0/'>");
    line(
        "  <rdf:Description about='' xmlns='http://purl.org/dc/elements/1.1/' "
        "xmlns:dc='http://purl.org/dc/elements/1.1/'>");
    line("     <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + XmlText(v.Title) +
         "</rdf:li></rdf:Alt></dc:title>");
    line("     <dc:description><rdf:Alt><rdf:li xml:lang='x-default'>" + XmlText(v.Subject) +
         "</rdf:li></rdf:Alt></dc:description>");
    line("     <dc:creator><rdf:Seq><rdf:li>" + XmlText(v.Author) +
         "</rdf:li></rdf:Seq></dc:creator>");
    line("  </rdf:Description>");
    line(
        "  <rdf:Description about='' xmlns='http://ns.adobe.com/pdf/1.3/' "
        "xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>");
    line("     <pdf:Producer>" + XmlText(v.Producer) + "</pdf:Producer>");
    line("     <pdf:Keywords>" + XmlText(v.Keywords) + "</pdf:Keywords>");
    line("  </rdf:Description>");
    line(
        "  <rdf:Description about='' xmlns='http://ns.adobe.com/xap/1.0/' "
        "xmlns:xap='http://ns.adobe.com/xap/1.0/'>");
    // MetadataDate and CreateDate both carry the creation date.
    line("    <xap:MetadataDate>" + date + "</xap:MetadataDate>");
    line("    <xap:CreateDate>" + date + "</xap:CreateDate>");
    line("    <xap:CreatorTool>" + XmlText(v.Creator) + "</xap:CreatorTool>");
    line("  </rdf:Description>");
    if (v.PdfA) {
        line("  <rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'>");
        // This declares PDF/A part 1, conformance level B.
        line("    <pdfaid:part>1</pdfaid:part>");
        line("    <pdfaid:conformance>B</pdfaid:conformance>");
        line("  </rdf:Description>");
    }
    line("</rdf:RDF>");
    // The wrapper closes after the RDF, mirroring the order in which it was opened.
    if (v.PdfA) line("</x:xmpmeta>");
    line("<?xpacket end='r'?>");
    return p;
}

}  // namespace dw
