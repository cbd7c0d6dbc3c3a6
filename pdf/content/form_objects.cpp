// Form objects: content recorded once under an alias and placed on pages by name. Placements
// made before the object is recorded leave a placeholder in the page's annotation list, which
// EndObject replaces by the object's annotations.
#include "pdf/core/docwright.h"
#include "pdf/core/pdf_name.h"
#include "pdf/core/table_growth.h"

namespace {

// The placeholder that stands for an object's annotations, "##name## ". The name is escaped, so
// it never holds "##" and a list of placeholders splits unambiguously.
std::string Placeholder(const std::string& alias) { return "##" + dw::PdfName(alias) + "## "; }

// Replaces the first placeholder for an object by its references and drops the others, so the
// annotations are listed once however often the page placed the object. True when one was found.
bool ResolvePlaceholder(std::string& annots, const std::string& placeholder,
                        const std::string& refs) {
    std::size_t at = annots.find(placeholder);
    if (at == std::string::npos) return false;
    annots.replace(at, placeholder.size(), refs);
    for (at = annots.find(placeholder, at + refs.size()); at != std::string::npos;
         at = annots.find(placeholder, at))
        annots.erase(at, placeholder.size());
    return true;
}

}  // namespace

void Docwright::BeginObject(const std::string& alias, std::int32_t options) {
    if (content_.InObject) return;
    content_.InObject = true;
    ++res_.FormObjectCount;
    dw::GrowTable(res_.FormObjects, res_.FormObjectCount, out_.MemoryUsage);
    res_.FormObjects[static_cast<std::size_t>(res_.FormObjectCount)] =
        FormObject{alias, std::string(), options};
    content_.ObjectContent.Reset();
}

void Docwright::EndObject() {
    // Without an object being recorded there is nothing to write.
    if (!content_.InObject || res_.FormObjectCount < 1 ||
        static_cast<std::size_t>(res_.FormObjectCount) >= res_.FormObjects.size())
        return;
    FormObject& f = res_.FormObjects[static_cast<std::size_t>(res_.FormObjectCount)];
    const std::string name = dw::PdfName(f.Alias);
    // An alias recorded again gets an object and a resource name of its own: the pages share
    // one resource dictionary, and those that drew the older recording keep it. Later calls
    // draw this one.
    std::int32_t generation = 1;
    for (std::int32_t i = 1; i < res_.FormObjectCount; ++i) {
        FormObject& older = res_.FormObjects[static_cast<std::size_t>(i)];
        if (older.Alias != f.Alias) continue;
        ++generation;
        older.Replaced = true;
    }
    f.ResourceName = AliasResourceName(name, generation);
    PendingResource r;
    r.Name = f.ResourceName;
    r.Alias = f.Alias;
    r.Dictionary = "<< /Type /XObject /Subtype /Form /FormType 1 /Name /" + f.ResourceName +
                   "\r/BBox [" + FormatNumber(-2 * geo_.PageWidth) + " " +
                   FormatNumber(-2 * geo_.PageHeight) + " " + FormatNumber(2 * geo_.PageWidth) +
                   " " + FormatNumber(2 * geo_.PageHeight) + "]\r/Matrix [1 0 0 1 0 0]";
    r.Stream = std::move(content_.ObjectContent.Text);
    r.FormIndex = res_.FormObjectCount;
    content_.ObjectContent.Reset();
    content_.InObject = false;
    RecordResource(std::move(r));

    // Placements made before the object existed: on finished pages and on the open page.
    const std::string placeholder = Placeholder(f.Alias);
    for (auto& [record, page] : pages_.Extras)
        if (record <= pages_.PageCount && page.HasPlaceholders)
            ResolvePlaceholder(page.Annots, placeholder, f.AnnotRefs);
    ResolvePlaceholder(pages_.PageAnnots, placeholder, f.AnnotRefs);
}

void Docwright::DrawObject(const std::string& name) {
    std::string refs = Placeholder(name);
    std::string resource = AliasResourceName(dw::PdfName(name), 1);
    const std::int32_t count = std::min<std::int32_t>(
        res_.FormObjectCount, static_cast<std::int32_t>(res_.FormObjects.size()) - 1);
    // The latest ended recording of the alias: an object recorded again under its alias
    // replaces the older for later calls. While the first recording is still open, that one.
    const FormObject* chosen = nullptr;
    for (std::int32_t i = count; i >= 1; --i) {
        const FormObject& f = res_.FormObjects[static_cast<std::size_t>(i)];
        if (f.Alias != name) continue;
        const bool ended = !f.ResourceName.empty();
        if (!chosen || ended) chosen = &f;
        if (ended) break;
    }
    if (chosen) {
        refs = chosen->AnnotRefs;
        if (!chosen->ResourceName.empty()) resource = chosen->ResourceName;
    }
    if (content_.Target()) NameResource(resource);
    AppendContent("q /" + resource + " Do Q");
    pages_.PageAnnots += refs;
}

std::string Docwright::AliasResourceName(const std::string& escapedAlias,
                                         std::int32_t generation) const {
    if (generation <= 1) return ResourcePrefix + escapedAlias;
    // The shared prefix ends with "+": a later recording puts its number before that sign, a
    // place that no caller's alias reaches.
    std::string prefix = ResourcePrefix;
    if (!prefix.empty() && prefix.back() == '+') prefix.pop_back();
    return prefix + "-" + std::to_string(generation) + "+" + escapedAlias;
}
