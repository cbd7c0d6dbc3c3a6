// Layers: marked content that names an optional-content group (one per layer name) or a
// membership dictionary (one per conditional group); the document writer makes the objects.
#include "pdf/core/docwright.h"
#include "pdf/core/table_growth.h"
#include "platform/text.h"

void Docwright::BeginLayer(const std::string& layer, bool startState, bool showInList,
                           const std::string& parent) {
    if (info_.PdfA) return;
    const std::string key = platform::UpperAnsi(layer);
    std::int32_t n = 0;
    const std::int32_t count =
        std::min<std::int32_t>(res_.LayerCount, static_cast<std::int32_t>(res_.Layers.size()) - 1);
    for (std::int32_t i = 1; i <= count && n == 0; ++i)
        if (platform::UpperAnsi(res_.Layers[static_cast<std::size_t>(i)].Name) == key) n = i;
    if (n == 0) {
        n = ++res_.LayerCount;
        dw::GrowTable(res_.Layers, n, out_.MemoryUsage);
        LayerEntry& e = res_.Layers[static_cast<std::size_t>(n)];
        e = LayerEntry{};
        e.Name = layer;
        e.StartState = startState;
        e.ShowInList = showInList;
        e.Parent = parent;
    }
    AppendContent("/OC /" + ResourcePrefix + "LAY_" + std::to_string(n) + " BDC");
    if (dw::TextBuffer* b = content_.Target()) ++b->OpenLayers;
}

void Docwright::BeginConditionalLayer(const std::string& layers, std::int32_t visibility) {
    if (info_.PdfA) return;
    const std::int32_t m = ++res_.LayerGroupCount;
    dw::GrowTable(res_.LayerGroups, m, out_.MemoryUsage);
    res_.LayerGroups[static_cast<std::size_t>(m)] =
        LayerGroup{static_cast<std::int16_t>(visibility), layers};
    AppendContent("/OC /" + ResourcePrefix + "GRLAY_" + std::to_string(m) + " BDC");
    if (dw::TextBuffer* b = content_.Target()) ++b->OpenLayerGroups;
}

// An end call closes a bracket of its kind opened in the content being written, and writes
// nothing when none is open there.
void Docwright::EndLayer() {
    dw::TextBuffer* b = content_.Target();
    if (info_.PdfA || !b || b->OpenLayers == 0) return;
    --b->OpenLayers;
    AppendContent("EMC");
}

void Docwright::EndConditionalLayer() {
    dw::TextBuffer* b = content_.Target();
    if (info_.PdfA || !b || b->OpenLayerGroups == 0) return;
    --b->OpenLayerGroups;
    AppendContent("EMC");
}
