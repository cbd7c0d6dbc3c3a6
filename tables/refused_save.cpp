/*
 * Builds the one message and the per-box carry flags shown after a save was refused because the
 * record changed. Classify sorts the record found into a FoundRecord case, with the boxes, through
 * the records procedures. AnswerRefusedSave starts the message with the record number and the
 * shown path, then adds the sentence for that case. Only the kSame case marks boxes as carried and
 * adds the clash list. The other cases end with the list of typed texts that were not stored.
 */
#include "tables/refused_save.h"

#include "platform/paths.h"
#include "records/record_files.h"
#include "tables/layout.h"

namespace tables {
namespace {

FoundRecord Classify(const RefusedSave& save) {
    // With no whole text there is nothing to compare, so the record counts as unreadable whatever
    // nowExists says.
    if (!save.nowText) return FoundRecord::kUnreadable;
    return records::FindRecord(save.readInUse, InUse(*save.nowText), save.nowExists, save.boxes);
}

}  // namespace

RefusedSaveAnswer AnswerRefusedSave(const RefusedSave& save) {
    RefusedSaveAnswer answer;
    answer.found = Classify(save);
    // Every flag starts false, and only the kSame case below sets any, so a record of any other
    // kind never receives a typed text.
    answer.carried.assign(save.boxes.size(), false);
    std::string& m = answer.message;
    m = "Il record " + std::to_string(save.record) + " del file " +
        platform::ShownPath(save.windowsPath);
    const char* const kNothingStored = "Nulla \xE8 stato memorizzato";
    switch (answer.found) {
        case FoundRecord::kSame: {
            bool carried = false;
            for (std::size_t i = 0; i < save.boxes.size(); ++i) {
                const RefusedBox& b = save.boxes[i];
                // A box typed as the other desk stored it needs nothing carried.
                if (!b.Typed() || !records::BoxTextsDiffer(b.typed, b.now) || records::Clashes(b))
                    continue;
                answer.carried[i] = true;
                carried = true;
            }
            const std::string clashes = records::ClashList(save.boxes);
            m += " \xE8 stato cambiato da un'altra postazione dopo la lettura: nulla \xE8 stato "
                 "memorizzato e il modulo mostra il record com'\xE8 ora";
            // Whether any box was carried decides if the user is asked to save again to confirm.
            m += carried ? ", con le modifiche fatte qui. Memorizzare di nuovo per confermarle."
                         : ".";
            if (!clashes.empty())
                m += "\n\nAnche l'altra postazione ha cambiato questi campi, che ora mostrano il "
                     "suo valore; quello scritto qui non \xE8 stato memorizzato:" +
                     clashes;
            // Returns here, so the not-stored list added at the end is appended only for the other
            // four cases.
            return answer;
        }
        case FoundRecord::kAnother:
            m += " \xE8 stato cambiato da un'altra postazione dopo la lettura e ora \xE8 un altro "
                 "record: ";
            // A record read empty has no identity to quote, so the message says it was empty
            // instead.
            m += save.readInUse ? "conteneva " + records::RecordIdentity(save.boxes, false)
                                : "era vuoto";
            m += ", ora contiene " + records::RecordIdentity(save.boxes, true) + ". " +
                 kNothingStored + " e il modulo mostra il record com'\xE8 ora.";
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
    m += records::NotStoredList(save.boxes);
    return answer;
}

}  // namespace tables
