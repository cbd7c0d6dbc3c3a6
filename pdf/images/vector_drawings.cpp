// Vector drawings placed by DrawImage: the file is read whole, converted by its converter, and
// the operators appended to the active content stream. Failures are recorded under "DrawImage".
#include <sys/stat.h>

#include <fstream>
#include <new>

#include "pdf/core/docwright.h"
#include "pdf/images/eps_drawing.h"
#include "pdf/images/image_file.h"
#include "pdf/images/wmf_drawing.h"

namespace {

std::string ReadDrawingFile(const std::string& name) {
    const std::string bytes = dw::ReadImageFile(name);
    // A file of one byte holds no drawing: treated as missing, like the image readers do.
    if (bytes.size() <= 1)
        throw platform::RunError(platform::kErrFileNotFound,
                                 platform::ErrorDescription(platform::kErrFileNotFound));
    return bytes;
}

}  // namespace

void Docwright::DrawVector(const std::string& Filename, float DestX, float DestY, float ImgWidth,
                           float ImgHeight,
                           dw::DrawingResult (*convert)(std::string_view, const dw::DrawingPlace&)) {
    try {
        const std::string bytes = ReadDrawingFile(Filename);
        // The caller's corner and sizes in points before the drawing is converted.
        for (const float v : {DestX, DestY, ImgWidth, ImgHeight}) ToPoints(v);
        const dw::DrawingPlace place{DestX, DestY, ImgWidth, ImgHeight, geo_.ScaleFactor,
                                     Precision, info_.PdfA};
        const dw::DrawingResult r = convert(bytes, place);
        // A size derived from the drawing that leaves the float range places nothing of it: what
        // was converted before it would stand in a frame never set up.
        if (r.Error && r.Error->number() == platform::kErrOverflow) throw *r.Error;
        if (!r.Content.empty()) AppendContent(r.Content);
        if (r.Error) RecordError("DrawImage", Filename, *r.Error);
    } catch (const platform::RunError& e) {
        RecordError("DrawImage", Filename, e);
    } catch (const std::bad_alloc&) {
        RecordError("DrawImage", Filename, platform::RunError(7, "Out of memory"));
    }
}

void Docwright::DrawEps(const std::string& Filename, float DestX, float DestY, float ImgWidth,
                        float ImgHeight) {
    DrawVector(Filename, DestX, DestY, ImgWidth, ImgHeight, &dw::ConvertEps);
}

void Docwright::DrawWmf(const std::string& Filename, float DestX, float DestY, float ImgWidth,
                        float ImgHeight) {
    DrawVector(Filename, DestX, DestY, ImgWidth, ImgHeight, &dw::ConvertWmf);
}
