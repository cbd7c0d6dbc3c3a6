#include "tables/refused_save.h"

#include "platform/paths.h"
#include "records/record_files.h"
#include "tables/layout.h"

namespace tables {
namespace {

bool Differ(const std::string& a, const std::string& b) { return Trim(a) != Trim(b); }

FoundRecord Classify(const RefusedSave& save) {
    if (!save.nowText) return FoundRecord::kUnreadable;
    if (!InUse(*save.nowText)) {
        // Empty when read and empty now: the same free place.
        if (!save.readInUse) return FoundRecord::kSame;
        return save.nowExists ? FoundRecord::kEmptied : FoundRecord::kGone;
    }
    if (!save.readInUse) return FoundRecord::kAnother;
    for (const RefusedBox& b : save.boxes)
        if (b.key && Differ(b.read, b.now)) return FoundRecord::kAnother;
    return FoundRecord::kSame;
}

// A box's text as a message quotes it.
std::string ValueText(const std::string& text) {
    const std::string t = Trim(text);
    return t.empty() ? "(vuoto)" : t;
}

// A record as the boxes that identify it show it.
std::string Identity(const std::vector<RefusedBox>& boxes, bool now) {
    std::string joined;
    for (const RefusedBox& b : boxes) {
        if (!b.key) continue;
        const std::string t = Trim(now ? b.now : b.read);
        if (t.empty()) continue;
        joined += (joined.empty() ? "" : ", ") + t;
    }
    return joined.empty() ? "un record senza nome n\xE9 codice" : "\"" + joined + "\"";
}

}  // namespace

bool RefusedBox::Typed() const { return Differ(typed, read); }

RefusedSaveAnswer AnswerRefusedSave(const RefusedSave& save) {
    RefusedSaveAnswer answer;
    answer.found = Classify(save);
    answer.carried.assign(save.boxes.size(), false);
    std::string& m = answer.message;
    m = "Il record " + std::to_string(save.record) + " del file " +
        platform::ShownPath(save.windowsPath);
    const char* const kNothingStored = "Nulla \xE8 stato memorizzato";
    switch (answer.found) {
        case FoundRecord::kSame: {
            std::string clashes;
            bool carried = false;
            for (std::size_t i = 0; i < save.boxes.size(); ++i) {
                const RefusedBox& b = save.boxes[i];
                // A box typed as the other desk stored it needs nothing carried.
                if (!b.Typed() || !Differ(b.typed, b.now)) continue;
                if (Differ(b.now, b.read)) {
                    clashes += "\n- " + b.name + ": " + ValueText(b.now) + " (scritto qui: " +
                               ValueText(b.typed) + ")";
                    continue;
                }
                answer.carried[i] = true;
                carried = true;
            }
            m += " \xE8 stato cambiato da un'altra postazione dopo la lettura: nulla \xE8 stato "
                 "memorizzato e il modulo mostra il record com'\xE8 ora";
            m += carried ? ", con le modifiche fatte qui. Memorizzare di nuovo per confermarle."
                         : ".";
            if (!clashes.empty())
                m += "\n\nAnche l'altra postazione ha cambiato questi campi, che ora mostrano il "
                     "suo valore; quello scritto qui non \xE8 stato memorizzato:" +
                     clashes;
            return answer;
        }
        case FoundRecord::kAnother:
            m += " \xE8 stato cambiato da un'altra postazione dopo la lettura e ora \xE8 un altro "
                 "record: ";
            m += save.readInUse ? "conteneva " + Identity(save.boxes, false) : "era vuoto";
            m += ", ora contiene " + Identity(save.boxes, true) + ". " + kNothingStored +
                 " e il modulo mostra il record com'\xE8 ora.";
            break;
        case FoundRecord::kEmptied:
            m += " \xE8 stato svuotato da un'altra postazione dopo la lettura. " +
                 std::string(kNothingStored) + " e il modulo mostra il record vuoto.";
            break;
        case FoundRecord::kGone:
            m += " non c'\xE8 pi\xF9: un'altra postazione ha cambiato il file dopo la lettura. " +
                 std::string(kNothingStored) + " e il modulo mostra il record vuoto.";
            break;
        case FoundRecord::kUnreadable:
            m += " non si pu\xF2 leggere: \xE8 stato cambiato dopo la lettura e ora \xE8 "
                 "danneggiato (errore di lettura tipo" +
                 records::MessageNumber(static_cast<long long>(save.readError)) + "). " +
                 kNothingStored + " e il modulo si chiude.";
            break;
    }
    // Nothing typed here goes onto a record other than the one read: each typed text is named.
    std::string lost;
    for (const RefusedBox& b : save.boxes)
        if (b.Typed()) lost += "\n- " + b.name + ": " + ValueText(b.typed);
    if (!lost.empty()) m += "\n\nNon sono stati memorizzati questi valori scritti qui:" + lost;
    return answer;
}

}  // namespace tables
