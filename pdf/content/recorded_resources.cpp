// Form objects and patterns are written when content first names them, not when their
// recording ends: an alias recorded again before anything drew it would otherwise leave an
// object in the file that nothing can refer to.
#include <algorithm>

#include "pdf/core/docwright.h"
#include "pdf/core/resource_list.h"

void Docwright::RecordResource(PendingResource resource) {
    auto& pending = res_.Pending;
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const PendingResource& older) {
                                     return older.Pattern() == resource.Pattern() &&
                                            older.Alias == resource.Alias;
                                 }),
                  pending.end());
    pending.push_back(std::move(resource));
    // Placed before it was recorded: pages or objects name it already.
    if (res_.NamedResources.count(pending.back().Name)) NameResource(pending.back().Name);
}

void Docwright::NameResource(const std::string& name) {
    res_.NamedResources.insert(name);
    auto& pending = res_.Pending;
    const auto it = std::find_if(pending.begin(), pending.end(),
                                 [&](const PendingResource& r) { return r.Name == name; });
    if (it == pending.end()) return;
    PendingResource r = std::move(*it);
    pending.erase(it);
    std::int32_t n = 0;
    NewObj(n);
    WriteLine(r.Dictionary);
    if (r.Stream) WriteStream(*r.Stream, n, {}, 0, 0);
    CloseObj();
    dw::ListResource(r.Pattern() ? res_.PatternResources : res_.XObjectResources, "/" + r.Name, n);
    if (r.FormIndex > 0 && static_cast<std::size_t>(r.FormIndex) < res_.FormObjects.size())
        res_.FormObjects[static_cast<std::size_t>(r.FormIndex)].ObjectNumber = n;
}

void Docwright::WritePendingResources() {
    while (!res_.Pending.empty()) NameResource(res_.Pending.front().Name);
}
