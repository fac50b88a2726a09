// Small text rules the mainframe layouts share: numeric dates in several field orders,
// dates with month names, and the time of day beside them.
#pragma once

#include "IdFTPListTypes.h"
#include "IdFTPListUtils.h"

#include <string>

namespace QfMainframe {

enum class DateOrder { MDY, DMY, YMD };

inline bool IsDigits(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Three numeric fields separated by any one non-digit ("/", "-", "."). A year below
// 1000 is completed with the two-digit window. False for anything not a real date.
inline bool TryNumericDate(const std::string& text, DateOrder order, TDateTime& date)
{
    std::string fields[3];
    size_t f = 0;
    char sep = '\0';
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            fields[f] += c;
            continue;
        }
        if (sep == '\0')
            sep = c;
        if (c != sep || ++f > 2)
            return false;
    }
    if (f != 2 || fields[0].size() > 4 || fields[1].size() > 4 || fields[2].size() > 4)
        return false;
    for (const std::string& s : fields)
        if (s.empty())
            return false;
    const int a = static_cast<int>(IdNumberOr(fields[0], 0));
    const int b = static_cast<int>(IdNumberOr(fields[1], 0));
    const int c = static_cast<int>(IdNumberOr(fields[2], 0));
    int year = c, month = a, day = b;
    if (order == DateOrder::DMY) {
        day = a;
        month = b;
    } else if (order == DateOrder::YMD) {
        year = a;
        month = b;
        day = c;
    }
    return IdTryEncodeDate(IdCompleteYear(year), month, day, date);
}

// Looks like a numeric date: three digit groups joined by "/", "-" or ".".
inline bool LooksLikeNumericDate(const std::string& text)
{
    TDateTime d;
    return TryNumericDate(text, DateOrder::YMD, d) || TryNumericDate(text, DateOrder::MDY, d) ||
           TryNumericDate(text, DateOrder::DMY, d);
}

// "6-Apr-07", "12-MAR-1999": day, month name, year.
inline bool TryMonthNameDate(const std::string& text, TDateTime& date)
{
    std::string rest = text;
    const std::string day = IdFetchTo(rest, "-");
    const std::string month = IdFetchTo(rest, "-");
    if (!IsDigits(day) || !IsDigits(rest) || rest.size() > 4 || day.size() > 2)
        return false;
    const int m = IdMonthOfName(month);
    return m != 0 && IdTryEncodeDate(IdCompleteYear(static_cast<int>(IdNumberOr(rest, 0))), m,
                                     static_cast<int>(IdNumberOr(day, 0)), date);
}

// A time of day with ":" (12-hour letters allowed).
inline bool TryTime(const std::string& text, TDateTime& time)
{
    return IdTextContains(text, ":") && IdTryParseTime12(text, time);
}

// Tabs count as blanks in these layouts.
inline std::string TabsToBlanks(std::string s)
{
    for (char& c : s)
        if (c == '\t')
            c = ' ';
    return s;
}

// The text after the first n blank-separated columns (leading blanks dropped).
inline std::string AfterColumns(const std::string& line, size_t n)
{
    std::string rest = line;
    for (size_t i = 0; i < n; ++i)
        IdFetchColumn(rest);
    return rest;
}

// The first line of a listing that is not blank (empty when there is none).
inline std::string FirstLine(const TIdListingLines& lines)
{
    for (const std::string& line : lines)
        if (!IdIsWhiteLine(line))
            return line;
    return {};
}

} // namespace QfMainframe
