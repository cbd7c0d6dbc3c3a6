/*
 * Compares the texts a refused save kept for each box, with outer blanks trimmed, to decide
 * whether the record found is still the one read and which typed texts clash or went unstored, and
 * builds the message pieces that name them. FindRecord looks only at key boxes; the lists quote
 * through QuotedText, so a password's text is never shown.
 */
#include "records/refused_edits.h"

#include "platform/text.h"

namespace records {
namespace {

using platform::Trim;

}  // namespace

bool BoxTextsDiffer(std::string_view a, std::string_view b) {
    return Trim(a) != Trim(b);
}

bool RefusedBox::Typed() const {
    return BoxTextsDiffer(typed, read);
}

FoundRecord FindRecord(bool readInUse, bool nowInUse, bool nowExists,
                       const std::vector<RefusedBox>& boxes) {
    if (!nowInUse) {
        // Empty when read and empty now: the same free place.
        if (!readInUse) return FoundRecord::kSame;
        return nowExists ? FoundRecord::kEmptied : FoundRecord::kGone;
    }
    // Empty when read but in use now: filled elsewhere, so another record.
    if (!readInUse) return FoundRecord::kAnother;
    // Only key boxes decide, and typed text is ignored: read "MILANO", now "ROMA" gives kAnother.
    for (const RefusedBox& b : boxes)
        if (b.key && BoxTextsDiffer(b.read, b.now)) return FoundRecord::kAnother;
    return FoundRecord::kSame;
}

std::string QuotedText(const RefusedBox& box, std::string_view text) {
    const std::string t = Trim(text);
    // Emptiness is tested before hidden, so an unset password reads "(vuoto)".
    if (t.empty()) return "(vuoto)";
    return box.hidden ? "(non mostrata)" : t;
}

std::string RecordIdentity(const std::vector<RefusedBox>& boxes, bool now) {
    std::string joined;
    for (const RefusedBox& b : boxes) {
        // Hidden and blank key boxes add nothing: "MILANO" and "F205" give "\"MILANO, F205\"".
        if (!b.key || b.hidden) continue;
        const std::string t = Trim(now ? b.now : b.read);
        if (t.empty()) continue;
        joined += (joined.empty() ? "" : ", ") + t;
    }
    return joined.empty() ? "un record senza nome n\xE9 codice" : "\"" + joined + "\"";
}

bool Clashes(const RefusedBox& box) {
    // A box typed as the other desk stored it needs nothing carried.
    return box.Typed() && BoxTextsDiffer(box.typed, box.now) && BoxTextsDiffer(box.now, box.read);
}

std::string ClashList(const std::vector<RefusedBox>& boxes) {
    std::string lines;
    for (const RefusedBox& b : boxes) {
        if (!Clashes(b)) continue;
        // Neither password may be shown: the line says only that both desks changed it.
        if (b.hidden)
            lines += "\n- " + b.name + ": cambiata in tutte e due le postazioni";
        else
            lines += "\n- " + b.name + ": " + QuotedText(b, b.now) +
                     " (scritto qui: " + QuotedText(b, b.typed) + ")";
    }
    return lines;
}

std::string NotStoredList(const std::vector<RefusedBox>& boxes) {
    std::string lost;
    for (const RefusedBox& b : boxes)
        if (b.Typed()) lost += "\n- " + b.name + ": " + QuotedText(b, b.typed);
    return lost.empty() ? lost : "\n\nNon sono stati memorizzati questi valori scritti qui:" + lost;
}

}  // namespace records
