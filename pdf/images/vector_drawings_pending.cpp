// EPS/AI and WMF drawings are not read yet: DrawImage records that it drew nothing.
#include "pdf/core/docwright.h"

namespace {

platform::RunError NotRead() {
    return platform::RunError(
        platform::kErrInvalidPicture,
        platform::ErrorDescription(platform::kErrInvalidPicture) + " (vector drawings not read)");
}

}  // namespace

void Docwright::DrawEps(const std::string& Filename, float, float, float, float) {
    RecordError("DrawImage", Filename, NotRead());
}

void Docwright::DrawWmf(const std::string& Filename, float, float, float, float) {
    RecordError("DrawImage", Filename, NotRead());
}
