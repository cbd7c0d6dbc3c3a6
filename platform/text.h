// Conversions between the Windows ANSI code page 1252, in which the suite keeps every text, and
// UTF-8, which only the edges use (file names, terminal and window texts).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string AnsiToUtf8(std::string_view ansi);
// Characters without a code in 1252 become '?'.
std::string Utf8ToAnsi(std::string_view utf8);

// The ANSI text of a UTF-8 text, or nothing when it is not well-formed UTF-8 or holds a character
// that the code page lacks: a path converted with '?' in their place would name another file.
std::optional<std::string> Utf8ToAnsiExact(std::string_view utf8);

// Upper case by code page 1252's own case mapping ("\xF2" o grave becomes "\xD2"; sharp s,
// micro sign and the other letters without a capital in the code page stay), as the forms and
// logins upper-case what the operator types.
std::string UpperAnsi(std::string_view s);

// Whether a name on disk (UTF-8) is an ANSI name in another letter case, by the same mapping as
// UpperAnsi ("Societ\xC3\xA0" is "SOCIET\xC0"). A name on disk that is not well-formed UTF-8, or
// holds a character that the code page lacks, equals no ANSI name.
bool EqualsNoCaseOnDisk(std::string_view diskName, std::string_view ansiName);

// ASCII-only case folding, for keywords and for byte strings in which an accented letter may be
// no single byte (UTF-8).
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Blanks, tabs and line ends: what may surround a line of a settings file or a PDF value.
inline constexpr std::string_view kWhiteSpace = " \t\r\n";
// The text without the characters of `chars` at its ends (Trim) or its end (TrimRight). By
// default only blanks: records and boxes fill their fields with them, and a tab or a line end
// there is part of the text.
std::string Trim(std::string_view s, std::string_view chars = " ");
std::string TrimRight(std::string_view s, std::string_view chars = " ");

}  // namespace platform
