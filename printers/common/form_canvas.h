// The drawing calls a form printer makes on its document, as one small interface: the run draws
// through it, the document object stands behind it, and tests can put a recorder in its place to
// check every text and position without reading a PDF back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace printers {

class FormCanvas {
  public:
    virtual ~FormCanvas() = default;

    // Appends a page and makes it the open page.
    virtual void BeginPage() = 0;
    virtual void EndPage() = 0;
    // Places page PageNumber of a template file with its top-left corner at x, y (natural size).
    // False when nothing was placed (missing, unreadable or encrypted file, missing page).
    virtual bool ImportPage(const std::string& fileName, std::int32_t pageNumber, float x,
                            float y) = 0;
    virtual void SetColorText(const std::string& color) = 0;
    virtual void SetFont(const std::string& family, float size, std::int32_t style,
                         std::int32_t encoding) = 0;
    virtual void DrawText(float x, float y, const std::string& text, std::int32_t align) = 0;
    virtual void BeginSpace(float x, float y, float scaleX, float scaleY, float angle) = 0;
    virtual void EndSpace() = 0;

    // A statement of the printer's own failed (a text it could not make, such as a total that is
    // not finite): handled as a failing drawing call is, the statement skipped or the run stopped.
    virtual void Fail(const platform::RunError& error) = 0;
};

}  // namespace printers
