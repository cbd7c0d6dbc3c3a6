// What every form printer does with record fields: cut them at fixed positions, read numbers
// from them, write numbers back as text, and make output file names from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace printers {

// The characters of record at the 1-based position, as many as length, fewer when the record
// ends earlier; empty when it ends before the position.
std::string CutField(std::string_view record, int position, int length);

// The number at the start of a text: blanks skipped wherever they stand, "." as decimal point,
// an optional exponent (E or D), reading stopped at the first character that cannot continue the
// number; 0 when there is none. A number too large for a double ("1E999", "-7.9E309") throws
// platform::RunError Overflow, so the statement that reads it fails; one too small for a double
// ("1E-999") is the tiny value or 0 that it rounds to.
double FieldValue(std::string_view text);
// The same reading, telling a text without a number (empty) from one that holds 0; a number too
// large for a double is infinite here, with its sign.
std::optional<double> FieldNumber(std::string_view text);

// A double rounded to 15 significant digits in plain notation, without trailing zeros, with the
// given decimal separator ("0,5", "1234", "-12,25"). A value that is not finite (a sum that
// overflowed) has no text: both functions throw platform::RunError Overflow for it.
std::string NumberText(double value, char decimalSeparator);

// The same digits with "." always, a blank before values >= 0 and "-" before negative ones, and
// no "0" before the point between -1 and 1 (" 1234", " .45", "-.45", " 0").
std::string SignedNumberText(double value);

// The decimal separator of the user's regional settings: setting "decimal_separator", else the
// environment's locale.
char RegionalDecimalSeparator();

// A record field made safe as part of a file name: path separators, control characters (the
// code page's undefined bytes among them) and :*?"<>| become "_"; blanks and everything else
// stay.
std::string CleanFileNamePart(std::string_view field);

// Record bytes quoted in a message line: in double quotes, every control character (the code
// page's undefined bytes among them, which reach a terminal as C1 controls) as \x and two
// upper-case hexadecimal digits ("\x1B" for ESC), a backslash or a double quote after a
// backslash. Whatever a record holds, the line cannot steer the operator's terminal.
std::string QuotedBytes(std::string_view field);

// The first n characters of a field (all of it when shorter).
inline std::string FirstChars(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, n < s.size() ? n : s.size()));
}

}  // namespace printers
