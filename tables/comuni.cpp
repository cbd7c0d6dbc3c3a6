/*
 * Cuts comuni.dat record texts into their 27 fixed-width fields and joins them back, counts the
 * archive's whole records, tests a record against a search criterion and holds the region and
 * province lists that the archive form offers. CutComune and JoinComune walk the same width table,
 * so the form reads a record with one and writes it back with the other. ShellSortByName works on
 * parallel name and record-number vectors whose entry 0 takes no part in the order.
 */
#include "tables/comuni.h"

#include <utility>

#include "tables/layout.h"

namespace tables {

// Each row's first three characters are its abbreviation: the region search takes them as its key,
// and RegionName maps an abbreviation back to the name.
const std::array<Region, 21> kRegions = {{
    {"VDA VALLE D'AOSTA", "VDA", "VALLE D'AOSTA"},
    {"PIE PIEMONTE", "PIE", "PIEMONTE"},
    {"LOM LOMBARDIA", "LOM", "LOMBARDIA"},
    {"TAA TRENTINO ALTO ADIGE", "TAA", "TRENTINO ALTO ADIGE"},
    {"VEN VENETO", "VEN", "VENETO"},
    {"FVG FRIULI VENEZIA GIULIA", "FVG", "FRIULI VENEZIA GIULIA"},
    {"LIG LIGURIA", "LIG", "LIGURIA"},
    {"EMR EMILIA ROMAGNA", "EMR", "EMILIA ROMAGNA"},
    {"TOS TOSCANA", "TOS", "TOSCANA"},
    {"MAR MARCHE", "MAR", "MARCHE"},
    {"LAZ LAZIO", "LAZ", "LAZIO"},
    {"UMB UMBRIA", "UMB", "UMBRIA"},
    {"ABR ABRUZZO", "ABR", "ABRUZZO"},
    {"MOL MOLISE", "MOL", "MOLISE"},
    {"CAM CAMPANIA", "CAM", "CAMPANIA"},
    {"PUG PUGLIA", "PUG", "PUGLIA"},
    {"BAS BASILICATA", "BAS", "BASILICATA"},
    {"CAL CALABRIA", "CAL", "CALABRIA"},
    {"SIC SICILIA", "SIC", "SICILIA"},
    {"SAR SARDEGNA", "SAR", "SARDEGNA"},
    {"EST ESTERO", "EST", "ESTERO"},
}};

// Each row starts with a two-letter code and a blank; the province search takes those first two
// characters as its key.
const std::array<const char*, 104> kProvinceRows = {
    "AG AGRIGENTO",     "AL ALESSANDRIA",   "AN ANCONA",        "AO AOSTA",
    "AP ASCOLI PICENO", "AQ AQUILA",        "AR AREZZO",        "AT ASTI",
    "AV AVELLINO",      "BA BARI",          "BG BERGAMO",       "BL BELLUNO",
    "BN BENEVENTO",     "BI BIELLA",        "BO BOLOGNA",       "BR BRINDISI",
    "BS BRESCIA",       "BZ BOLZANO",       "CA CAGLIARI",      "CL CALTANISSETTA",
    "CB CAMPOBASSO",    "CE CASERTA",       "CT CATANIA",       "CZ CATANZARO",
    "CH CHIETI",        "CO COMO",          "CS COSENZA",       "CR CREMONA",
    "KR CROTONE",       "CN CUNEO",         "EE ESTERO",        "EN ENNA",
    "FE FERRARA",       "FI FIRENZE",       "FG FOGGIA",        "FO FORLI",
    "FR FROSINONE",     "GE GENOVA",        "GO GORIZIA",       "GR GROSSETO",
    "IM IMPERIA",       "IS ISERNIA",       "SP LA SPEZIA",     "LT LATINA",
    "LE LECCE",         "LC LECCO",         "LI LIVORNO",       "LO LODI",
    "LU LUCCA",         "MC MACERATA",      "ME MESSINA",       "MI MILANO",
    "MN MANTOVA",       "MO MODENA",        "MS MASSA",         "MT MATERA",
    "NA NAPOLI",        "NO NOVARA",        "NU NUORO",         "OR ORISTANO",
    "PA PALERMO",       "PC PIACENZA",      "PD PADOVA",        "PE PESCARA",
    "PG PERUGIA",       "PI PISA",          "PN PORDENONE",     "PR PARMA",
    "PS PESARO",        "PT PISTOIA",       "PV PAVIA",         "PO PRATO",
    "PZ POTENZA",       "RA RAVENNA",       "RC REGGIO CALABRIA", "RE REGGIO EMILIA",
    "RG RAGUSA",        "RI RIETI",         "RN RIMINI",        "RM ROMA",
    "RO ROVIGO",        "SA SALERNO",       "SI SIENA",         "SO SONDRIO",
    "SR SIRACUSA",      "SS SASSARI",       "SV SAVONA",        "TA TARANTO",
    "TE TERAMO",        "TN TRENTO",        "TO TORINO",        "TP TRAPANI",
    "TR TERNI",         "TS TRIESTE",       "TV TREVISO",       "UD UDINE",
    "VA VARESE",        "VC VERCELLI",      "VE VENEZIA",       "VI VICENZA",
    "VB VERBANIA",      "VR VERONA",        "VT VITERBO",       "VV VIBO VALENTIA",
};

ComuneFields CutComune(std::string_view text) {
    ComuneFields fields;
    // Index 0 holds the "$" that JoinComune writes, so field 1 starts at index 1; a record not in
    // use gives blank fields instead of its old text.
    const bool inUse = InUse(text);
    std::size_t pos = 1;
    for (int f = 1; f <= kComuneFields; ++f) {
        const auto width = static_cast<std::size_t>(kComuneFieldWidth[f]);
        // pos moves on by each field's width even past the end of the text, so a short text leaves
        // the later fields empty and shortens the one it cuts. Example: field 3 starts at 1 + 4 +
        // 5 = 10 and takes 24 characters.
        if (!inUse)
            fields[f].assign(width, ' ');
        else if (pos < text.size())
            fields[f] = std::string(text.substr(pos, width));
        pos += width;
    }
    return fields;
}

std::string JoinComune(const ComuneFields& fields) {
    // The "$" plus widths summing to 184 gives the 185 characters; the rest of the 200-byte record
    // is not part of the text.
    std::string text = "$";
    for (int f = 1; f <= kComuneFields; ++f)
        text += Fit(fields[f], static_cast<std::size_t>(kComuneFieldWidth[f]));
    return text;
}

int ComuneRecordCount(std::int64_t fileLength) {
    // Only whole records count: a 1,050-byte file gives 1050 / 200 = 5 records and the last 50
    // bytes are ignored; zero or a negative length gives 0.
    if (fileLength <= 0) return 0;
    const std::int64_t n = fileLength / kComuniRecLen;
    // The count stops at 32767 because record numbers are 16-bit.
    return n > kMaxRecordNumber ? kMaxRecordNumber : static_cast<int>(n);
}

bool ComuneMatches(const ComuneFields& fields, Criterion criterion, std::string_view key) {
    // Compares the first key.size() characters of the field with the key; a field shorter than the
    // key is compared whole and fails, and an empty key matches every field.
    const auto begins = [&](int f) { return std::string_view(fields[f]).substr(0, key.size()) == key; };
    switch (criterion) {
        // Region and province need the whole field equal, blanks included: field 6 is three
        // characters wide like a region key, field 4 two wide like a province key.
        case Criterion::kRegion: return fields[6] == key;
        case Criterion::kProvince: return fields[4] == key;
        case Criterion::kName: return begins(3);
        case Criterion::kPrefix: return begins(8);
        case Criterion::kCap: return begins(5);
        // kNone, and any value outside the enum, matches nothing.
        case Criterion::kNone: break;
    }
    return false;
}

std::string RegionName(std::string_view abbreviation) {
    for (const Region& r : kRegions)
        if (abbreviation == r.abbreviation) return r.name;
    // Any unknown abbreviation, an empty one included, gives 16 blanks rather than an empty text.
    return std::string(16, ' ');
}

std::vector<int> ShellSortByName(std::vector<std::string> names, std::vector<int> numbers) {
    // count is the last index; entry 0 is never compared, so an empty vector gives -1 and no pass
    // runs. Example with names "", C, A, B: count 3, only gap 1, and the steps leave A, B, C with
    // their record numbers moved alongside.
    const int count = static_cast<int>(names.size()) - 1;
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int j = 1; j <= count - gap; ++j) {
            // The inner loop walks back by gap as insertion does; the strict > keeps equal names
            // from swapping.
            for (int i = j; i >= 1 && names[i] > names[i + gap]; i -= gap) {
                std::swap(names[i], names[i + gap]);
                std::swap(numbers[i], numbers[i + gap]);
            }
        }
    }
    // Entry 0 is dropped from the answer; an empty numbers vector gives an empty answer.
    return {numbers.begin() + (numbers.empty() ? 0 : 1), numbers.end()};
}

}  // namespace tables
