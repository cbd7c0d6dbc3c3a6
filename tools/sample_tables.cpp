// Writes the sample office's reference tables under the data path C:\WQORM (the drives root from
// QORM_DRIVES or the settings): a few rows in each table, joined by the same record layouts that
// the desktop's forms read and write.
//   QORM_DRIVES=<root> sample_tables
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "records/record_files.h"
#include "tables/comuni.h"
#include "tables/fortelem.h"
#include "tables/layout.h"
#include "tables/table_forms.h"

namespace {

// Prefix of every table path: WriteTable appends each relative path to it as it is, and main adds
// "\\tabcom" to it for the folder it creates.
constexpr const char* kDataPath = "c:\\WQORM";
// Every table goes through the same RecordFiles slot, one table at a time; WriteTable closes the
// slot before returning, so the next table can take it.
constexpr int kSlot = 1;

// Replaces the file with the given record texts, record 1 first.
bool WriteTable(records::RecordFiles& files, const std::string& relPath, int recLen,
                const std::vector<std::string>& texts) {
    // Slot, path and record length are set before the file is created and opened, because those
    // calls act on the current file number.
    files.FileNo = kSlot;
    files.FilePath[kSlot] = kDataPath + relPath;
    files.RecLen[kSlot] = static_cast<std::int16_t>(recLen);
    files.CreateEmptyFile();
    files.OpenRandom();
    // A failed open skips the loop and reports the table; the first failed write ends the loop, so
    // the rows after it are not attempted.
    bool ok = files.IsOpen(kSlot);
    for (std::size_t i = 0; i < texts.size() && ok; ++i) {
        // Record numbers start at 1 and are held in 16 bits: the text at index 2 becomes record 3.
        files.RecNo = static_cast<std::int16_t>(i + 1);
        files.WriteBuffer[kSlot] = texts[i];
        ok = files.WriteRecord();
    }
    files.Close(kSlot);
    if (!ok) std::fprintf(stderr, "sample_tables: %s not written\n", relPath.c_str());
    return ok;
}

// One record per row of box texts (box 1 first), joined by the form's layout.
std::vector<std::string> Join(const tables::BrowserSpec& spec,
                              const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> texts;
    for (const auto& row : rows) {
        // The empty entry fills box 0, so the first text of a row becomes box 1: a bank's name
        // lands in box 1.
        std::vector<std::string> boxes{""};
        boxes.insert(boxes.end(), row.begin(), row.end());
        texts.push_back(tables::JoinRecordText(spec.layout, boxes, ""));
    }
    return texts;
}

bool WriteBrowserTable(records::RecordFiles& files, const tables::BrowserSpec& spec,
                       const std::vector<std::vector<std::string>>& rows) {
    return WriteTable(files, spec.relPath, spec.recLen, Join(spec, rows));
}

std::vector<std::string> Comuni() {
    struct Row {
        const char *cadastral, *name, *province, *cap, *region, *concession, *prefix, *istat,
            *municipalRate, *regionalRate;
    };
    // Concession records 1 and 2 are the two rows of conces.dat.
    const Row rows[] = {
        {"F205", "MILANO", "MI", "20100", "LOM", "1", "02", "01514600", "0.8", "1.73"},
        {"H501", "ROMA", "RM", "00100", "LAZ", "2", "06", "05805800", "0.9", "3.33"},
        {"F839", "NAPOLI", "NA", "80100", "CAM", "0", "081", "06304900", "0.8", "2.03"},
        {"L219", "TORINO", "TO", "10100", "PIE", "0", "011", "00127200", "0.8", "2.13"},
        {"D612", "FIRENZE", "FI", "50100", "TOS", "0", "055", "04801700", "0.2", "1.42"},
        {"Z110", "FRANCIA", "EE", "00000", "EST", "0", "", "", "", ""},
    };
    std::vector<std::string> texts;
    for (const Row& r : rows) {
        // Fields not set here keep their ComuneFields defaults; the two office names are the same
        // in every row.
        tables::ComuneFields f;
        f[1] = r.cadastral;
        f[3] = r.name;
        f[4] = r.province;
        f[5] = r.cap;
        f[6] = r.region;
        f[7] = r.concession;
        f[8] = r.prefix;
        f[11] = r.istat;
        f[13] = "UFFICIO IVA";
        f[14] = "UFFICIO IMPOSTE";
        f[25] = r.municipalRate;
        f[27] = r.regionalRate;
        texts.push_back(tables::JoinComune(f));
    }
    return texts;
}

// Family-allowance table 11: income bands with the monthly amount per family size.
std::vector<std::vector<std::string>> AllowanceRows() {
    // Sixteen bands of nine boxes (from, to and seven amounts) fill boxes 0 to 143; box 144 holds
    // the table number and 145 its description.
    std::vector<std::string> boxes(146);
    double from = 0;
    for (int band = 0; band < 16; ++band) {
        // Each band is 1500 × (band + 10) wide: band 0 runs from 0.00 to 14999.99, band 1 from
        // 15000.00 to 31499.99.
        const double to = from + 1500.0 * (band + 10);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", from);
        boxes[static_cast<std::size_t>(band * 9)] = text;
        // The last band's top is written as 9999999.99 instead of to − 0.01.
        std::snprintf(text, sizeof text, "%.2f", band == 15 ? 9999999.99 : to - 0.01);
        boxes[static_cast<std::size_t>(band * 9 + 1)] = text;
        for (int size = 0; size < 7; ++size) {
            // Amounts rise by 50 with each family size and fall by a sixteenth per band: size 0 in
            // band 0 is 137.50, size 1 in band 8 is 187.50 × 8 / 16 = 93.75.
            std::snprintf(text, sizeof text, "%.2f", (137.50 + 50.0 * size) * (16 - band) / 16);
            boxes[static_cast<std::size_t>(band * 9 + 2 + size)] = text;
        }
        from = to;
    }
    boxes[144] = "11";
    boxes[145] = "NUCLEI CON ENTRAMBI I GENITORI E ALMENO UN FIGLIO MINORE";
    // A single row, so the allowance file gets one record.
    return {boxes};
}

}  // namespace

int main() {
    try {
        // Only tabcom is created, with its parents; a failure throws and ends the run with status
        // 1 before any table is written.
        std::filesystem::create_directories(
            platform::MapWindowsPath(std::string(kDataPath) + "\\tabcom"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample_tables: %s\n", e.what());
        return 1;
    }
    records::RecordFiles files;
    // Each result is folded in with &=, so one failed table does not stop the rest but still makes
    // the exit status 1.
    bool ok = true;
    ok &= WriteBrowserTable(
        files, tables::BanksSpec(),
        {{"BANCA DI ESEMPIO SPA", "VIA DELLE PROVE 1", "MILANO", "MI", "01234", "01600"},
         {"CASSA RURALE DI PROVA", "PIAZZA GRANDE 2", "ROMA", "RM", "08327", "03200"},
         {"CREDITO IMMAGINARIO", "CORSO ITALIA 10", "TORINO", "TO", "03069", "01000"}});
    // The concession form numbers its boxes from the last field: the code comes first.
    ok &= WriteBrowserTable(files, tables::ConcessionsSpec(),
                            {{"042", "MILANO", "ESATTORIA MILANESE", "12345678"},
                             {"097", "ROMA", "CONCESSIONE DI ROMA", "87654321"}});
    ok &= WriteBrowserTable(files, tables::InpsOfficesSpec(),
                            {{"MILANO NORD", "VIA DEGLI ESEMPI 5", "20100 MILANO MI", "4900"},
                             {"ROMA EUR", "VIALE DELLE PROVE 3", "00144 ROMA RM", "7000"},
                             {"NAPOLI", "VIA FITTIZIA 8", "80100 NAPOLI NA", "5100"}});
    ok &= WriteBrowserTable(files, tables::InailOfficesSpec(),
                            {{"MILANO CENTRO", "VIA DI PROVA 9", "20100 MILANO MI", "21100"},
                             {"TORINO", "CORSO ESEMPIO 4", "10100 TORINO TO", "11300"}});
    // Index here is box number minus one, since Join shifts every row by one box; the boxes not
    // set stay empty.
    std::vector<std::string> subject(23);
    subject[0] = "01";
    subject[1] = "A";
    subject[13] = "01234567890";
    subject[14] = "STUDIO ESEMPIO SRL";
    subject[15] = "MILANO";
    subject[16] = "MI";
    subject[17] = "VIA DELLE PROVE 1";
    subject[18] = "20100";
    ok &= WriteBrowserTable(files, tables::TelematicSubjectsSpec(), {subject});
    ok &= WriteBrowserTable(files, tables::AllowanceTablesSpec(), AllowanceRows());
    // The comuni table has its own join and record length, so its texts go to WriteTable without
    // Join.
    ok &= WriteTable(files, tables::kComuniFile, tables::kComuniRecLen, Comuni());
    return ok ? 0 : 1;
}
