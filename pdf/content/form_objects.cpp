// Form objects: content recorded once under an alias and placed on pages by name. Placements
// made before the object is recorded leave a placeholder in the page's annotation list, which
// EndObject replaces by the object's annotations.
#include "pdf/core/docwright.h"
#include "pdf/core/pdf_name.h"
#include "pdf/core/resource_list.h"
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
    std::string data = std::move(content_.ObjectContent.Text);
    content_.ObjectContent.Reset();
    // An alias given again names the newer object everywhere, the shared resources being written
    // last: the newer object takes the older one's number, so the cross-reference lists only it.
    std::int32_t n = 0;
    for (std::int32_t i = 1; i < res_.FormObjectCount && n == 0; ++i) {
        const FormObject& older = res_.FormObjects[static_cast<std::size_t>(i)];
        if (older.Alias == f.Alias) n = older.ObjectNumber;
    }
    f.ObjectNumber = NewObj(n);
    WriteLine("<< /Type /XObject /Subtype /Form /FormType 1 /Name /" + ResourcePrefix + name +
              "\r/BBox [" + FormatNumber(-2 * geo_.PageWidth) + " " +
              FormatNumber(-2 * geo_.PageHeight) + " " + FormatNumber(2 * geo_.PageWidth) + " " +
              FormatNumber(2 * geo_.PageHeight) + "]\r/Matrix [1 0 0 1 0 0]");
    WriteStream(data, n, {}, 0, 0);
    CloseObj();
    dw::ListResource(res_.XObjectResources, "/" + ResourcePrefix + name, n);
    content_.InObject = false;

    // Placements made before the object existed: on finished pages and on the open page.
    const std::string placeholder = Placeholder(f.Alias);
    for (auto& [record, page] : pages_.Extras)
        if (record <= pages_.PageCount && page.HasPlaceholders)
            ResolvePlaceholder(page.Annots, placeholder, f.AnnotRefs);
    ResolvePlaceholder(pages_.PageAnnots, placeholder, f.AnnotRefs);
}

void Docwright::DrawObject(const std::string& name) {
    std::string refs = Placeholder(name);
    const std::int32_t count = std::min<std::int32_t>(
        res_.FormObjectCount, static_cast<std::int32_t>(res_.FormObjects.size()) - 1);
    // The latest object of the alias: an object begun again under its alias replaces the older.
    for (std::int32_t i = count; i >= 1; --i) {
        const FormObject& f = res_.FormObjects[static_cast<std::size_t>(i)];
        if (f.Alias == name) {
            refs = f.AnnotRefs;
            break;
        }
    }
    AppendContent("q /" + ResourcePrefix + dw::PdfName(name) + " Do Q");
    pages_.PageAnnots += refs;
}
