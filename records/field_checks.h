// Checks of the identity fields an operator types: the partita IVA (11 digits), the codice
// fiscale (16 characters), a ggmmaaaa date, and the birth data coded in a codice fiscale, with the
// municipality looked up in the comuni.dat archive. Each check tells the operator what is wrong in
// a message box and leaves its verdict in CheckError (1 failed, 0 passed).
#pragma once

#include <string>
#include <string_view>

#include "records/record_files.h"

namespace records {

struct CheckValues {
    int CheckError = 0;
    std::string ComuneName;      // 24 characters, as the archive has it
    std::string ComuneProvince;  // 2
    std::string ComuneCap;       // 5
    std::string Sex;             // "M" or "F"
    std::string ComuneSearch;    // search key of the municipality forms
};

// The leading number of a text: blanks skipped, an optional sign, digits and one decimal point;
// 0 when the text does not begin with a number.
double NumericReading(std::string_view text);

// Each returns whether the text passed (CheckError 0). The caller passes the field padded with
// blanks to its width; "0" and blanks stands for a missing VAT number or tax code and passes.
bool CheckPartitaIva(const std::string& text, CheckValues& values);
bool CheckCodiceFiscale(const std::string& text, CheckValues& values);
bool CheckDate(const std::string& text, CheckValues& values);

// Decodes the birth data of a tax code. Looks for the cadastral code (characters 12-15) in
// DataPath\tabcom\comuni.dat through slot 10 (so FileNo, RecNo and slot 10 change; dataPath loses
// its trailing blanks) and fills ComuneName, ComuneProvince and ComuneCap from the first record in
// use that has it, or empties them when none has. Replaces text by the birth date (ggmmaaaa) and
// sets Sex; a month letter that is not one of the twelve leaves text and Sex empty. Returns
// whether both the municipality and the date were decoded.
bool DecodeCodiceFiscale(std::string& text, RecordFiles& files, std::string& dataPath,
                         CheckValues& values);

}  // namespace records
