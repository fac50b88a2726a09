// Text rules the listing parsers share: columns, numbers, month names, total lines,
// Unix permission texts, dates and times of day. Texts are UTF-8 (or raw 8-bit bytes);
// "blank" is the space character, trimming removes everything <= ' ' (IdText.h holds
// the general text helpers).
#pragma once

#include "IdDateTime.h"
#include "IdFTPListTypes.h"
#include "IdText.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

using TIdStrings = std::vector<std::string>;

// Column forms for per-line loops: views into the given text instead of new strings,
// with the same results as the functions below them.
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

// ---- Item fields from columns, where several layouts write them alike.

// A row that names a file in its first column: the item becomes that file, its size and
// date unknown until read. False for a row without columns.
bool IdStartFileRow(TIdFTPListItem& item, const TIdStrings& cols);
// A size column of digits sets the size; any other text leaves it as it was. True when set.
bool IdTakeDigitsSize(TIdFTPListItem& item, std::string_view col);

// ---- Dates and times of day as the layouts write them, and small line tests.

// The order of the three fields of a numeric date.
enum class TIdDateOrder { MDY, DMY, YMD };

// A date from its numbers: a year below 1000 is completed with the two-digit window.
// False for anything not a real date.
bool IdTryDate(int64_t year, int64_t month, int64_t day, TDateTime& out);
// A day shown without its year: this year, or the year before when that day would lie
// after tomorrow (listings show the year only for older entries).
bool IdTryRecentDate(int64_t month, int64_t day, TDateTime& out);
// Three numeric fields of up to four digits separated by any one non-digit ("/", "-",
// "."), in the given order.
bool IdTryNumericDate(const std::string& text, TIdDateOrder order, TDateTime& date);
// A numeric date in any of the three orders.
bool IdLooksLikeNumericDate(const std::string& text);
// Month, day and year of up to 2, 2 and 4 digits, separated by one character of seps
// ("05-11-95", "11/16/1994", "04-23-103"); month 1..12, day 1..31, the year completed
// with the window. The day is not checked against its month: IdSetModified decides.
bool IdReadMonthDayYear(const std::string& text, const char* seps, int& year, int& month, int& day);
// "6-Apr-07", "12-MAR-1999": day, month name, year.
bool IdTryMonthNameDate(const std::string& text, TDateTime& date);
// "Jan 13" followed by "07:42" or "2014": the date columns of Unix-like listings.
bool IdTryMonthDayTimeOrYear(const std::string& mon, const std::string& day, const std::string& last, TDateTime& out);
// A time of day that holds a ":" (12-hour letters allowed).
bool IdTryClock(const std::string& text, TDateTime& out);
// A strictly formed clock text: hours and minutes (and seconds) separated by ":", each
// one or two digits, below 24, 60 and 60. allow12 also accepts a trailing "A", "P",
// "AM" or "PM" (any case) with an hour from 1 to 12.
bool IdIsClockText(const std::string& text, bool allow12);
// Sets the modification time from its parts; a date that cannot be formed leaves the
// time unavailable rather than failing the listing.
void IdSetModified(TIdFTPListItem& item, int year, int month, int day, TDateTime time);

// Every word is one of the line's blank-separated columns (letter case counts).
bool IdHasColumns(const std::string& line, std::initializer_list<const char*> words);
// Every part occurs somewhere in the line (letter case counts).
bool IdContainsAll(const std::string& line, std::initializer_list<const char*> parts);
// The text after the first n (at least one) blank-separated columns, leading blanks removed.
std::string IdTextAfterColumns(const std::string& line, size_t n);
// The first line of a listing that is not white (empty when there is none).
std::string IdFirstLine(const TIdListingLines& lines);
// Tabs count as blanks in some layouts.
std::string IdTabsToBlanks(std::string s);
// Every line that is not white passes test (lines for which skip answers true are
// passed over), and at least one line was tested.
bool IdAllLinesPass(const TIdListingLines& lines, const std::function<bool(const std::string&)>& test,
                    const std::function<bool(const std::string&)>& skip = {});
// The number of a size column with thousands separators ("1,234"); -1 when none.
int64_t IdSizeWithCommas(const std::string& text);
// Decimal digits, or hexadecimal after "$" as OS-9 and Xercom write addresses and sizes.
bool IdTryDollarNumber(const std::string& text, int64_t& out);
