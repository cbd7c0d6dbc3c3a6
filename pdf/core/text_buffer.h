// A growable content buffer: drawing methods append operator texts to one of these, and the page,
// form object or tiling pattern it belongs to writes it as a content stream when it ends.
#pragma once

#include <string>
#include <string_view>

namespace dw {

struct TextBuffer {
    std::string Text;
    // Marked-content brackets opened in this content and not yet closed, by layers and by
    // conditional layers: an end call with none open would leave an unmatched EMC.
    int OpenLayers = 0, OpenLayerGroups = 0;

    void Append(std::string_view t) { Text.append(t); }
    void Reset() {
        Text.clear();
        OpenLayers = OpenLayerGroups = 0;
    }
    const std::string& Content() const { return Text; }
    // 1-based position at which the next text goes: content length + 1.
    std::size_t Position() const { return Text.size() + 1; }
};

}  // namespace dw
