// The page tree of a source PDF: the walk that finds its pages in reading order, the nodes met
// on the way, and the values a page inherits from them.
#include "pdf/reader/page_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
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

// Lends the walk's count of object text read to the object loader for one stretch of the walk,
// and takes it back grown: the walk reads each object about once over all the calls that take
// it on, and the loader holds that count to a small multiple of the file.
class WalkBudget {
  public:
    WalkBudget(std::int64_t& loader, std::int64_t& walk)
        : loader_(loader), walk_(walk), before_(loader) {
        loader_ = walk_;
    }
    ~WalkBudget() {
        walk_ = std::max<std::int64_t>(loader_, walk_);
        loader_ = before_;
    }
    WalkBudget(const WalkBudget&) = delete;
    WalkBudget& operator=(const WalkBudget&) = delete;

  private:
    std::int64_t& loader_;
    std::int64_t& walk_;
    const std::int64_t before_;
};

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
        page.Node >= static_cast<std::int32_t>(walk_.Nodes.size()))
        return {};
    const std::int32_t from = walk_.Nodes[static_cast<std::size_t>(page.Node)].From[k];
    if (from < 0) return {};
    // Resolved once per node, so that the pages of a large node do not each read it again.
    WalkNode& node = walk_.Nodes[static_cast<std::size_t>(from)];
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
    StartWalk(pages);
    std::string rest;
    NodeKids kids;
    bool hasKids = false;
    std::int64_t counted = -1;
    {
        const WalkBudget budget(textBudget_, walk_.Budget);
        hasKids = ReadKids(ObjectText(pages), pages, kids, &rest);
        if (hasKids) counted = RootCount(rest, kids);
    }
    // The walk begins at the root just read.
    walk_.Entries = 1;
    if (hasKids)
        PushNode(pages, std::move(kids), rest);
    else
        walk_.Ended = true;
    if (counted < 0) {
        WalkToTheEnd();
    } else {
        pageCount_ = static_cast<std::int16_t>(std::min<std::int64_t>(counted, kMaxPages));
        // The first page is found at once, as nearly every caller asks for it next, and a tree
        // that gives none is no tree.
        if (pageCount_ > 0) {
            try {
                WalkOn(1);
            } catch (const platform::RunError&) {
                // Only the reading's decoding allowance stops the walk without ending it (WalkOn
                // keeps every other fault): no fault of the file, and the next reading goes on.
            }
        }
        if (SourcePages.empty() && walk_.Ended) {
            pageCount_ = 0;
            if (walk_.Fault) throw *walk_.Fault;
            if (counted > 0) Invalid("no page found in the page tree");
        }
        if (counted > kMaxPages)
            throw platform::RunError(platform::kErrOverflow,
                                     platform::ErrorDescription(platform::kErrOverflow));
        return;
    }
    // A tree that says it has pages but gives none could not be read.
    if (SourcePages.empty()) {
        ParseCursor node(rest);
        if (!node.FindKey("Count", 1) || LeadingNumber(node.ReadValue()) != 0)
            Invalid("no page found in the page tree");
    }
}

void SourceDocument::StartWalk(std::int32_t node) {
    SourcePages.clear();
    pageCount_ = 0;
    walk_ = PageWalk{};
    walk_.Root = node;
}

void SourceDocument::WalkToTheEnd() {
    WalkOn(static_cast<std::size_t>(kMaxPages) + 1);
    // A budget that ran out fails the reading whatever it found.
    if (walk_.Fault && overBudget_) SourcePages.clear();
    pageCount_ = static_cast<std::int16_t>(SourcePages.size());
    if (walk_.Fault) throw *walk_.Fault;
}

SourcePage* SourceDocument::Page(int number) {
    if (number < 1 || number > SourcePageCount()) return nullptr;
    const auto n = static_cast<std::size_t>(number);
    if (n > SourcePages.size()) WalkOn(n);
    if (n <= SourcePages.size()) return &SourcePages[n - 1];
    if (walk_.Fault) throw *walk_.Fault;
    return nullptr;
}

platform::RunError SourceDocument::MissingPage(int number) const {
    return platform::RunError(
        platform::kErrInvalidData,
        platform::ErrorDescription(platform::kErrInvalidData) + ": page " + std::to_string(number) +
            " is not in the page tree, which counts " + std::to_string(SourcePageCount()));
}

std::string SourceDocument::PageText(const SourcePage& page) {
    return page.Inline.empty() ? ObjectText(std::abs(page.PageObject)) : page.Inline;
}

bool SourceDocument::ReadKids(std::string nodeText, std::int32_t node, NodeKids& kids,
                              std::string* rest) {
    // The text moves into the cursor: a flat tree's root holds its thousands of kids.
    ParseCursor cur(std::move(nodeText));
    if (!cur.FindKey("Kids", 1)) {
        if (rest) *rest = cur.Text();
        return false;
    }
    kids.Kids.clear();
    kids.Inline.clear();
    cur.SkipSpace();
    // Where the array stands in the node's text, while it holds nothing but references.
    std::size_t arrayAt = std::string::npos;
    if (cur.Peek(1) == "[") {
        arrayAt = static_cast<std::size_t>(cur.GetPos() - 1);
    } else {
        if (rest) *rest = cur.Text();
        // A reference to the array, or (as some writers have it) to the only kid.
        const std::int32_t r = cur.ReadReference();
        if (r == 0) return true;
        std::string target = ObjectText(r);
        const auto at = target.find_first_not_of(" \r\n\t");
        if (at == std::string::npos || target[at] != '[') {
            kids.Kids.push_back(PageKid{.Object = r});
            return true;
        }
        target.erase(0, at);
        cur.Load(std::move(target));
    }
    cur.Advance(1);
    const std::string& t = cur.Text();  // the cursor reads no other text below
    // A kid per "R" at most: one allocation for the thousands of a flat tree.
    kids.Kids.reserve(
        static_cast<std::size_t>(std::count(t.begin() + (cur.GetPos() - 1), t.end(), 'R')));
    for (auto i = static_cast<std::size_t>(cur.GetPos() - 1);;) {
        while (i < t.size() && IsWhite(t[i])) ++i;
        if (i >= t.size() || t[i] == ']') {
            // The rest of the node, its other keys, without the array that may hold thousands
            // of kids: each of them is found with no kid read again.
            if (rest && arrayAt != std::string::npos) {
                *rest = i < t.size() ? t.substr(0, arrayAt) + "[]" + t.substr(i + 1) : t;
            }
            break;
        }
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
                if (v != 0) kids.Kids.push_back(PageKid{.Object = v});
                i = at + 1;
                continue;
            }
        }
        // Anything but "n g R": the node is read whole.
        if (rest && arrayAt != std::string::npos) *rest = t;
        arrayAt = std::string::npos;
        cur.SetPos(static_cast<std::int64_t>(i) + 1);
        const std::string c = cur.Peek(2);
        if (c == "<<") {
            // The node is the page's parent, unless the page names one itself (the last wins).
            std::string page = cur.ReadValue();
            page.insert(2, " /Parent " + std::to_string(node) + " 0 R");
            kids.Kids.push_back(PageKid{.Inline = static_cast<std::int32_t>(kids.Inline.size())});
            kids.Inline.push_back(std::move(page));
        } else if (IsDigit(c[0])) {
            const std::int64_t before = cur.GetPos();
            if (const std::int32_t r = cur.ReadReference(); r != 0)
                kids.Kids.push_back(PageKid{.Object = r});
            if (cur.GetPos() == before) cur.Advance(1);
        } else {
            cur.Advance(1);  // null, or whatever else a damaged array holds
        }
        i = static_cast<std::size_t>(cur.GetPos() - 1);
    }
    return true;
}

KidRole SourceDocument::ClassifyKid(const PageKid& kid, const NodeKids& kids, std::string& text) {
    // A kid with /Kids is a node, any other dictionary a page, whatever its /Type says; a node
    // written inside /Kids is not followed.
    if (kid.Inline >= 0)
        return ParseCursor(kids.Inline[static_cast<std::size_t>(kid.Inline)]).FindKey("Kids", 1)
                   ? KidRole::Nothing
                   : KidRole::Page;
    try {
        // Most kids are pages that tell so by their bytes alone.
        const KidKind kind = PeekKid(kid.Object);
        if (kind == KidKind::None) return KidRole::Nothing;
        if (kind == KidKind::Page) return KidRole::Page;
        text = ObjectText(kid.Object);
    } catch (const platform::RunError&) {
        // A kid that cannot be read spoils only itself, unless a budget ran out.
        if (overBudget_) throw;
        return KidRole::Page;
    }
    if (text.find("<<") == std::string::npos) return KidRole::Nothing;
    // Whether /Kids is one of its keys is left to ReadKids, which reads them anyway; a name
    // escape may spell it.
    return text.find("/Kids") == std::string::npos && text.find('#') == std::string::npos
               ? KidRole::Page
               : KidRole::Node;
}

namespace {

// A node's /Count as a plain number of pages, or -1.
std::int64_t NodeCount(const std::string& nodeText) {
    ParseCursor cur(nodeText);
    if (!cur.FindKey("Count", 1)) return -1;
    std::string v;
    try {
        v = cur.ReadValue();
    } catch (const platform::RunError&) {
        return -1;  // a number that no Long holds, or no number: the tree is counted instead
    }
    if (v.empty() || v.size() > 9 || !std::all_of(v.begin(), v.end(), IsDigit)) return -1;
    return std::stoll(v);
}

}  // namespace

std::int64_t SourceDocument::RootCount(const std::string& rest, NodeKids& kids) {
    // A page takes an object of its own unless it is written inside /Kids.
    const std::int64_t count = NodeCount(rest);
    if (count < 0 || count > static_cast<std::int64_t>(SourceXref.size() + kids.Inline.size()))
        return -1;
    std::vector<bool> named(SourceXref.size(), false);
    for (const PageKid& kid : kids.Kids) {
        if (kid.Inline >= 0) continue;
        const auto k = static_cast<std::size_t>(kid.Object);
        if (kid.Object <= 0 || k >= named.size() || named[k] || kid.Object == walk_.Root ||
            SourceXref[k].EntryKind == 0)
            return -1;
        named[k] = true;
    }
    // The count holds where the kids' own counts add up to it: a count that lies would give
    // pages the tree does not hold, or hide pages it holds. A lie further down is the walk's to
    // find, page by page.
    try {
        return CountKids(kids) == count ? count : -1;
    } catch (const platform::RunError&) {
        if (!decodeSpent_) throw;
        // The kids' streams decode to more than one reading allows, so not every kid is told:
        // one left may be a node of any number of pages, whatever those told are. Nothing this
        // reading holds tells the count true, and no later reading may change what GetInfo
        // answered, so the file is refused.
        Invalid("the page tree's root counts " + std::to_string(count) +
                " pages, and its kids' own counts take more decoding than one reading allows");
    }
}

std::int64_t SourceDocument::CountKids(NodeKids& kids) {
    // Kids in object streams are told apart stream by stream: each stream is decoded once for
    // all its kids, and let go after them unless it was held before, so that counting a flat tree
    // of thousands of kids holds one stream at a time.
    std::vector<std::uint32_t> order;   // the kids stored directly, in their order
    std::vector<std::uint64_t> packed;  // the others: their stream, then their index
    order.reserve(kids.Kids.size());    // pages of either left untouched cost nothing
    packed.reserve(kids.Kids.size());
    for (std::size_t i = 0; i < kids.Kids.size(); ++i) {
        const PageKid& kid = kids.Kids[i];
        const SourceXrefEntry* e =
            kid.Object > 0 && static_cast<std::size_t>(kid.Object) < SourceXref.size()
                ? &SourceXref[static_cast<std::size_t>(kid.Object)]
                : nullptr;
        if (e && e->EntryKind == 2)
            packed.push_back(static_cast<std::uint64_t>(e->ContainerStream) << 32 | i);
        else
            order.push_back(static_cast<std::uint32_t>(i));
    }
    if (!std::is_sorted(packed.begin(), packed.end())) std::sort(packed.begin(), packed.end());
    std::int64_t sum = 0;
    const auto tell = [&](PageKid& kid) {
        std::string text;
        kid.Role = ClassifyKid(kid, kids, text);
        if (sum < 0 || kid.Role == KidRole::Nothing) return;
        // A kid's own count: 1 for a page, a node's /Count as a plain number.
        if (kid.Role == KidRole::Node && ParseCursor(text).FindKey("Kids", 1)) {
            const std::int64_t own = NodeCount(text);
            sum = own < 0 ? -1 : sum + own;
        } else {
            kid.Role = KidRole::Page;
            ++sum;
        }
    };
    for (const std::uint32_t i : order) tell(kids.Kids[i]);
    const auto streamOf = [&](std::size_t at) {
        return static_cast<std::int32_t>(packed[at] >> 32);
    };
    for (std::size_t at = 0; at < packed.size();) {
        const std::int32_t stream = streamOf(at);
        const bool held = streams_.contains(stream);
        std::size_t end = at;
        while (end < packed.size() && streamOf(end) == stream) ++end;
        // Several kids of one stream are told at one look at all its objects.
        if (end - at > 1 && !hintedStreams_.contains(stream)) {
            try {
                if (const ObjectStream* s = LoadObjectStream(stream)) {
                    hintedStreams_.insert(stream);
                    HintKids(stream, *s);
                }
            } catch (const platform::RunError&) {
                if (overBudget_) throw;  // else each kid fails on its own below
            }
        }
        for (; at < end; ++at) tell(kids.Kids[packed[at] & 0xFFFFFFFF]);
        if (!held) LetGo(stream);
    }
    return sum;
}

void SourceDocument::PushNode(std::int32_t n, NodeKids kids, const std::string& rest) {
    PageWalk& w = walk_;
    if (w.OnPath.size() < SourceXref.size()) w.OnPath.resize(SourceXref.size());
    PageWalk::Level level;
    level.Node = n;
    level.Kids = std::move(kids);
    level.Self = static_cast<std::int32_t>(w.Nodes.size());
    w.Nodes.push_back(ReadWalkNode(rest, w.Path.empty() ? -1 : w.Path.back().Self));
    w.OnPath[static_cast<std::size_t>(n)] = true;
    w.Path.push_back(std::move(level));
}

void SourceDocument::WalkOn(std::size_t wanted) {
    PageWalk& w = walk_;
    if (w.Ended || SourcePages.size() >= wanted) return;
    const WalkBudget budget(textBudget_, w.Budget);
    // A sound tree enters each node once; one that names its nodes again and again (each level
    // twice the one above) is stopped long before it repeats itself past reason.
    const std::int64_t maxEntries = static_cast<std::int64_t>(SourceXref.size()) + kMaxPages;
    // Enters object n when it is a node (it has /Kids); false when it is not.
    const auto enter = [&](std::int32_t n, std::string text) {
        CheckObjectNumber(n);
        NodeKids kids;
        std::string rest;
        if (!ReadKids(std::move(text), n, kids, &rest)) return false;
        if (static_cast<std::size_t>(n) < w.OnPath.size() && w.OnPath[static_cast<std::size_t>(n)])
            Invalid("page tree loops");
        if (++w.Entries > maxEntries)
            Invalid("page tree nodes entered more than " + std::to_string(maxEntries) + " times");
        PushNode(n, std::move(kids), rest);
        return true;
    };
    const auto add = [&](SourcePage page) {
        if (static_cast<int>(SourcePages.size()) >= kMaxPages)
            throw platform::RunError(platform::kErrOverflow,
                                     platform::ErrorDescription(platform::kErrOverflow));
        page.Node = w.Path.back().Self;
        SourcePages.push_back(std::move(page));
    };
    const auto end = [&] {
        w.Ended = true;
        w.Path = {};
        w.OnPath = {};
    };
    try {
        // Depth first with a stack of its own, so that no shape of tree runs out of the
        // thread's stack: each level holds a node's kids and the next one to take.
        // A kid is taken (its level's Next moved on) only once it is done with, so that a walk
        // stopped by the reading's allowance takes it again in the next reading.
        while (!w.Path.empty() && SourcePages.size() < wanted) {
            const std::size_t depth = w.Path.size() - 1;
            PageWalk::Level& level = w.Path.back();
            if (level.Next == level.Kids.Kids.size()) {
                w.OnPath[static_cast<std::size_t>(level.Node)] = false;
                w.Path.pop_back();
                continue;
            }
            const std::size_t at = level.Next;
            PageKid kid = level.Kids.Kids[at];
            std::string text;
            bool read = true;
            if (kid.Role == KidRole::Unknown) {
                kid.Role = ClassifyKid(kid, level.Kids, text);
            } else if (kid.Role == KidRole::Node) {
                // Told apart when the root was counted: a node that cannot be read now is a page
                // that fails when it is asked for, as ClassifyKid has it.
                try {
                    text = ObjectText(kid.Object);
                } catch (const platform::RunError&) {
                    if (overBudget_) throw;
                    read = false;
                }
            }
            const bool entered =
                kid.Role == KidRole::Node && read && enter(kid.Object, std::move(text));
            PageWalk::Level& taken = w.Path[depth];  // entering a node moves the levels
            taken.Next = at + 1;
            if (entered || kid.Role == KidRole::Nothing) continue;
            if (kid.Inline < 0)
                add(SourcePage{.PageObject = kid.Object, .Inline = {}});
            else
                add(SourcePage{
                    .PageObject = taken.Node,
                    .Inline = std::move(taken.Kids.Inline[static_cast<std::size_t>(kid.Inline)])});
        }
        if (w.Path.empty()) end();
    } catch (const platform::RunError& e) {
        // The reading's decoding allowance is spent: the walk waits where it stands.
        if (decodeSpent_) throw;
        w.Fault = e;
        end();
    } catch (const std::bad_alloc&) {
        w.Fault = platform::RunError(7, "Out of memory");
        end();
    }
}

WalkNode SourceDocument::ReadWalkNode(const std::string& text, std::int32_t parent) {
    WalkNode w;
    const auto self = static_cast<std::int32_t>(walk_.Nodes.size());
    ParseCursor cur(text);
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
            w.From[k] = walk_.Nodes[static_cast<std::size_t>(parent)].From[k];
        }
    }
    return w;
}

}  // namespace dw
