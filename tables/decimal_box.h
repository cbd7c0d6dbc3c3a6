// Boxes that hold a number with a decimal point: the municipal and regional surcharge rates and
// the family-allowance amounts. The record keeps the text as typed, digits and at most one point;
// a comma, the office's regional decimal separator, types or pastes as the point.
#pragma once

#include <string>
#include <string_view>

class QLineEdit;

namespace tables {

// A character typed in such a box (the form's key-press code): digits and the point type,
// Backspace, Delete and the control keys (Ctrl+C, Ctrl+V...) edit, a comma types a point;
// anything else is dropped (0) with a beep.
void FilterDecimalKey(int& keyAscii);

// Turns the commas of a box's text (pasted in) into points, keeping the cursor.
void CommasToPoints(QLineEdit* box);

// Whether a box's text, blanks around it aside, is empty or a number: digits with at most one
// point.
bool IsDecimalNumber(std::string_view text);

// Examples of what the boxes take, in the one style their boxes show: the point, which a comma
// types as.
inline constexpr const char* kRateExample = "0.8";
inline constexpr const char* kAmountExample = "137.50";

// The box of a save refused because a box holds no number: the box as named ("Il campo
// \"Addizionale Com.le\"", "L'importo in riga 3, colonna \"2\""), its text, and an example.
std::string NotANumberText(const std::string& named, std::string_view text,
                           std::string_view example);

}  // namespace tables
