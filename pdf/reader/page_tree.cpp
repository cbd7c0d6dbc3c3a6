// The page tree of a source PDF: the walk that finds its pages in reading order, the nodes met
// on the way, and the values a page inherits from them.
#include "pdf/reader/page_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "pdf/reader/object_rewrite.h"
#include "pdf/reader/source_document.h"
#include "platform/error.h"

namespace dw {

namespace {

[[noreturn]] void Invalid(const std::string& what) {
    throw platform::RunError(platform::kErrInvalidData,
                             platform::ErrorDescription(platform::kErrInvalidData) + ": " + what);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsWhite(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

// Sets the text budget of a reading step that should read each object about once: a small
// multiple of the file (object streams decoded), and lifts it afterwards.
struct TextBudget {
    TextBudget(std::int64_t& budget, std::size_t fileSize) : b_(budget) {
        b_ = 8 * static_cast<std::int64_t>(fileSize) + (16 << 20);
    }
    ~TextBudget() { b_ = -1; }
    TextBudget(const TextBudget&) = delete;
    TextBudget& operator=(const TextBudget&) = delete;
    std::int64_t& b_;
};

}  // namespace

namespace {

// The page keys that a page takes from the nodes above it when it lacks them.
constexpr std::array<std::string_view, 3> kInheritedKeys = {"MediaBox", "Rotate", "Resources"};

}  // namespace

std::string SourceDocument::PageValue(const SourcePage& page, const std::string& pageText,
                                      std::string_view key) {
    ParseCursor cur(pageText);
    if (cur.FindKey(key, 1)) return ValueAtCursor(cur);
    const auto k = static_cast<std::size_t>(
        std::find(kInheritedKeys.begin(), kInheritedKeys.end(), key) - kInheritedKeys.begin());
    if (k == kInheritedKeys.size() || page.Node < 0 ||
        page.Node >= static_cast<std::int32_t>(nodes_.size()))
        return {};
    const std::int32_t from = nodes_[static_cast<std::size_t>(page.Node)].From[k];
    if (from < 0) return {};
    // Resolved once per node, so that the pages of a large node do not each read it again.
    WalkNode& node = nodes_[static_cast<std::size_t>(from)];
    if (!node.IsResolved[k]) {
        ParseCursor value(node.Raw[k]);
        node.Resolved[k] = ValueAtCursor(value);
        node.IsResolved[k] = true;
    }
    return node.Resolved[k];
}

PageBoxSize SourceDocument::PageMediaBox(const SourcePage& page, const std::string& pageText,
                                         std::string& fault) {
    fault.clear();
    const std::string box = PageValue(page, pageText, "MediaBox");
    std::array<double, 4> c{0, 0, 612, 792};
    if (box.find_first_not_of(" \r\n\t") != std::string::npos)
        c = RectangleNumbers(ResolveArrayReferences(box));
    PageBoxSize s;
    s.X1 = static_cast<float>(c[0]);
    s.Y1 = static_cast<float>(c[1]);
    s.X2 = static_cast<float>(c[2]);
    s.Y2 = static_cast<float>(c[3]);
    s.Width = s.X2 - s.X1;
    s.Height = s.Y2 - s.Y1;
    for (const float v : {s.X1, s.Y1, s.X2, s.Y2, s.Width, s.Height})
        if (!std::isfinite(v)) fault = "MediaBox beyond single precision";
    if (fault.empty() && !(s.Width > 0 && s.Height > 0)) fault = "empty MediaBox";
    return s;
}

void SourceDocument::ReadCatalogue(std::int32_t root) {
    ParseCursor cur(ObjectText(root));
    const std::int32_t pages = cur.FindKey("Pages", 1) ? cur.ReadReference() : 0;
    if (pages == 0) Invalid("no page tree");
    CollectPages(pages);
    // A tree that says it has pages but gives none could not be read.
    if (SourcePages.empty()) {
        ParseCursor node(ObjectText(pages));
        if (!node.FindKey("Count", 1) || LeadingNumber(node.ReadValue()) != 0)
            Invalid("no page found in the page tree");
    }
}

SourcePage* SourceDocument::Page(int number) {
    if (number < 1 || number > SourcePageCount()) return nullptr;
    return &SourcePages[static_cast<std::size_t>(number) - 1];
}

std::string SourceDocument::PageText(const SourcePage& page) {
    return page.Inline.empty() ? ObjectText(std::abs(page.PageObject)) : page.Inline;
}

bool SourceDocument::ReadKids(const std::string& nodeText, std::int32_t node,
                              std::vector<PageKid>& kids) {
    ParseCursor cur(nodeText);
    if (!cur.FindKey("Kids", 1)) return false;
    kids.clear();
    cur.SkipSpace();
    if (cur.Peek(1) != "[") {
        // A reference to the array, or (as some writers have it) to the only kid.
        const std::int32_t r = cur.ReadReference();
        if (r == 0) return true;
        std::string target = ObjectText(r);
        const auto at = target.find_first_not_of(" \r\n\t");
        if (at == std::string::npos || target[at] != '[') {
            kids.push_back(PageKid{r, {}});
            return true;
        }
        cur.Load(target.substr(at));
    }
    cur.Advance(1);
    // A kid per "R" at most: one allocation for the thousands of a flat tree.
    kids.reserve(static_cast<std::size_t>(
        std::count(cur.Text().begin() + (cur.GetPos() - 1), cur.Text().end(), 'R')));
    for (;;) {
        cur.SkipSpace();
        const std::string& t = cur.Text();
        const auto i = static_cast<std::size_t>(cur.GetPos() - 1);
        if (i >= t.size() || t[i] == ']') break;
        if (IsDigit(t[i])) {
            // "n g R" with plain numbers and blanks, as nearly every array holds thousands of
            // them, read in place; anything else by the cursor below.
            std::size_t j = i;
            std::int32_t v = 0;
            while (j < t.size() && IsDigit(t[j]) && j - i < 9) v = v * 10 + (t[j++] - '0');
            std::size_t g = j;
            while (g < t.size() && IsWhite(t[g])) ++g;
            std::size_t r = g;
            while (r < t.size() && IsDigit(t[r]) && r - g < 9) ++r;
            std::size_t at = r;
            while (at < t.size() && IsWhite(t[at])) ++at;
            if (g > j && r > g && at > r && at < t.size() && t[at] == 'R') {
                if (v != 0) kids.push_back(PageKid{v, {}});
                cur.SetPos(static_cast<std::int64_t>(at) + 2);
                continue;
            }
        }
        const std::string c = cur.Peek(2);
        if (c == "<<") {
            // The node is the page's parent, unless the page names one itself (the last wins).
            std::string page = cur.ReadValue();
            page.insert(2, " /Parent " + std::to_string(node) + " 0 R");
            kids.push_back(PageKid{0, std::move(page)});
        } else if (IsDigit(c[0])) {
            const std::int64_t before = cur.GetPos();
            if (const std::int32_t r = cur.ReadReference(); r != 0) kids.push_back(PageKid{r, {}});
            if (cur.GetPos() == before) cur.Advance(1);
        } else {
            cur.Advance(1);  // null, or whatever else a damaged array holds
        }
    }
    return true;
}

void SourceDocument::CollectPages(std::int32_t node) {
    SourcePages.clear();
    nodes_.clear();
    // A sound tree reads each object about once.
    const TextBudget budget(textBudget_, bytes_.size());
    std::vector<bool> seen(SourceXref.size(), false);
    // Depth first with a stack of its own, so that no shape of tree runs out of the thread's
    // stack: each entry holds a node's kids and the next one to take.
    struct Level {
        std::vector<PageKid> Kids;
        std::size_t Next = 0;
        std::int32_t Node = 0;  // object number
        std::int32_t Self = 0;  // index in nodes_
    };
    std::vector<Level> path;
    auto enter = [&](std::int32_t n, std::string text) {
        CheckObjectNumber(n);
        if (seen[static_cast<std::size_t>(n)]) Invalid("page tree loops");
        seen[static_cast<std::size_t>(n)] = true;
        Level level;
        level.Node = n;
        if (!ReadKids(text, n, level.Kids)) return;
        level.Self = static_cast<std::int32_t>(nodes_.size());
        nodes_.push_back(ReadWalkNode(std::move(text), path.empty() ? -1 : path.back().Self));
        path.push_back(std::move(level));
    };
    auto add = [&](SourcePage page) {
        if (static_cast<int>(SourcePages.size()) >= kMaxPages)
            throw platform::RunError(platform::kErrOverflow,
                                     platform::ErrorDescription(platform::kErrOverflow));
        page.Node = path.back().Self;
        SourcePages.push_back(std::move(page));
    };
    {
        // The root's count, when sane, sizes the list once; the walk alone decides what is in it.
        std::string root = ObjectText(node);
        ParseCursor cur(root);
        if (cur.FindKey("Count", 1)) {
            const double count = LeadingNumber(cur.ReadValue());
            if (count > 0 && count <= kMaxPages) SourcePages.reserve(static_cast<std::size_t>(count));
        }
        enter(node, std::move(root));
    }
    while (!path.empty()) {
        Level& level = path.back();
        if (level.Next == level.Kids.size()) {
            path.pop_back();
            continue;
        }
        PageKid& kid = level.Kids[level.Next++];
        // A kid with /Kids is a node, any other dictionary a page, whatever its /Type says.
        if (!kid.Inline.empty()) {
            if (!ParseCursor(kid.Inline).FindKey("Kids", 1))
                add(SourcePage{.PageObject = level.Node, .Inline = std::move(kid.Inline)});
            continue;
        }
        std::string text;
        try {
            // Most kids are pages that tell so by their bytes alone.
            const KidKind kind = PeekKid(kid.Object);
            if (kind == KidKind::None) continue;
            if (kind == KidKind::Page) {
                add(SourcePage{.PageObject = kid.Object, .Inline = {}});
                continue;
            }
            text = ObjectText(kid.Object);
        } catch (const platform::RunError&) {
            // A kid that cannot be read is taken for a page that fails when it is asked for, so
            // that a damaged page spoils only itself; a spent budget ends the walk.
            if (overBudget_) throw;
            add(SourcePage{.PageObject = kid.Object, .Inline = {}});
            continue;
        }
        if (text.find("<<") == std::string::npos) continue;  // no dictionary: nothing to read
        ParseCursor cur(std::move(text));
        if (cur.FindKey("Kids", 1))
            enter(kid.Object, cur.Text());
        else
            add(SourcePage{.PageObject = kid.Object, .Inline = {}});
    }
}

SourceDocument::WalkNode SourceDocument::ReadWalkNode(std::string text, std::int32_t parent) {
    WalkNode w;
    w.Parent = parent;
    const auto self = static_cast<std::int32_t>(nodes_.size());
    ParseCursor cur(std::move(text));
    for (std::size_t k = 0; k < kInheritedKeys.size(); ++k) {
        if (cur.FindKey(kInheritedKeys[k], 1)) {
            // The value's text as written, up to where ValueAtCursor would stop reading it.
            const std::int64_t from = cur.GetPos();
            cur.SkipSpace();
            const std::string c = cur.Peek(1);
            if (c == "-" || c == "+" || c == ".")
                ValueAtCursor(cur);
            else
                cur.ReadValue();
            w.Raw[k] = cur.Text().substr(static_cast<std::size_t>(from - 1),
                                         static_cast<std::size_t>(cur.GetPos() - from));
            w.From[k] = self;
        } else if (parent >= 0) {
            w.From[k] = nodes_[static_cast<std::size_t>(parent)].From[k];
        }
    }
    return w;
}

}  // namespace dw
