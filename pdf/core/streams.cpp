// The stream writer: filter stages by stream kind, encryption, and the stream's entries and data.
#include "pdf/core/codecs.h"
#include "pdf/core/docwright.h"

// Each argument carries a filter mask in its low byte and a level from 0 to 15 in bits 8 to 11;
// 0x605, for instance, gives filters 5 and level 6. The deflate tables are prepared only when some
// kind asks for kFlate.
void Docwright::SetCompression(std::int32_t forText, std::int32_t forImage,
                               std::int32_t forEmbeddedFile) {
    comp_.TextFilters = forText & 255;
    comp_.TextLevel = static_cast<std::uint8_t>((forText >> 8) & 15);
    comp_.ImageFilters = forImage & 255;
    comp_.ImageLevel = static_cast<std::uint8_t>((forImage >> 8) & 15);
    comp_.FileFilters = forEmbeddedFile & 255;
    comp_.FileLevel = static_cast<std::uint8_t>((forEmbeddedFile >> 8) & 15);
    if ((comp_.TextFilters | comp_.ImageFilters | comp_.FileFilters) & dw::kFlate)
        comp_.DeflateWork.PrepareTables();
}

// Kind 1 takes the image settings, kind 2 the embedded-file settings, and any other kind the text
// settings. The caller has already opened the dictionary, and the /Length line closes it.
void Docwright::WriteStream(std::string& data, std::int32_t objectNumber,
                            const std::string& callerFilter, std::int32_t length1, int kind) {
    int filters = comp_.TextFilters, level = comp_.TextLevel;
    if (kind == 1) {
        filters = comp_.ImageFilters;
        level = comp_.ImageLevel;
    } else if (kind == 2) {
        filters = comp_.FileFilters;
        level = comp_.FileLevel;
    }
    if (!data.empty()) {
        std::string list = callerFilter;
        // "none" keeps the data exactly as given: no stage runs and no filter is named.
        if (callerFilter != "none")
            list =
                dw::EncodeStages(data, filters, level, callerFilter, info_.PdfA, comp_.DeflateWork);
        // Encryption runs after the filters, so the filters see plain data and /Length counts the
        // encrypted bytes. An objectNumber of 0 means the object now being written.
        if (sec_.EncryptionOn)
            data = Rc4(ObjectKey(objectNumber != 0 ? objectNumber : out_.CurrentObject), data);
        if (!list.empty() && list != "none") {
            // Several filter names separated by blanks become a PDF array.
            if (list.find(' ') != std::string::npos) list = "[" + list + "]";
            WriteLine("/Filter " + list);
        }
    }
    if (length1 > 0) WriteLine("/Length1 " + std::to_string(length1));
    // The length is taken after encoding and encryption, so it matches the bytes that follow
    // "stream".
    WriteLine("/Length " + std::to_string(data.size()) + " >>\rstream");
    if (!data.empty()) WriteLine(data);
    WriteLine("endstream");
}

std::int32_t Docwright::WriteStreamObject(std::string_view text) {
    const std::int32_t n = NewObj();
    WriteLine("<<");
    std::string data(text);
    // Object number 0 selects the current object's key, and kind 0 applies the text compression
    // settings.
    WriteStream(data, 0, {}, 0, 0);
    CloseObj();
    return n;
}
