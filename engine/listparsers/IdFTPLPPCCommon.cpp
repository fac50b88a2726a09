/*
 * Checks and converts single text columns for several parsers, keeping no state between calls. The
 * readers test the shape of the text before converting it, so malformed columns are refused by a
 * return value and do not raise. IdPCReadMDY and IdPCIsClock judge form and range, while
 * IdPCSetModified finds out whether the day exists in the calendar.
 */
#include "IdFTPLPPCCommon.h"

namespace {

bool AllDigits(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

bool IdPCReadMDY(const std::string& text, const char* seps, int& year, int& month, int& day)
{
    const size_t first = text.find_first_of(seps);
    if (first == std::string::npos)
        return false;
    const char sep = text[first];
    // The second separator must equal the first, so "05-11/95" is refused.
    const size_t second = text.find(sep, first + 1);
    if (second == std::string::npos)
        return false;
    const std::string m = text.substr(0, first), d = text.substr(first + 1, second - first - 1),
                      y = text.substr(second + 1);
    // The length limits also keep std::stoi below within the range of int.
    if (!AllDigits(m) || !AllDigits(d) || !AllDigits(y) || m.size() > 2 || d.size() > 2 || y.size() > 4)
        return false;
    month = std::stoi(m);
    day = std::stoi(d);
    // The 31 is a coarse limit for any month; 02-31 passes here and fails later in
    // IdPCSetModified.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    year = IdCompleteYear(std::stoi(y));
    return true;
}

bool IdPCIsClock(const std::string& text, bool allow12)
{
    std::string t = IdUpperCase(text);
    bool twelve = false;
    for (const char* marker : {"AM", "PM", "A", "P"})
        if (allow12 && IdTextEndsWith(t, marker)) {
            // "10:20PM" becomes "10:20". A blank before the marker would stay behind and fail the
            // digit test.
            t.resize(t.size() - std::char_traits<char>::length(marker));
            twelve = true;
            break;
        }
    TIdStrings parts;
    std::string rest = t;
    while (true) {
        const size_t at = rest.find(':');
        parts.push_back(rest.substr(0, at));
        if (at == std::string::npos)
            break;
        rest.erase(0, at + 1);
    }
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    for (const std::string& p : parts)
        if (!AllDigits(p) || p.size() > 2)
            return false;
    const int hour = std::stoi(parts[0]);
    // With a marker the hour 0 is refused, without one it is valid: "0:15" passes, "0:15A" does
    // not.
    if (twelve ? (hour < 1 || hour > 12) : hour > 23)
        return false;
    return std::stoi(parts[1]) < 60 && (parts.size() < 3 || std::stoi(parts[2]) < 60);
}

void IdPCSetModified(TIdFTPListItem& item, int year, int month, int day, TDateTime time)
{
    TDateTime date = 0;
    if (IdTryEncodeDate(year, month, day, date)) {
        item.ModifiedDate = date + time;
        item.ModifiedAvail = true;
    } else {
        item.ModifiedDate = 0;
        item.ModifiedAvail = false;
    }
}

std::string IdPCTextAfterColumns(const std::string& line, size_t n)
{
    std::string rest = line;
    for (size_t i = 0; i < n; ++i)
        IdFetchColumn(rest);
    return IdLTrim(rest);
}

bool IdPCAllLinesPass(const TIdListingLines& lines, const std::function<bool(const std::string&)>& test,
                      const std::function<bool(const std::string&)>& skip)
{
    // Stays false for a listing with only white or skipped lines, so such a listing is not
    // accepted.
    bool tested = false;
    for (const std::string& line : lines) {
        if (IdTrimText(line).empty() || (skip && skip(line)))
            continue;
        if (!test(line))
            return false;
        tested = true;
    }
    return tested;
}

int64_t IdPCSizeOf(const std::string& text)
{
    std::string digits = text;
    std::erase(digits, ',');
    // The original text is checked for outer commas because they are already gone from digits.
    // Commas inside may stand anywhere.
    if (!AllDigits(digits) || text.starts_with(",") || text.ends_with(","))
        return -1;
    return IdNumberOr(digits, -1);
}
