/*
 * Tests the record field checks: partita IVA, codice fiscale and date checks, leading-number
 * reading, and the decoding of a codice fiscale into birth date, sex and municipality from a
 * comuni.dat archive. The fixture's Run wraps any check. It verifies that the argument is left
 * unchanged, that the return value agrees with CheckError, and that at most one message was shown.
 * Decode tests build the archive through RecordFiles random records and check where the search
 * stopped and that the file is closed afterward.
 */
#include "records/field_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_files.h"
#include "records_env.h"

namespace {

using records::CheckValues;

class FieldChecksTest : public RecordsEnv {
  public:
    // Runs a check and returns the message it showed ("" for none) and its verdict.
    template <typename Check>
    std::pair<std::string, int> Run(Check check, const std::string& text) {
        messages_->shown.clear();
        CheckValues v;
        // Preset to 1 so a passing check is seen to reset it, not merely to leave it alone.
        v.CheckError = 1;  // whatever it held before, a pass sets 0
        const std::string before = text;
        std::string arg = text;
        const bool passed = check(arg, v);
        EXPECT_EQ(arg, before) << "a check leaves its argument unchanged";
        EXPECT_EQ(passed, v.CheckError == 0);
        EXPECT_LE(messages_->shown.size(), 1u);
        // Returns the first shown message, or "" when none, together with the verdict.
        return {messages_->shown.empty() ? "" : messages_->shown[0].text, v.CheckError};
    }
};

struct CheckCase {
    const char* text;
    const char* message;  // "" when the text passes
};

// An expected message doubles as the verdict: a non-empty one means CheckError must be 1, and ""
// means 0.
void ExpectCases(FieldChecksTest& t, bool (*check)(const std::string&, CheckValues&),
                 std::initializer_list<CheckCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        auto [message, error] = t.Run(check, c.text);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(error, *c.message ? 1 : 0);
    }
}

// Eleven digits are required, and a wrong check digit names the right one, right-aligned. For
// example, 12345678901 differs from the passing 12345678903 only in its last digit, and the
// message names 3. A lone "0" followed by blanks passes.
TEST_F(FieldChecksTest, PartitaIva) {
    ExpectCases(*this, records::CheckPartitaIva,
                {
                    {"00000000000", ""},
                    {"12345678903", ""},
                    {"0          ", ""},
                    {"00000000001", "Codice errato: il cin e'    0"},
                    {"12345678901", "Codice errato: il cin e'    3"},
                    {"1234 678903", "Codice FORMALMENTE errato"},
                    {"123", "Codice FORMALMENTE errato"},
                    // Letters and dots would read as 0 and pass as a number of zeros.
                    {"00000.00000", "Codice FORMALMENTE errato"},
                    {"0000000000O", "Codice FORMALMENTE errato"},
                });
}

// Sixteen upper-case characters are required. Letters are accepted in digit positions, and a wrong
// last character is reported with the correct one, as S and J match the passing codes above. Lower
// case, a blank, a dot or a short code is a format error.
TEST_F(FieldChecksTest, CodiceFiscale) {
    ExpectCases(*this, records::CheckCodiceFiscale,
                {
                    {"RSSMRA85T10A562S", ""},
                    {"MRTMTT91D08F205J", ""},
                    {"RSSMRA85T1LA56SC", ""},  // letters standing for digits
                    {"0               ", ""},
                    {"RSSMRA85T10A562A", "Codice errato: il cin e'   S"},
                    {"MRTMTT91D08F205K", "Codice errato: il cin e'   J"},
                    {"RSSMRA85T10A562 ", "Codice FORMALMENTE errato"},
                    {"RSSMRA85T10", "Codice FORMALMENTE errato"},
                    {"rssmra85t10a562s", "Codice FORMALMENTE errato"},
                    {"RSSMRA85T10A56.S", "Codice FORMALMENTE errato"},
                });
}

// The date must be exactly eight digits, DDMMYYYY. February 29 passes in 2004 and also in 1900,
// but not in 2003, and year 0000 is accepted. A zero day, a month of 0 or 13, April 31, a sign or
// a non-digit is refused.
TEST_F(FieldChecksTest, Dates) {
    ExpectCases(*this, records::CheckDate,
                {
                    {"29022004", ""},
                    {"29021900", ""},
                    {"31122004", ""},
                    {"01010000", ""},
                    {"29022003", "La data inserita e' errata"},
                    {"31042004", "La data inserita e' errata"},
                    {"00012004", "La data inserita e' errata"},
                    {"01132004", "La data inserita e' errata"},
                    {"01002004", "La data inserita e' errata"},
                    {"0101200 ", "La data inserita e' errata"},
                    {"0101200", "La data inserita e' errata"},
                    {"010120041", "La data inserita e' errata"},
                    {"01.92004", "La data inserita e' errata"},
                    {"+1012004", "La data inserita e' errata"},
                });
}

// Reads the longest leading number after blanks, stopping at the first character that cannot
// continue it. "1.2.3" gives 1.2 and "4." gives 4, while text with no digits ("A", ".", "+", "")
// gives 0.
TEST(NumericReading, LeadingNumberOrZero) {
    const std::pair<const char*, double> cases[] = {
        {"12", 12}, {" 5", 5}, {"-3x", -3}, {"1.5", 1.5},   {"4.", 4}, {"A", 0},
        {"", 0},    {".", 0},  {"+", 0},    {"1.2.3", 1.2}, {"7 ", 7},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(records::NumericReading(text), value) << text;
}

class DecodeTest : public RecordsEnv {
  public:
    // Builds a 188-character comuni.dat record: 1 + 4 + 5 + 24 + 2 + 5 + 3 + 144. With the
    // two-byte length prefix that makes 190 bytes, which fits the record length of 200. The name
    // must be at most 24 characters, or the padding size underflows.
    static std::string Comune(const std::string& mark, const std::string& code,
                              const std::string& name, const std::string& prov,
                              const std::string& cap) {
        auto pad = [](std::string s, std::size_t n) { return s + std::string(n - s.size(), ' '); };
        return mark + code + "01010" + pad(name, 24) + prov + cap + "UMB" + std::string(144, ' ');
    }

    // comuni.dat with an unused record and a lower-case code before the real one, and a
    // second record of the same code after it.
    void WriteArchive() {
        // Slot 2 is set up by hand and the file is emptied before opening. Records 1–5 hold an
        // unused entry, a lower-case code, the real A562, F205 and a later duplicate A562, so a
        // match must skip the first two and stop before the fifth.
        MakeDir("wqorm/tabcom");
        records::RecordFiles f;
        f.FileNo = 2;
        f.FilePath[2] = "C:\\WQORM\\tabcom\\comuni.dat";
        f.RecLen[2] = 200;
        f.CreateEmptyFile();
        f.OpenRandom();
        const std::string recs[] = {
            Comune(" ", "A562", "NON IN USO", "XX", "00000"),
            Comune("$", "a562", "MINUSCOLO", "YY", "11111"),
            Comune("$", "A562", "ASSISI", "PG", "06081"),
            Comune("$", "F205", "MILANO", "MI", "20121"),
            Comune("$", "A562", "SECONDO", "ZZ", "99999"),
        };
        for (int i = 0; i < 5; ++i) {
            f.RecNo = static_cast<std::int16_t>(i + 1);
            f.WriteBuffer[2] = recs[i];
            ASSERT_TRUE(f.WriteRecord());
        }
    }

    records::RecordFiles files;
};

// The text is replaced by the decoded DDMMYYYY date: T10 gives 10121985, and 41 in the day gives
// sex F with day 01. The municipality comes from the first marked record with the exact code
// (record 3 for A562, record 4 for F205). An unknown code searches past all five records, leaving
// RecNo 6, empties the place and returns false. A bad month letter leaves the date and sex empty
// but the place still decodes.
TEST_F(DecodeTest, BirthDataFromTheArchive) {
    WriteArchive();
    struct Case {
        const char* code;
        const char* date;
        const char* sex;
        const char* name;
        const char* prov;
        const char* cap;
        int recNo;
        bool decoded;
    };
    const Case cases[] = {
        {"RSSMRA85T10A562S", "10121985", "M", "ASSISI                  ", "PG", "06081", 3, true},
        {"BNCLRA85A41F205L", "01011985", "F", "MILANO                  ", "MI", "20121", 4, true},
        {"VRDGPP05T15F205L", "15122005", "M", "MILANO                  ", "MI", "20121", 4, true},
        // An unknown municipality: the date and sex still decode, the place is emptied.
        {"RSSMRA85T10Z999S", "10121985", "M", "", "", "", 6, false},
        // Not a month letter: no date and no sex.
        {"RSSMRA85Z10A562B", "", "", "ASSISI                  ", "PG", "06081", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CheckValues v;
        // Earlier values are preset to show that each decode overwrites or empties them, rather
        // than keeping them.
        v.ComuneName = "EARLIER";
        v.ComuneProvince = "EE";
        v.ComuneCap = "12345";
        v.Sex = "F";
        // The data path is padded with blanks; decoding trims it in place to C:\WQORM.
        std::string dataPath = "C:\\WQORM            ";
        std::string text = c.code;
        // Preset to 99 so the assertion shows the record where the search actually stopped.
        files.RecNo = 99;
        EXPECT_EQ(records::DecodeCodiceFiscale(text, files, dataPath, v), c.decoded);
        EXPECT_EQ(text, c.date);
        EXPECT_EQ(v.Sex, c.sex);
        EXPECT_EQ(v.ComuneName, c.name);
        EXPECT_EQ(v.ComuneProvince, c.prov);
        EXPECT_EQ(v.ComuneCap, c.cap);
        EXPECT_EQ(dataPath, "C:\\WQORM");
        EXPECT_EQ(files.FileNo, 10);
        EXPECT_EQ(files.RecNo, c.recNo);
        EXPECT_FALSE(files.IsOpen(10));
    }
    EXPECT_TRUE(Texts().empty());
}

TEST_F(DecodeTest, MissingArchiveReportsAndFindsNothing) {
    MakeDir("wqorm/tabcom");
    CheckValues v;
    std::string dataPath = "C:\\WQORM";
    std::string text = "RSSMRA85T10A562S";
    EXPECT_FALSE(records::DecodeCodiceFiscale(text, files, dataPath, v));
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "Errore tipo  53 nell'apertura del file C:\\WQORM\\tabcom\\comuni.dat"});
    EXPECT_EQ(std::filesystem::file_size(OnC("wqorm/tabcom/comuni.dat")), 0u);
    EXPECT_EQ(v.ComuneName, "");
    EXPECT_EQ(files.RecNo, 1);
}

}  // namespace
