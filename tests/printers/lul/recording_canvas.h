// A canvas that records the printer's drawing calls, so the page layout can be checked without
// reading a PDF back.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "printers/common/form_canvas.h"

struct Call {
    // "page", "end", "import", "color", "font", "text", "space", "endspace", "failed"
    std::string op;
    float x = 0, y = 0;
    std::string text;
    float size = 0;   // the font size in force (text) or set (font)
    float angle = 0;  // space
    int align = 0;
    bool turned = false;  // text drawn inside a space
};

class RecordingCanvas : public printers::FormCanvas {
  public:
    bool templatePlaced = true;
    std::vector<Call> calls;

    void BeginPage() override { calls.push_back(Op("page")); }
    void EndPage() override { calls.push_back(Op("end")); }
    bool ImportPage(const std::string& fileName, std::int32_t page, float x, float y) override {
        calls.push_back({"import", x, y, fileName, static_cast<float>(page)});
        return templatePlaced;
    }
    void SetColorText(const std::string& color) override {
        calls.push_back({"color", 0, 0, color});
    }
    void SetFont(const std::string& family, float size, std::int32_t style,
                 std::int32_t encoding) override {
        size_ = size;
        calls.push_back({"font", 0, 0,
                         family + "/" + std::to_string(style) + "/" + std::to_string(encoding),
                         size});
    }
    void DrawText(float x, float y, const std::string& text, std::int32_t align) override {
        Call c{"text", x, y, text, size_};
        c.align = align;
        c.turned = spaces_ > 0;
        calls.push_back(c);
    }
    void BeginSpace(float x, float y, float sx, float sy, float angle) override {
        ++spaces_;
        Call c{"space", x, y, std::to_string(sx) + "," + std::to_string(sy)};
        c.angle = angle;
        calls.push_back(c);
    }
    void EndSpace() override {
        --spaces_;
        calls.push_back(Op("endspace"));
    }
    // A failed statement: its text is the error as the run reports it, "6 Overflow (source)".
    void Fail(const platform::RunError& error) override {
        calls.push_back({"failed", 0, 0,
                         std::to_string(error.number()) + " " + error.description() + " (" +
                             error.source() + ")"});
    }

    // The texts drawn at a position (exact float comparison: the layout passes the same literals).
    std::vector<const Call*> TextsAt(float x, float y) const {
        std::vector<const Call*> r;
        for (const Call& c : calls)
            if (c.op == "text" && c.x == x && c.y == y) r.push_back(&c);
        return r;
    }
    std::string TextAt(float x, float y) const {
        auto t = TextsAt(x, y);
        return t.size() == 1 ? t[0]->text : "<" + std::to_string(t.size()) + " texts>";
    }
    int Count(const std::string& op) const {
        int n = 0;
        for (const Call& c : calls) n += c.op == op;
        return n;
    }

  private:
    static Call Op(const char* op) {
        Call c;
        c.op = op;
        return c;
    }

    float size_ = 0;
    int spaces_ = 0;
};
