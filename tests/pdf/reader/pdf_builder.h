// Builds small PDF files byte by byte for reader tests: objects at known offsets, classic
// cross-reference tables and cross-reference streams.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace readertest {

inline std::string Zlib(const std::string& data, int level = 6) {
    std::string out(compressBound(data.size()), '\0');
    uLongf len = out.size();
    compress2(reinterpret_cast<Bytef*>(out.data()), &len,
              reinterpret_cast<const Bytef*>(data.data()), data.size(), level);
    out.resize(len);
    return out;
}

// zlib data of n spaces (n > 0), written directly as one block of fixed codes: a literal, then
// copies of 258 bytes at distance 1. Compressing tens of megabytes would take seconds.
inline std::string ZlibSpaces(std::size_t n) {
    std::string out = "\x78\x01";
    std::uint32_t acc = 0;
    int count = 0;
    const auto put = [&](std::uint32_t v, int bits) {
        acc |= v << count;
        for (count += bits; count >= 8; count -= 8, acc >>= 8) out += static_cast<char>(acc);
    };
    const auto code = [&](std::uint32_t c, int bits) {  // Huffman codes go first bit first
        for (int i = bits - 1; i >= 0; --i) put(c >> i & 1, 1);
    };
    put(1, 1);                        // the final block
    put(1, 2);                        // of fixed codes
    const std::uint32_t space = 0x30 + ' ';
    code(space, 8);
    std::size_t left = n - 1;
    for (; left >= 258; left -= 258) {
        code(0xC5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    for (; left > 0; --left) code(space, 8);
    code(0, 7);  // end of block
    if (count > 0) put(0, 8 - count);
    return out;
}

struct XrefRow {
    int number;
    int type;         // 0 free, 1 in file, 2 in object stream
    std::int64_t f2;  // offset or container (-1 with type 1: the offset of that object)
    std::int64_t f3;  // index in container
};

struct PdfBuilder {
    std::string bytes = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, std::int64_t> at;  // latest offset of each object

    // `header`, where given, is written instead of "n 0 obj" and its line end.
    std::int64_t Obj(int n, const std::string& body, const std::string& header = "") {
        const auto off = static_cast<std::int64_t>(bytes.size());
        at[n] = off;
        bytes += (header.empty() ? std::to_string(n) + " 0 obj\n" : header) + body + "\nendobj\n";
        return off;
    }
    std::int64_t Stream(int n, const std::string& dict, const std::string& data,
                        const std::string& header = "") {
        return Obj(n,
                   "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                       data + "\nendstream",
                   header);
    }
    // An object stream n holding `objects` (number, text), compressed at `level`; `cut` keeps
    // only that many bytes of its compressed data (all when negative).
    std::int64_t ObjStm(int n, const std::vector<std::pair<int, std::string>>& objects,
                        int level = 6, std::int64_t cut = -1) {
        std::string header, body;
        for (const auto& [number, text] : objects) {
            header += std::to_string(number) + " " + std::to_string(body.size()) + " ";
            body += text + "\n";
        }
        std::string data = Zlib(header + body, level);
        if (cut >= 0) data.resize(static_cast<std::size_t>(cut));
        return Stream(n,
                      "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
                          std::to_string(header.size()) + " /Filter /FlateDecode",
                      data);
    }
    // A classic section: (number, offset) pairs, offset -1 for a free entry.
    std::int64_t Classic(std::vector<std::pair<int, std::int64_t>> entries,
                         const std::string& trailer) {
        std::sort(entries.begin(), entries.end());
        const auto off = static_cast<std::int64_t>(bytes.size());
        bytes += "xref\n";
        for (std::size_t i = 0; i < entries.size();) {
            std::size_t j = i + 1;
            while (j < entries.size() && entries[j].first == entries[j - 1].first + 1) ++j;
            bytes += std::to_string(entries[i].first) + " " + std::to_string(j - i) + "\n";
            for (std::size_t k = i; k < j; ++k) {
                char line[32];
                if (entries[k].second < 0) {
                    std::snprintf(line, sizeof line, "%010d %05d f\r\n", 0, 65535);
                } else {
                    std::snprintf(line, sizeof line, "%010lld %05d n\r\n",
                                  static_cast<long long>(entries[k].second), 0);
                }
                bytes += line;
            }
            i = j;
        }
        bytes += "trailer\n" + trailer + "\n";
        return off;
    }
    // Classic section listing every object written so far (and a free object 0).
    std::int64_t ClassicAll(const std::string& trailer) {
        std::vector<std::pair<int, std::int64_t>> e{{0, -1}};
        for (auto [n, off] : at) e.emplace_back(n, off);
        return Classic(e, trailer);
    }
    // A cross-reference stream object n with /W [1 4 2]; `dictExtra` adds keys (/Root, /Prev);
    // `filter` is written as given (empty: data stored as they are).
    std::int64_t XrefStream(int n, std::vector<XrefRow> rows, const std::string& dictExtra,
                            const std::string& filter = "/FlateDecode", bool pngUp = false,
                            const std::string& header = "") {
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.number < b.number; });
        std::string data, index;
        std::string prevRow(7, '\0');
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t j = i + 1;
            while (j < rows.size() && rows[j].number == rows[j - 1].number + 1) ++j;
            index += std::to_string(rows[i].number) + " " + std::to_string(j - i) + " ";
            i = j;
        }
        for (const auto& r : rows) {
            std::string row(7, '\0');
            row[0] = static_cast<char>(r.type);
            for (int b = 0; b < 4; ++b) row[1 + b] = static_cast<char>(r.f2 >> (8 * (3 - b)));
            row[5] = static_cast<char>(r.f3 >> 8);
            row[6] = static_cast<char>(r.f3);
            if (pngUp) {
                std::string up(1, '\x02');
                for (int b = 0; b < 7; ++b) up += static_cast<char>(row[b] - prevRow[b]);
                data += up;
            } else {
                data += row;
            }
            prevRow = row;
        }
        std::string dict = "/Type /XRef /W [1 4 2] /Index [" + index + "] " + dictExtra;
        if (pngUp) dict += " /DecodeParms << /Columns 7 /Predictor 12 >>";
        if (!filter.empty()) {
            dict += " /Filter " + filter;
            data = Zlib(data);
        }
        return Stream(n, dict, data, header);
    }
    void StartXref(std::int64_t off) { bytes += "startxref\n" + std::to_string(off) + "\n%%EOF\n"; }
};

// Catalogue 1, page tree 2 with `pages` pages (objects 3, 4, ...), each A4.
inline void AddSimpleDocument(PdfBuilder& b, int pages) {
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i)
        b.Obj(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
}

// A source of `pages` pages, each with a content stream of its own and a shared font, about
// 700 bytes a page; `mark` goes into every page's content.
inline std::string ManyPages(int pages, const std::string& mark = "Pagina") {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                 " /MediaBox [0 0 595 842] >>");
    b.Obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        b.Obj(4 + 2 * i, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + 2 * i) +
                             " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        std::string content;
        for (int line = 0; line < 12; ++line)
            content += "BT /F1 9 Tf 40 " + std::to_string(700 - 20 * line) + " Td (" + mark + " " +
                       std::to_string(i + 1) + ") Tj ET\n";
        b.Stream(5 + 2 * i, "", content);
    }
    b.StartXref(b.ClassicAll("<< /Size " + std::to_string(4 + 2 * pages) + " /Root 1 0 R >>"));
    return b.bytes;
}

}  // namespace readertest
