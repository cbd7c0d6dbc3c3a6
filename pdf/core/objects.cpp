// The line writer, object numbering, cross-reference entries, the version step and literal
// strings.
#include "pdf/core/docwright.h"
#include "pdf/core/text_utils.h"

void Docwright::WriteLine(std::string_view text) {
    out_.File.Write(text);
    out_.File.Write("\n");
}

// A zero n gets the next free number, written back through the reference, and a given n above
// MaxObject raises it. New cross-reference slots start at -1, and reserve adds slack that grows
// with MemoryUsage.
std::int32_t Docwright::NewObj(std::int32_t& n) {
    if (n == 0) n = out_.MaxObject + 1;
    if (n > out_.MaxObject) out_.MaxObject = n;
    if (out_.XrefOffsets.size() <= static_cast<std::size_t>(out_.MaxObject)) {
        std::size_t want = static_cast<std::size_t>(out_.MaxObject) + 1;
        if (out_.XrefOffsets.capacity() < want)
            out_.XrefOffsets.reserve(want + 10 + want * out_.MemoryUsage / 5);
        out_.XrefOffsets.resize(want, -1);
    }
    // The check comes after the table grows but before any write, so a closed file throws with
    // nothing written.
    if (!out_.File.IsOpen())
        throw platform::RunError(platform::kErrBadFileNumber,
                                 platform::ErrorDescription(platform::kErrBadFileNumber));
    // The offset is taken before the header line is written, so it points at "n 0 obj".
    out_.XrefOffsets[static_cast<std::size_t>(n)] = out_.File.Position();
    WriteLine(std::to_string(n) + " 0 obj");
    out_.CurrentObject = n;
    return n;
}

void Docwright::CloseObj() { WriteLine("endobj"); }

void Docwright::RequireVersion(std::int32_t step) {
    if (step > out_.VersionStep) out_.VersionStep = step;
}

std::string Docwright::ByteString(std::string_view bytes) {
    std::string out = "(";
    // The key is that of CurrentObject, so the string must be built after NewObj of the object it
    // belongs to. An empty string is written unencrypted.
    if (!bytes.empty() && sec_.EncryptionOn)
        out += dw::EscapeLiteral(Rc4(ObjectKey(out_.CurrentObject), bytes));
    else
        out += dw::EscapeLiteral(bytes);
    out += ')';
    return out;
}

std::string Docwright::TextString(std::string_view text) {
    return ByteString(dw::PdfTextBytes(text));
}
