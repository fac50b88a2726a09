// Text rules the listing parsers share: columns, numbers, month names, total lines,
// Unix permission texts, two-digit years and 12-hour times. Texts are UTF-8 (or raw
// 8-bit bytes); "blank" is the space character, trimming removes everything <= ' '.
#pragma once

#include "IdDateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TIdStrings = std::vector<std::string>;

std::string IdLTrim(std::string_view s);
std::string IdRTrim(std::string_view s);
std::string IdTrimText(std::string_view s);
std::string IdUpperCase(std::string_view s); // ASCII letters only
bool IdTextStartsNoCase(std::string_view s, std::string_view prefix);
bool IdTextEndsWith(std::string_view s, std::string_view suffix);
bool IdTextContains(std::string_view s, std::string_view part);
// Empty, or only blanks and tabs.
bool IdIsWhiteLine(std::string_view s);
// Equal when ASCII letters are compared without case.
bool IdTextEqualsNoCase(std::string_view s, std::string_view other);

// Forms for per-line loops: views into the given text instead of new strings, with the
// same results as the functions below them.
std::string_view IdLTrimView(std::string_view s);
std::string_view IdRTrimView(std::string_view s);
std::string_view IdTrimView(std::string_view s);
// The columns IdSplitColumns gives; cols is emptied first (keep one to reuse its storage).
void IdSplitColumnViews(std::string_view text, std::vector<std::string_view>& cols);
// The first maxCols columns only; returns how many were found.
size_t IdSplitColumnViews(std::string_view text, std::string_view* cols, size_t maxCols);
std::string_view IdFetchColumnView(std::string_view& rest);
std::string_view IdPeekColumnView(std::string_view rest);
std::string_view IdFetchToView(std::string_view& rest, std::string_view delim);

// Column rules: split trims the text and cuts at every blank, dropping empty pieces.
TIdStrings IdSplitColumns(std::string_view text);
// Takes the next column off rest (leading blanks dropped before and after it).
std::string IdFetchColumn(std::string& rest);
std::string IdPeekColumn(const std::string& rest);
// Text before the first delim (all of it when there is none); rest keeps what follows.
std::string IdFetchTo(std::string& rest, std::string_view delim);

// An optional sign and decimal digits that fit a signed 64-bit integer.
bool IdIsNumber(std::string_view s);
// The number of a text after trimming; def when it is not one.
int64_t IdNumberOr(std::string_view s, int64_t def);
// Same, but a text that is not a number raises EIdConvertError.
int64_t IdNumberOrRaise(std::string_view s);
// Clamps to 32 bits: values that do not fit count as def.
int32_t IdNumber32Or(std::string_view s, int32_t def);

// 1..12 when the text names a month (see the table in the .cpp), else 0.
int IdMonthOfName(std::string_view s);
extern const char* const IdEnglishMonths[12]; // "Jan".."Dec"

bool IdIsTotalLine(std::string_view line);
// Ends with ":" and is not a Unix permission text.
bool IdIsSubDirBanner(std::string_view line);
bool IdIsUnixPermText(std::string_view s);

// Completes a year below 1000 with the two-digit window (50).
int IdCompleteYear(int year);

// Reads a time of day such as "10:53", "01:18PM", "9:05:07a". false when a field is
// out of range. The markers PM, AM, P, A are looked for in that order.
bool IdTryParseTime12(const std::string& text, TDateTime& time);
// Applies a separate AM / PM column to a time already read.
TDateTime IdApplyMorning(TDateTime time);
TDateTime IdApplyAfternoon(TDateTime time);

// The first n characters (not bytes) of a UTF-8 text.
std::string IdLeftChars(std::string_view s, size_t n);

// Nine letters rwx / s / t from a Unix mode word.
std::string IdModeToPermText(uint32_t mode);
