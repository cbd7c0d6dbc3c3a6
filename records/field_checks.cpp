/*
 * Validates the identity fields an operator types and decodes the birth data held in a tax code.
 * Each check clears CheckError, lets the blank placeholder through where one applies, and tests
 * every character before any arithmetic. A failure goes through Fail, which shows a box and sets
 * CheckError to 1. DecodeCodiceFiscale borrows slot 10 of the caller's RecordFiles: it points that
 * slot at the municipality archive, opens it with OpenRandom, scans it with ReadRecord and closes
 * it again, so anything the caller had open in that slot is closed.
 */
#include "records/field_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/messages.h"
#include "platform/text.h"

namespace records {
namespace {

constexpr int kComuniSlot = 10;
// Both the divisor of the file length that gives the record count and the slot's RecLen, which
// leaves 198 bytes for a record's text after the 2-byte length.
constexpr int kComuniRecordLength = 200;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// Takes width characters from the 1-based position pos. Mid("ABCDE", 2, 3) is "BCD". A pos past
// the end gives an empty string, and pos 0 wraps around and also gives an empty string.
std::string Mid(const std::string& s, std::size_t pos, std::size_t width) {
    return pos - 1 < s.size() ? s.substr(pos - 1, width) : std::string();
}

// True only for "0" followed by exactly width - 1 blanks: with width 11 the text must be 11
// characters long, so a lone "0" is checked as a code.
bool IsMissingValue(const std::string& text, std::size_t width) {
    return text == "0" + std::string(width - 1, ' ');
}

int DigitValue(char c) {
    return static_cast<int>(NumericReading(std::string_view(&c, 1)));
}

bool Fail(CheckValues& values, const std::string& message) {
    platform::MsgBox(message, platform::kOkOnly);
    values.CheckError = 1;
    return false;
}

std::string TwoDigits(double value) {
    std::string s = std::to_string(static_cast<long long>(std::trunc(value)));
    return s.size() == 1 ? "0" + s : s;
}

}  // namespace

// Copies an optional sign, then digits with at most one point, and stops at any other character. "
// -12.5kg" gives -12.5 and "1.2.3" gives 1.2; "+" or ".", holding no digit, give 0.
double NumericReading(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    bool point = false, digits = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            digits = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += text[i];
    }
    return digits ? std::strtod(number.c_str(), nullptr) : 0.0;
}

bool CheckPartitaIva(const std::string& text, CheckValues& values) {
    values.CheckError = 0;
    if (IsMissingValue(text, 11)) return true;
    const std::string part = text.substr(0, 11);
    // Only digits make a VAT number: a letter or a dot must not count as 0.
    const bool complete = part.size() == 11 && std::all_of(part.begin(), part.end(), IsDigit);
    if (!complete) return Fail(values, "Codice FORMALMENTE errato");
    int x = 0, y = 0;
    // x sums the digits at indexes 0-8 that are even; y doubles those at odd indexes 1-9 and
    // subtracts 9 from a double above 9. For 12345678903, x = 25, and the doubles 4, 8, 12, 16 and
    // 0 count as 4, 8, 3, 7 and 0, so y = 22.
    for (int i = 0; i < 10; i += 2) x += DigitValue(part[i]);
    for (int i = 1; i < 10; i += 2) {
        int twice = 2 * DigitValue(part[i]);
        y += twice > 9 ? twice - 9 : twice;
    }
    // Continuing the example, 47 % 10 is 7, so the check digit is 3 and the code passes. A sum
    // ending in 0 gives 10, which is turned into 0.
    int check = 10 - (x + y) % 10;
    if (check == 10) check = 0;
    if (DigitValue(part[10]) == check) return true;
    return Fail(values,
                "Codice errato: il cin e'   " + MessageNumber(static_cast<long long>(check)));
}

bool CheckCodiceFiscale(const std::string& text, CheckValues& values) {
    values.CheckError = 0;
    if (IsMissingValue(text, 16)) return true;
    const std::string part = text.substr(0, 16);
    // Capitals and digits only: any other character could make the sum negative and the
    // expected check character a digit or a sign.
    const bool complete = part.size() == 16 && std::all_of(part.begin(), part.end(), [](char c) {
                              return IsDigit(c) || IsUpper(c);
                          });
    if (!complete) return Fail(values, "Codice FORMALMENTE errato");
    static constexpr char kOddLetters[] = "BAKPLCQDREVOSFTGUHMINJWZYX";
    static constexpr int kOddDigits[] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21};
    // A character at an even index weighs its position in kOddLetters, or for a digit the
    // kOddDigits entry at that digit. One at an odd index weighs the digit itself or the letter's
    // offset from A.
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        const char c = part[i];
        if (i % 2 == 0) {
            sum += IsUpper(c) ? static_cast<int>(std::string_view(kOddLetters).find(c))
                              : kOddDigits[DigitValue(c)];
        } else {
            sum += IsDigit(c) ? c - '0' : c - 'A';
        }
    }
    // A sum of 53 gives 53 % 26 = 1, so the check character is B.
    const char check = static_cast<char>('A' + sum % 26);
    if (part[15] == check) return true;
    return Fail(values, std::string("Codice errato: il cin e'   ") + check);
}

bool CheckDate(const std::string& text, CheckValues& values) {
    values.CheckError = 0;
    // Digits only: a sign or a point must not turn "01.92004" into a date.
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), IsDigit)) {
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The day comes from characters 1-2, the month from 3-4 and the year from 5-8. A day of 00
        // or a month outside 1-12 fails before the table is indexed.
        const double year = NumericReading(text.substr(4, 4));
        const double day = NumericReading(text.substr(0, 2));
        const double month = std::nearbyint(NumericReading(text.substr(2, 2)));
        if (day >= 1 && month >= 1 && month <= 12) {
            int length = kDays[static_cast<int>(month) - 1];
            // 29022004 passes, and 29022003 fails on its day count.
            if (month == 2 && std::fmod(year, 4.0) == 0) length = 29;
            if (day <= length) return true;
        }
    }
    return Fail(values, "La data inserita e' errata");
}

bool DecodeCodiceFiscale(std::string& text, RecordFiles& files, std::string& dataPath,
                         CheckValues& values) {
    dataPath = platform::TrimRight(dataPath);
    files.FileNo = kComuniSlot;
    files.FilePath[kComuniSlot] = dataPath + "\\tabcom\\comuni.dat";
    files.RecLen[kComuniSlot] = kComuniRecordLength;
    files.OpenRandom();
    // A failed open leaves the slot closed, so Length gives -1 and the count is 0; nothing is
    // found and the three fields are emptied.
    const std::int64_t length = files.Length(kComuniSlot);
    // Record numbers are 16-bit: records past 32767 cannot be addressed.
    const int count = static_cast<int>(
        std::min<std::int64_t>(length < 0 ? 0 : length / kComuniRecordLength, 32767));
    const std::string code = Mid(text, 12, 4);

    bool found = false;
    int recNo = 1;
    for (; recNo <= count; ++recNo) {
        files.RecNo = static_cast<std::int16_t>(recNo);
        if (!files.ReadRecord()) continue;
        const std::string& rec = files.ReadBuffer[kComuniSlot];
        // A matching record's text starts with $ and holds the code in characters 2-5, the name in
        // 11-34, the province in 35-36 and the postal code in 37-41. A code shorter than 4
        // characters matches no record.
        if (code.size() == 4 && !rec.empty() && rec[0] == '$' && Mid(rec, 2, 4) == code) {
            values.ComuneName = Mid(rec, 11, 24);
            values.ComuneProvince = Mid(rec, 35, 2);
            values.ComuneCap = Mid(rec, 37, 5);
            found = true;
            break;
        }
    }
    files.RecNo = static_cast<std::int16_t>(std::min(recNo, 32767));
    if (!found) {
        // An unknown municipality must not leave the previous one's data to be copied.
        values.ComuneName.clear();
        values.ComuneProvince.clear();
        values.ComuneCap.clear();
    }

    static constexpr std::string_view kMonthLetters = "ABCDEHLMPRST";
    const std::string monthLetter = Mid(text, 9, 1);
    const std::size_t month =
        monthLetter.size() == 1 ? kMonthLetters.find(monthLetter[0]) : std::string_view::npos;
    bool dated = false;
    if (month != std::string_view::npos) {
        double day = NumericReading(Mid(text, 10, 2));
        values.Sex = "M";
        if (day > 40) {
            day -= 40;
            values.Sex = "F";
        }
        const std::string yearDigits = Mid(text, 7, 2);
        // Year digits from 10 up take 19 and those below take 20. Year 85, month letter A and day
        // 45 give 05011985 with Sex F, while year 07 gives 2007.
        const char* century = std::nearbyint(NumericReading(yearDigits)) >= 10 ? "19" : "20";
        text = TwoDigits(day) + TwoDigits(static_cast<double>(month + 1)) + century + yearDigits;
        dated = true;
    } else {
        text.clear();
        values.Sex.clear();
    }
    files.Close(kComuniSlot);
    return found && dated;
}

}  // namespace records
