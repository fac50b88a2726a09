// Text, path and field-string routines shared by every part of the program.
// Text is UTF-8 in std::string; lengths and positions count bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QLocale;

// Separators used in field strings.
inline constexpr char TzSepRecord = '\x01';   // host records, per-row data of the lists
inline constexpr char TzSepSubField = '\x03'; // sub-fields inside one field

// Field n (1-based) of a string whose fields are each followed by sep (the last
// separator may be missing). A missing field, n <= 0 or n past the end give "".
std::string GetFieldStr(char sep, std::string_view s, int32_t n);
// Number of fields: separators counted, plus one for an unterminated last field.
int32_t GetFieldsCount(char sep, std::string_view s);

// The folder path with exactly one trailing "/" (empty stays empty).
std::string ChkPath(std::string_view p);
// Every occurrence of oldPat replaced, left to right, case-sensitive; replaced text
// is not scanned again. An empty oldPat leaves the text unchanged.
std::string ReplaceStr(std::string_view s, std::string_view oldPat, std::string_view newPat);

// Size text for the file lists ("0,01 kb", "12 kb", "1,50 MB", "2,00 GB") with the
// decimal separator of the user's locale; the second form takes the locale explicitly.
std::string GetSizeStr(int64_t size);
std::string GetSizeStr(int64_t size, const QLocale& locale);

// Pixel width of a text; the widget part supplies one over QFontMetrics.
using TzTextWidthFn = std::function<int(const std::string&)>;
// The text unchanged when it fits in maxWidth - 6 pixels, else the first prefix that,
// with "..." appended, is at least maxWidth - 8 wide, plus "...". Prefixes end on
// whole UTF-8 characters.
std::string FitStrLen(int maxWidth, const TzTextWidthFn& textWidth, std::string_view s);

// Wildcard match of the whole text ("*" any run, "?" one byte), case-sensitive, with a
// single resume point: "babb" does not match "*?b".
bool Tz_Like(std::string_view text, std::string_view pattern);

// Comparison without regard to letter case (Unicode case folding; bytes that are not
// valid UTF-8 compare by value, so two different byte strings never fold together).
int Tz_CompareText(std::string_view a, std::string_view b);
inline bool Tz_SameText(std::string_view a, std::string_view b) { return Tz_CompareText(a, b) == 0; }
