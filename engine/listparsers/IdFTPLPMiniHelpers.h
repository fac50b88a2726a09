// Small text and date rules shared by the gateway, minicomputer and embedded-system
// listing parsers (KA9Q, OS-9, MPE/iX, MUSIC/SP, Connect:Enterprise, TOPS-20, TSX+,
// VMS, VxWorks, Xercom, IE gateway).
#pragma once

#include "IdFTPListParseBase.h"

#include <initializer_list>

// Every word is one of the line's blank-separated columns (letter case counts).
inline bool QfHasColumns(const std::string& line, std::initializer_list<const char*> words)
{
    const TIdStrings cols = IdSplitColumns(line);
    for (const char* w : words) {
        bool found = false;
        for (const std::string& c : cols)
            found = found || c == w;
        if (!found)
            return false;
    }
    return true;
}

// Every part occurs somewhere in the line (letter case counts).
inline bool QfContainsAll(const std::string& line, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (line.find(p) == std::string::npos)
            return false;
    return true;
}

inline bool QfAllDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Splits at every occurrence of sep, keeping empty fields.
inline TIdStrings QfSplitAt(std::string_view text, char sep)
{
    TIdStrings parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(sep, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// A date with a two-digit (or three-digit, non-Y2K) year completed by the window.
inline bool QfTryDate(int64_t year, int64_t month, int64_t day, TDateTime& out)
{
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    return IdTryEncodeDate(IdCompleteYear(static_cast<int>(year)), static_cast<int>(month), static_cast<int>(day),
                           out);
}

// A day shown without its year: this year, or the year before when that day would lie
// after tomorrow (listings show the year only for older entries).
inline bool QfTryRecentDate(int64_t month, int64_t day, TDateTime& out)
{
    const TDateTime now = IdNow();
    const int year = IdDecodeDateTime(now).Year;
    if (!QfTryDate(year, month, day, out))
        return QfTryDate(year - 1, month, day, out); // 29 February seen in a common year
    if (out > IdDateOf(now) + 1)
        return QfTryDate(year - 1, month, day, out);
    return true;
}

// A time of day that must hold a ":" (12-hour letters allowed).
inline bool QfTryClock(const std::string& text, TDateTime& out)
{
    return text.find(':') != std::string::npos && IdTryParseTime12(text, out);
}

// "Jan 13" followed by "07:42" or "2014": the date columns of Unix-like listings.
inline bool QfTryMonthDayTimeOrYear(const std::string& mon, const std::string& day, const std::string& last,
                                    TDateTime& out)
{
    const int month = IdMonthOfName(mon);
    if (month == 0 || !QfAllDigits(day))
        return false;
    TDateTime time = 0;
    if (last.find(':') != std::string::npos) {
        if (!IdTryParseTime12(last, time) || !QfTryRecentDate(month, IdNumberOr(day, 0), out))
            return false;
        out += time;
        return true;
    }
    return QfAllDigits(last) && QfTryDate(IdNumberOr(last, 0), month, IdNumberOr(day, 0), out);
}

// Decimal digits, or hexadecimal after "$" as OS-9 and Xercom write addresses and sizes.
inline bool QfTryDollarNumber(const std::string& text, int64_t& out)
{
    if (!text.starts_with("$")) {
        if (!QfAllDigits(text) || !IdIsNumber(text))
            return false;
        out = IdNumberOr(text, 0);
        return true;
    }
    const std::string hex = text.substr(1);
    if (hex.empty() || hex.size() > 15 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    out = static_cast<int64_t>(std::stoull(hex, nullptr, 16));
    return true;
}
