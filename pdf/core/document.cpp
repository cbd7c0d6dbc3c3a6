// Document assembly: EndDoc writes what only the finished document knows, the cross-reference
// table and the trailer, and closes the file.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "pdf/core/codecs.h"
#include "pdf/core/docwright.h"
#include "pdf/core/icc_profile.h"
#include "pdf/core/text_utils.h"
#include "pdf/core/xmp.h"
#include "platform/text.h"

namespace {

// Every reference this file writes uses generation 0, and the trailing space lets references be
// joined into arrays with no separator, as in "5 0 R 7 0 R ".
std::string Ref(std::int32_t n) {
    return std::to_string(n) + " 0 R ";
}

// Annotation references without the form-object placeholders ("##alias## ") that no EndObject
// replaced: a placeholder names no object and must not reach the file.
std::string WithoutPlaceholders(const std::string& annots) {
    // Copies byte by byte. Each "##...##" span is dropped together with one following space, so "5
    // 0 R ##a## 7 0 R " becomes "5 0 R 7 0 R ".
    std::string out;
    std::size_t i = 0;
    while (i < annots.size()) {
        if (annots.compare(i, 2, "##") == 0) {
            const std::size_t end = annots.find("##", i + 2);
            // An opening "##" with no closing one ends the output there, so everything from it
            // onward is left out.
            if (end == std::string::npos) break;
            i = end + 2;
            if (i < annots.size() && annots[i] == ' ') ++i;
            continue;
        }
        out += annots[i++];
    }
    return out;
}

// The signed whole number of a relative target such as "+2" or "-1"; a text that holds none
// counts 0, so a malformed target leaves the page where the link was made.
std::int64_t TargetOffset(const std::string& t) {
    // Accepts only optional spaces, one optional sign, decimal digits and optional spaces, in that
    // order. For example, "+12" gives 12 and "-3 " gives -3, while "+2x", "+ 2" and "+" give 0.
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i >= t.size()) return 0;
    std::int64_t v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        v = v * 10 + (t[i] - '0');
        // Checked after each digit, so v never passes ten times the limit and the int64 cannot
        // overflow. A magnitude above 2147483647 makes the whole target 0.
        if (v > 2147483647) return 0;
    }
    while (i < t.size() && t[i] == ' ') ++i;
    if (i != t.size()) return 0;
    return negative ? -v : v;
}

}  // namespace

// Maps a 1-based position in document order to that page's object number, going through PageOrder
// (position to record) and then Pages (record to entry). Index 0 of both is never read, and any
// position or record out of range yields 0.
std::int32_t Docwright::PageObjectAt(std::int32_t position) const {
    const auto& pg = pages_;
    if (position < 1 || position > pg.PageCount ||
        static_cast<std::size_t>(position) >= pg.PageOrder.size())
        return 0;
    const std::int32_t record = pg.PageOrder[static_cast<std::size_t>(position)];
    if (record < 1 || static_cast<std::size_t>(record) >= pg.Pages.size()) return 0;
    return pg.Pages[static_cast<std::size_t>(record)].ObjectNumber;
}

// Returns the references of the layers whose Parent equals parent, each followed by its own
// bracketed child list. As a side effect it stores that bracketed list in ChildOrder of each layer
// that has children. Layer object numbers must already be assigned, since Ref reads ObjectNumber.
std::string Docwright::LayerOrder(const std::string& parent, int depth) {
    std::string result;
    // Parent links are meant to form trees; a cycle stops once it is deeper than the layer count.
    if (depth > res_.LayerCount) return result;
    // Layers are 1-based, and the count is capped by the vector size so a LayerCount above the
    // filled entries cannot index past the end.
    const std::int32_t count =
        std::min<std::int32_t>(res_.LayerCount, static_cast<std::int32_t>(res_.Layers.size()) - 1);
    for (std::int32_t i = 1; i <= count; ++i) {
        if (res_.Layers[static_cast<std::size_t>(i)].Parent != parent) continue;
        result += Ref(res_.Layers[static_cast<std::size_t>(i)].ObjectNumber);
        const std::string name = res_.Layers[static_cast<std::size_t>(i)].Name;
        // Children are matched by Name, so a child's Parent must equal its parent's Name exactly.
        // With A as object 10 and B as object 11 whose Parent is A's name, the top call returns
        // "10 0 R [11 0 R ] ".
        const std::string children = LayerOrder(name, depth + 1);
        if (!children.empty()) {
            const std::string text = "[" + children + "] ";
            res_.Layers[static_cast<std::size_t>(i)].ChildOrder = text;
            result += text;
        }
    }
    return result;
}

void Docwright::EndDoc() {
    auto& pg = pages_;
    // 1. Last page; then the form objects and patterns that no content named, which a caller
    // may still have recorded for their own sake.
    if (pg.PageCount < 1) BeginPage(0);
    // A document with no page gets one begun here, and an open page is ended before any
    // document-level object is written.
    if (content_.PageOpen) EndPage();
    WritePendingResources();

    // 2. Outline.
    std::int32_t outlineObject = 0;
    // Written only when OutlineCount exceeds 1. The /UseOutlines page mode below tests the same
    // condition, so that mode is never set without an outline.
    if (outline_.OutlineCount > 1) outlineObject = WriteOutlines();

    // 3. Named destinations.
    std::int32_t destsObject = 0;
    if (inter_.DestinationCount != 0) {
        destsObject = NewObj();
        WriteLine("<<");
        const std::int32_t count = std::min<std::int32_t>(
            inter_.DestinationCount, static_cast<std::int32_t>(inter_.Destinations.size()) - 1);
        for (std::int32_t i = 1; i <= count; ++i) {
            NamedDestination& d = inter_.Destinations[static_cast<std::size_t>(i)];
            // The page starts at PageNumber, and Target then adjusts it. A sign makes a relative
            // step, and a "#" word in any case picks FIRST, LAST, NEXT or PREV. An unknown word
            // changes nothing.
            std::int64_t page = d.PageNumber;
            if (!d.Target.empty()) {
                const char c = d.Target[0];
                if (c == '+' || c == '-') {
                    page += TargetOffset(d.Target);
                } else if (c == '#') {
                    const std::string word = platform::UpperAscii(d.Target.substr(1));
                    if (word == "LAST")
                        page = pg.PageCount;
                    else if (word == "NEXT")
                        page += 1;
                    else if (word == "PREV")
                        page -= 1;
                    else if (word == "FIRST")
                        page = 1;
                }
            }
            // Clamped to 1..PageCount, and a result of exactly -1 also means the last page. With 5
            // pages and PageNumber 4, "+3" gives 7 and then 5, and "-9" gives -5 and then 1, while
            // "-5" gives -1 and so page 5.
            if (page >= pg.PageCount || page == -1) page = pg.PageCount;
            if (page < 1) page = 1;
            // The resolved page is written back, so after EndDoc the entry holds the page actually
            // used.
            d.PageNumber = static_cast<std::int32_t>(page);
            // A destination array needs a view: one left without keeps the viewer's.
            const bool noView = d.Destination.find_first_not_of(' ') == std::string::npos;
            // An empty or all-blank Destination gets /XYZ with three nulls, which keeps the
            // viewer's current position and zoom.
            WriteLine(d.Name + " [" + Ref(PageObjectAt(d.PageNumber)) +
                      (noView ? std::string("/XYZ null null null") : d.Destination) + "] ");
        }
        WriteLine(">>");
        CloseObj();
    }

    // 4. Encryption dictionary.
    std::int32_t encryptObject = 0;
    if (sec_.EncryptionOn) {
        encryptObject = NewObj();
        // An ObjectKeyLength of 10 selects the revision 2 handler (/V 1, which the PDF standard
        // ties to 40-bit keys). Any other value writes revision 3 with a 128-bit key.
        WriteLine("<< /Filter /Standard \r/O (" + dw::EscapeLiteral(sec_.OwnerEntry) + ")\r/U (" +
                  dw::EscapeLiteral(sec_.UserEntry) + ")\r/P " + std::to_string(sec_.Permissions) +
                  "\r" +
                  (sec_.ObjectKeyLength == 10 ? "/V 1 /R 2 >>" : "/V 2 /R 3 /Length 128 >>"));
        CloseObj();
    }

    // 5. Document scripts; none under PDF/A. With attached files as well, the catalogue holds one
    // /Names dictionary with both trees, so the separate names object is not needed.
    auto script = [&](const std::string& text) {
        // A script becomes a stream object only when it has text and PDF/A is off. Otherwise 0
        // stands for no object, and the catalogue tests each number as false to leave that script
        // out.
        return text.empty() || info_.PdfA ? 0 : WriteStreamObject(text);
    };
    const std::int32_t jsDocOpen = script(inter_.JsDocOpen);
    const std::int32_t jsWillClose = script(inter_.JsWillClose);
    const std::int32_t jsWillSave = script(inter_.JsWillSave);
    const std::int32_t jsDidSave = script(inter_.JsDidSave);
    const std::int32_t jsWillPrint = script(inter_.JsWillPrint);
    const std::int32_t jsDidPrint = script(inter_.JsDidPrint);
    const std::int32_t jsDocument = script(inter_.JsDocument);
    // The tree's key is a string of the object that holds the tree, encrypted with its key.
    auto javaScriptTree = [&] {
        // Built at each use rather than once, so ByteString runs while the object that holds the
        // tree is open: either the names object below or the catalogue.
        return "/JavaScript << /Names [ " + ByteString("globalscript") +
               " << /S /JavaScript /JS " + std::to_string(jsDocument) + " 0 R >> ] >>";
    };
    std::int32_t namesObject = 0;
    // The tree gets its own object only when there are no attachments; with attachments the
    // catalogue's /Names carries it instead. The two conditions exclude each other, so the
    // catalogue writes /Names at most once.
    if (jsDocument && inter_.EmbeddedFileNames.empty()) {
        namesObject = NewObj();
        WriteLine("<< " + javaScriptTree() + " >>");
        CloseObj();
    }

    // 6. Optional-content groups.
    std::string allGroups, onList, offList, properties;
    std::int32_t viewOnly = 0, printOnly = 0;
    const std::int32_t layerCount =
        std::min<std::int32_t>(res_.LayerCount, static_cast<std::int32_t>(res_.Layers.size()) - 1);
    if (layerCount > 0) {
        for (std::int32_t i = 1; i <= layerCount; ++i) {
            LayerEntry& layer = res_.Layers[static_cast<std::size_t>(i)];
            // Each layer gets one OCG object. Its number is kept in ObjectNumber for the order
            // list, the conditional groups and /OCProperties, so steps 7 and 8 must follow this
            // loop.
            const std::int32_t n = NewObj();
            WriteLine("<</Type /OCG /Name " + TextString(layer.Name));
            // Only the exact, case-sensitive names SCREEN and PRINTER get usage entries. They
            // override the caller's StartState (on for screen, off for printer), and their numbers
            // feed the /AS events in the catalogue.
            if (layer.Name == "SCREEN") {
                WriteLine("/Usage <</Print <</PrintState /OFF>> /View <</ViewState /ON>> >>");
                layer.StartState = true;
                viewOnly = n;
            } else if (layer.Name == "PRINTER") {
                WriteLine("/Usage <</Print <</PrintState /ON>> /View <</ViewState /OFF>> >>");
                layer.StartState = false;
                printOnly = n;
            }
            WriteLine(">>");
            CloseObj();
            // The key joins the prefix with "LAY_" and the 1-based layer index. It goes into
            // /Properties, which both the shared and the page resource dictionaries carry.
            properties += "/" + ResourcePrefix + "LAY_" + std::to_string(i) + " " + Ref(n);
            layer.ObjectNumber = n;
            allGroups += Ref(n);
            (layer.StartState ? onList : offList) += Ref(n);
        }
        RequireVersion(2);
    }

    // 7. Order list.
    std::string orderList;
    if (layerCount > 0) {
        // Called only for its side effect on ChildOrder; the returned top-level list is discarded.
        // The loop below rebuilds that list, skipping layers hidden from the list. This filter
        // applies only at top level, so nested lists include every child.
        LayerOrder({});
        for (std::int32_t i = 1; i <= layerCount; ++i) {
            const LayerEntry& layer = res_.Layers[static_cast<std::size_t>(i)];
            if (!layer.Parent.empty() || !layer.ShowInList) continue;
            orderList += Ref(layer.ObjectNumber) + layer.ChildOrder;
        }
    }

    // 8. Conditional layers.
    const std::int32_t groupCount = std::min<std::int32_t>(
        res_.LayerGroupCount, static_cast<std::int32_t>(res_.LayerGroups.size()) - 1);
    if (groupCount > 0) {
        for (std::int32_t g = 1; g <= groupCount; ++g) {
            // Every group gets its dictionary, members or not, so that the marked content naming
            // it finds it; one without members leaves its content always visible.
            const LayerGroup& group = res_.LayerGroups[static_cast<std::size_t>(g)];
            std::string refs;
            // Names are comma-separated, trimmed and compared case-insensitively, and each picks
            // the first layer of that name. A name with no layer adds nothing, and a name repeated
            // in the list is referenced twice.
            for (const std::string& part : dw::SplitText(group.Layers, ",")) {
                const std::string name = platform::UpperAnsi(platform::Trim(part));
                for (std::int32_t i = 1; i <= layerCount; ++i) {
                    const LayerEntry& layer = res_.Layers[static_cast<std::size_t>(i)];
                    if (platform::UpperAnsi(layer.Name) == name) {
                        refs += Ref(layer.ObjectNumber);
                        break;
                    }
                }
            }
            const std::int32_t n = NewObj();
            WriteLine("<</Type /OCMD");
            WriteLine("/OCGs [" + refs + "]");
            // Visibility 0 to 3 maps to /AnyOn, /AnyOff, /AllOn and /AllOff. Any other value
            // writes no /P, which leaves the standard default /AnyOn.
            switch (group.Visibility) {
                case 0:
                    WriteLine("/P /AnyOn");
                    break;
                case 1:
                    WriteLine("/P /AnyOff");
                    break;
                case 2:
                    WriteLine("/P /AllOn");
                    break;
                case 3:
                    WriteLine("/P /AllOff");
                    break;
                default:
                    break;
            }
            WriteLine(">>");
            CloseObj();
            // Keyed "GRLAY_" plus the group index, beside the layer keys in the same /Properties
            // dictionary.
            properties += "/" + ResourcePrefix + "GRLAY_" + std::to_string(g) + " " + Ref(n);
        }
        RequireVersion(2);
    }

    // 9. Metadata stream, in UTF-8.
    const std::int32_t metadataObject = NewObj();
    // The catalogue's /Metadata entry names this object, and that entry is written for every
    // document.
    WriteLine("<< /Type /Metadata /Subtype /XML");
    {
        std::string packet = BuildXmpMetadata();
        WriteStream(packet, 0, "none", 0, 0);
    }
    CloseObj();

    // 10, 11. The shared resource dictionaries.
    std::string shared = "<< ";
    // The text is left without its closing ">>" so the page variant can extend it; each is closed
    // as it is written.
    if (!res_.FontResources.empty()) shared += "/Font <<\r" + res_.FontResources + ">>\r";
    shared += "/ProcSet [/PDF /Text";
    // The image procedure sets are listed only when ImageCount is above 0.
    if (res_.ImageCount > 0) shared += " /ImageB /ImageC /ImageI";
    shared += "]\r";
    if (!properties.empty()) shared += "/Properties <<" + properties + ">>\r";
    if (!res_.XObjectResources.empty()) shared += "/XObject <<\r" + res_.XObjectResources + ">>\r";
    if (!res_.ExtGStateResources.empty())
        shared += "/ExtGState << " + res_.ExtGStateResources + " >>\r";
    std::int32_t sharedObject = 3;
    // Objects 1, 2 and 3 take preset numbers here rather than the next free one: 3 holds the
    // shared resources, 2 the page resources and 1 the page tree.
    NewObj(sharedObject);
    WriteLine(shared + ">>");
    CloseObj();
    // Page resources are the shared ones plus, when patterns exist, a pattern colour space for
    // each device space and the /Pattern dictionary.
    std::string pageResources = shared;
    if (!res_.PatternResources.empty()) {
        pageResources +=
            "/ColorSpace << /CS-RGB [ /Pattern /DeviceRGB ] /CS-CMYK [ /Pattern /DeviceCMYK ] "
            "/CS-GRAY [ /Pattern /DeviceGray ] >> \r/Pattern <<\r" +
            res_.PatternResources + ">>\r";
    }
    std::int32_t pageResourcesObject = 2;
    NewObj(pageResourcesObject);
    WriteLine(pageResources + ">>");
    CloseObj();

    // 12. Page objects, in document order.
    std::string kids;
    std::int32_t kidCount = 0;
    const std::int32_t pageCount = pg.PageCount;
    // Walks positions 1..PageCount through PageOrder, so kids follow document order. A position
    // whose record is out of range is skipped, and /Count uses kidCount, so Count matches the Kids
    // actually written.
    for (std::int32_t j = 1; j <= pageCount; ++j) {
        const std::int32_t record = static_cast<std::size_t>(j) < pg.PageOrder.size()
                                        ? pg.PageOrder[static_cast<std::size_t>(j)]
                                        : 0;
        if (record < 1 || static_cast<std::size_t>(record) >= pg.Pages.size()) continue;
        const PageEntry& e = pg.Pages[static_cast<std::size_t>(record)];
        std::int32_t number = e.ObjectNumber;
        NewObj(number);
        // A page's main content stream is the object numbered one above the page object.
        const std::string contents = Ref(e.ObjectNumber + 1);
        const auto extras = pg.Extras.find(record);
        if (extras == pg.Extras.end()) {
            WriteLine("<< /Type /Page /Contents " + contents);
        } else {
            const PageExtras& x = extras->second;
            WriteLine("<< /Type /Page /Contents " +
                      (x.ExtraContents.empty() ? contents : "[" + contents + x.ExtraContents + "] "));
            // Placeholders are stripped only when the page recorded any, and a list that is empty
            // or blank afterwards writes no /Annots.
            const std::string annots = x.HasPlaceholders ? WithoutPlaceholders(x.Annots) : x.Annots;
            if (annots.find_first_not_of(' ') != std::string::npos)
                WriteLine("/Annots [ " + annots + " ] ");
        }
        WriteLine(pg.Dictionaries[static_cast<std::size_t>(e.Dictionary)]);
        CloseObj();
        kids += Ref(e.ObjectNumber);
        ++kidCount;
    }

    // 13. The page tree.
    std::int32_t pageTreeObject = 1;
    NewObj(pageTreeObject);
    // The catalogue's fixed "/Pages 1 0 R" relies on this being object 1.
    WriteLine("<<\r/Type /Pages /Count " + std::to_string(kidCount) + "\r/Kids [" + kids +
              "] \r>>");
    CloseObj();

    // 14. PDF/A output intent and its profile.
    std::int32_t intentObject = 0;
    if (info_.PdfA) {
        intentObject = NewObj();
        WriteLine(
            "<<\r/Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (Custom) "
            "/Info (AdobeRGB1998) /DestOutputProfile " +
            std::to_string(intentObject + 1) + " 0 R\r>>");
        CloseObj();
        // The profile takes the number right after the intent (intent 40, profile 41), which the
        // intent already named. It is a three-component stream decoded from the stored hex.
        std::int32_t profileObject = intentObject + 1;
        NewObj(profileObject);
        WriteLine("<</N 3 ");
        const auto bytes = dw::HexToBytes(dw::kAdobeRgb1998Hex);
        std::string profile(bytes.begin(), bytes.end());
        WriteStream(profile, 0, {}, 0, 0);
        CloseObj();
    }

    // 15. Catalogue.
    const std::int32_t catalogObject = NewObj();
    WriteLine("<< /Type /Catalog\r/Pages 1 0 R");
    if (info_.PdfA) WriteLine("/OutputIntents [" + std::to_string(intentObject) + " 0 R]");
    if (outlineObject > 0) WriteLine("/Outlines " + std::to_string(outlineObject) + " 0 R");
    if (destsObject > 0) WriteLine("/Dests " + std::to_string(destsObject) + " 0 R");
    if (!inter_.PageLabels.empty()) {
        // A number tree wants ascending keys: ranges sorted by page, the last call for a page wins.
        std::vector<PageLabel> labels = inter_.PageLabels;
        // Sorted stably by page index, and of equal indexes only the last is written. With calls
        // for pages 3 (A), 0 (B) and 3 (C), the sorted list is B, A, C; A is skipped, so page 3
        // uses C.
        std::stable_sort(labels.begin(), labels.end(),
                         [](const PageLabel& a, const PageLabel& b) { return a.Index < b.Index; });
        std::string nums;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const PageLabel& l = labels[i];
            if (i + 1 < labels.size() && labels[i + 1].Index == l.Index) continue;
            nums += std::to_string(l.Index) + " << " + l.Style;
            if (!l.Prefix.empty()) nums += " /P " + TextString(l.Prefix);
            // A FirstValue of -1 writes no /St, which the standard reads as a start value of 1.
            if (l.FirstValue != -1) nums += " /St " + std::to_string(l.FirstValue);
            nums += " >> ";
        }
        WriteLine("/PageLabels << /Nums [ " + nums + " ] >>");
    }
    WriteLine("/Metadata " + std::to_string(metadataObject) + " 0 R");
    if (!inter_.EmbeddedFileNames.empty()) {
        // A name tree wants its keys in ascending order of their bytes as written (before
        // encryption); attachments of one name keep theirs.
        std::vector<std::pair<std::string, std::int32_t>> files;
        for (const EmbeddedFileName& f : inter_.EmbeddedFileNames)
            files.emplace_back(dw::PdfTextBytes(f.Name), f.ObjectNumber);
        // Sorted by the encoded key bytes, not the display name. Stable sorting keeps attachments
        // that share a name in the order they were added, and all of them are written.
        std::stable_sort(files.begin(), files.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string names;
        for (const auto& [key, object] : files) names += ByteString(key) + " " + Ref(object);
        WriteLine("/Names <</EmbeddedFiles << /Names [ " + names + " ] >> " +
                  (jsDocument ? javaScriptTree() + " " : std::string()) + ">>");
    }
    if (!pg.FieldRefs.empty()) {
        // NeedAppearances asks the viewer to build field appearances, /CO gives the calculation
        // order, and the form's default resources reuse the document's font dictionary.
        WriteLine("/AcroForm <</NeedAppearances true /Fields [" + pg.FieldRefs + "] /CO [" +
                  pg.FieldOrderRefs + "] /DR << /Font <<\r" + res_.FontResources + ">> >> >>");
    }
    if (namesObject > 0) WriteLine("/Names " + std::to_string(namesObject) + " 0 R");
    if (jsDocOpen)
        WriteLine("/OpenAction << /S /JavaScript /JS " + std::to_string(jsDocOpen) + " 0 R >> ");
    if (jsWillClose || jsWillSave || jsDidSave || jsWillPrint || jsDidPrint) {
        std::string aa = "\n/AA <<";
        // Only triggers that have a script object appear: will close, will save, did save, will
        // print and did print.
        const std::pair<const char*, std::int32_t> actions[] = {{" /WC", jsWillClose},
                                                                {" /WS", jsWillSave},
                                                                {" /DS", jsDidSave},
                                                                {" /WP", jsWillPrint},
                                                                {" /DP", jsDidPrint}};
        for (const auto& [key, n] : actions)
            if (n)
                aa += std::string(key) + " << /Type /Action /S /JavaScript /JS " +
                      std::to_string(n) + " 0 R >>\r";
        WriteLine(aa + ">> ");
    }
    if (layerCount > 0) {
        // Both /AS events list the print-only and the view-only group, print first. Each event is
        // written only when its own group exists.
        const std::string special = (printOnly ? Ref(printOnly) : std::string()) +
                                    (viewOnly ? Ref(viewOnly) : std::string());
        std::string oc = "/OCProperties <</OCGs [" + allGroups + "] /D <</AS [ ";
        if (printOnly) oc += "<</Event /Print /OCGs [" + special + "] /Category [/Print]>> ";
        if (viewOnly) oc += "<</Event /View /OCGs [" + special + "] /Category [/View]>> ";
        // /Order begins with the document title as a text string, followed by the top-level list
        // built in step 7.
        oc += "]\n/ON [" + onList + "] \n/OFF [" + offList + "] \n/Order [" +
              TextString(info_.Title) + " " + orderList + "]>>  >>";
        WriteLine(oc);
    }
    const std::int32_t vp = info_.ViewerPreferences;
    // The mask -8192 clears the low 13 bits, so everything from bit 13 up is read as one value.
    // Only exactly 16384, 65536 or -32768 selects a layout; any other mix writes none.
    switch (vp & -8192) {
        case -32768:
            WriteLine("/PageLayout /TwoColumnLeft");
            break;
        case 16384:
            WriteLine("/PageLayout /OneColumn");
            break;
        case 65536:
            WriteLine("/PageLayout /TwoColumnRight");
            break;
        default:
            break;
    }
    // The low five bits are read as one value, so only a single set bit counts. For example, 4
    // gives /UseThumbs, while 3 gives no mode.
    switch (vp & 31) {
        case 1:
            WriteLine("/PageMode /FullScreen");
            break;
        case 2:
            if (outline_.OutlineCount > 1) WriteLine("/PageMode /UseOutlines");
            break;
        case 4:
            WriteLine("/PageMode /UseThumbs");
            break;
        case 8:
            WriteLine("/PageMode /UseOC");
            RequireVersion(2);
            break;
        case 16:
            WriteLine("/PageMode /UseAttachments");
            RequireVersion(3);
            break;
        default:
            break;
    }
    // The remaining bits are independent flags. For example, vp = 16384 + 2 + 256 gives
    // /OneColumn, /UseOutlines when an outline exists, and /DisplayDocTitle.
    std::string prefs;
    if (vp & 32) prefs += "/HideMenubar true ";
    if (vp & 64) prefs += "/HideToolbar true ";
    if (vp & 128) prefs += "/HideWindowUI true ";
    if (vp & 256) {
        prefs += "/DisplayDocTitle true ";
        RequireVersion(1);
    }
    if (vp & 512) prefs += "/CenterWindow true ";
    if (vp & 4096) prefs += "/FitWindow true ";
    // The preferences dictionary is written even when no flag is set.
    WriteLine("/ViewerPreferences << " + prefs + " >>");
    WriteLine(">>");
    CloseObj();

    // 16. Document information. Under PDF/A it holds what the metadata packet holds.
    const std::int32_t infoObject = NewObj();
    // Under PDF/A, text values lose XML control characters so they match the metadata packet. The
    // creation date goes out as a byte string, not a text string.
    const auto value = [this](const std::string& text) {
        return TextString(info_.PdfA ? dw::WithoutXmlControls(text) : text);
    };
    WriteLine("<<\r/Title " + value(info_.Title) + "\r/Author " + value(info_.Author) +
              "\r/Creator " + value(info_.Creator) + "\r/Producer " + value(info_.Producer) +
              "\r/CreationDate " + ByteString(info_.CreationDate) + "\r/Subject " +
              value(info_.Subject) + "\r/Keywords " + value(info_.Keywords) + "\r>>");
    CloseObj();

    // 17. Cross-reference table. An object number that never received an object (none should)
    // is listed as free so that the table stays valid.
    const std::int64_t xrefOffset = out_.File.Position();
    // The offset is taken before the table is written, since startxref must give it. One
    // subsection from object 0 covers every number up to MaxObject, and object 0 heads the free
    // list with generation 65535.
    std::string table =
        "xref\n0 " + std::to_string(out_.MaxObject + 1) + "\n0000000000 65535 f\r\n";
    // Each entry is exactly 20 bytes: ten digits, a space, five digits, a space, a letter and CR
    // LF.
    table.reserve(table.size() + static_cast<std::size_t>(out_.MaxObject) * 20);
    char entry[32];
    for (std::int32_t i = 1; i <= out_.MaxObject; ++i) {
        const std::int64_t off = static_cast<std::size_t>(i) < out_.XrefOffsets.size()
                                     ? out_.XrefOffsets[static_cast<std::size_t>(i)]
                                     : -1;
        // A number beyond the end of XrefOffsets counts as having no offset too.
        if (off < 0)
            table += "0000000000 65535 f\r\n";
        else {
            std::snprintf(entry, sizeof entry, "%010" PRId64 " 00000 n\r\n", off);
            table += entry;
        }
    }
    out_.File.Write(table);

    // 18. Trailer.
    const std::string id = dw::EncodeAsciiHex(info_.DocumentId);
    // /Size is one more than the highest object number, because object 0 is counted.
    std::string trailer = "trailer\n<< /Size " + std::to_string(out_.MaxObject + 1) + " /Info " +
                          std::to_string(infoObject) + " 0 R /Root " +
                          std::to_string(catalogObject) + " 0 R";
    WriteLine(trailer);
    // Both halves of the file identifier are the same hex-encoded document id.
    WriteLine("/ID [<" + id + "><" + id + ">] ");
    if (encryptObject) WriteLine("/Encrypt " + Ref(encryptObject));
    WriteLine(">>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF");

    // 19. Version and close. The finished file takes the output name only now. A failed write,
    // close or rename reaches the caller with the document unfinished: nothing is left under the
    // output name, FileNumber stays set and FinalFileSize 0.
    if (out_.VersionStep != 0) {
        // The clamp keeps the minor version between 4 and 9, a single digit, so the header text is
        // always eight bytes; VersionStep 2 writes "%PDF-1.5". A step of 0 leaves the header as
        // first written.
        const int minor = 3 + std::clamp(out_.VersionStep, 1, 6);
        out_.File.Overwrite(0, "%PDF-1." + std::to_string(minor));
    }
    // The size is read before Commit.
    const std::int64_t size = out_.File.Position();
    out_.File.Commit();
    // Set only after Commit returns, so a failure in it leaves them as they were.
    out_.Finished = true;
    // A size above 2147483647 is stored as that limit so it fits the 32-bit field.
    out_.FinalFileSize = static_cast<std::int32_t>(std::min<std::int64_t>(size, 2147483647));
    out_.FileNumber = 0;
}
