/*
 * Recognises and reads three listing layouts of DOS FTP servers, splitting a line into
 * blank-separated columns and telling the layouts apart by what stands in which column. For each
 * layout a CheckListing decides whether a listing fits, and a ParseItem then fills one item from
 * item.Data with name, size or directory mark, and date. PC/TCP and PC-NFSD use the same line test
 * in both steps, so a change to that test alters detection and parsing together. SetSizeOrDir and
 * SetDate do the final filling for all three layouts.
 */
#include "IdFTPLPPCServers.h"

#include "IdFTPListErrors.h"

namespace {

constexpr size_t npos = std::string::npos;

bool IsCount(const std::string& col) { return IdIsNumber(col) && col[0] != '-' && col[0] != '+'; }

// A 12-hour clock whose marker is its last letter ("11:01a", "6:22PM").
bool IsClock12(const std::string& col)
{
    if (!IdIsClockText(col, true))
        return false;
    const char last = static_cast<char>(IdUpper(col).back());
    return last == 'A' || last == 'P' || last == 'M';
}

// Sets date and time together: when the clock cannot be read, the date is given up too, so no item
// gets a made-up midnight.
void SetDate(TIdFTPListItem& item, int year, int month, int day, const std::string& clock)
{
    TDateTime time = 0;
    if (IdTryParseTime12(clock, time))
        IdSetModified(item, year, month, day, time);
    else
        item.ModifiedAvail = false;
}

// dirMark must be in upper case, because col is raised before the comparison; "<dir>" and "<DIR>"
// both match "<DIR>". In a file line, a column that is no number gives size 0.
void SetSizeOrDir(TIdFTPListItem& item, const std::string& col, const char* dirMark)
{
    if (IdUpper(col) == dirMark) {
        item.ItemType = ditDirectory;
        item.SizeAvail = false;
    } else {
        item.ItemType = ditFile;
        item.Size = IdNumberOr(col, 0);
    }
}

// ---- NCSA for MS-DOS: name and <DIR> or size; date and 12-hour time may follow.

bool IsNCSALine(const std::string& line)
{
    // Twelve characters is the longest 8.3 name (8 + 1 + 3). Three columns are refused, because
    // date and clock come as a pair: "README.TXT 1045 05-10-95 11:01a" has four columns,
    // "TELBIN.EXE <DIR>" has two.
    const TIdStrings c = IdSplitColumns(line);
    if ((c.size() != 2 && c.size() != 4) || c[0].size() > 12 || (IdUpper(c[1]) != "<DIR>" && !IsCount(c[1])))
        return false;
    int y, m, d;
    return c.size() == 2 || (IdReadMonthDayYear(c[2], "-", y, m, d) && IsClock12(c[3]));
}

// ---- PC/TCP: size or <dir>, name, weekday, month, day, then time and year in either order.

int WeekdayAt(const TIdStrings& c)
{
    static const char* const days[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    // Starts at column 2, because 0 holds the size and 1 at least the first word of the name; a
    // name with blanks pushes the weekday further right.
    for (size_t i = 2; i < c.size(); ++i)
        for (const char* d : days)
            if (IdUpper(c[i]) == d)
                return static_cast<int>(i);
    return -1;
}

// Fills c even when it answers false, and ParseItem relies on that to save the name; w and timeAt
// may be used only after true. "1045 readme.txt Wed May 10 11:01:07 1995" has 7 columns with the
// weekday at 2, so 2 + 5 matches and timeAt becomes 5.
bool ReadPCTCP(const std::string& line, TIdStrings& c, size_t& w, size_t& timeAt)
{
    c = IdSplitColumns(line);
    const int at = WeekdayAt(c);
    if (at < 0 || c.size() != static_cast<size_t>(at) + 5 || (c[0] != "<dir>" && !IsCount(c[0])))
        return false;
    w = static_cast<size_t>(at);
    if (IdMonthOfName(c[w + 1]) == 0 || !IsCount(c[w + 2]))
        return false;
    if (IdIsClockText(c[w + 3], true) && IsCount(c[w + 4]))
        timeAt = w + 3;
    else if (IsCount(c[w + 3]) && IdIsClockText(c[w + 4], true))
        timeAt = w + 4;
    else
        return false;
    return true;
}

// ---- PC-NFSD: name, optional extension, <dir> or size, MM-DD-YY, hh:mm with "a" or "p".

bool IsPCNFSDLine(std::string_view line)
{
    // The last column is a clock ending in a or p: anything else fails before the split.
    const std::string_view tail = IdTrimRightView(line);
    if (tail.empty() || (tail.back() != 'a' && tail.back() != 'p'))
        return false;
    const TIdStrings c = IdSplitColumns(line);
    if (c.size() < 4 || c.size() > 5)
        return false;
    // Columns are counted from the end, so the optional extension shifts nothing: clock at n - 1,
    // date at n - 2, size or <dir> at n - 3. For "README TXT 1045 05-10-95 11:01a" n is 5 and the
    // size is column 2.
    const size_t n = c.size();
    const std::string& clock = c[n - 1];
    const char last = clock.empty() ? '\0' : clock.back();
    int y, m, d;
    return (last == 'a' || last == 'p') && IdIsClockText(clock, true) && IdReadMonthDayYear(c[n - 2], "-", y, m, d) &&
           (c[n - 3] == "<dir>" || IsCount(c[n - 3]));
}

} // namespace

// ---- NCSA for MS-DOS ----

bool TIdFTPLPNCSAforDOS::IsFooter(const std::string& line)
{
    const std::string first = IdPeekColumn(line);
    return !first.empty() && first.find_first_not_of('-') == npos && !IsRuleLine(line);
}

bool TIdFTPLPNCSAforDOS::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                      bool)
{
    return IdAllLinesPass(lines, &IsNCSALine, [](const std::string& line) {
        return IsRuleLine(line) || IsFooter(line) || IdIsTotalLine(line);
    });
}

bool TIdFTPLPNCSAforDOS::ParseItem(TIdFTPListItem& item, const std::string&)
{
    const TIdStrings c = IdSplitColumns(item.Data);
    item.SetFileName(c.empty() ? std::string() : c[0]);
    if (c.size() < 2) {
        item.SizeAvail = false;
        item.ModifiedAvail = false;
        return false;
    }
    SetSizeOrDir(item, c[1], "<DIR>");
    int y, m, d;
    if (c.size() >= 4 && IdReadMonthDayYear(c[2], "-", y, m, d))
        SetDate(item, y, m, d, c[3]);
    else
        item.ModifiedAvail = false;
    return true;
}

// ---- PC/TCP ftpsrv.exe ----

bool TIdFTPLPPCTCPNet::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                    bool)
{
    return IdAllLinesPass(lines, [](const std::string& line) {
        TIdStrings c;
        size_t w, t;
        return ReadPCTCP(line, c, w, t);
    });
}

bool TIdFTPLPPCTCPNet::ParseItem(TIdFTPListItem& item, const std::string&)
{
    TIdStrings c;
    size_t w, timeAt;
    if (!ReadPCTCP(item.Data, c, w, timeAt)) {
        item.SizeAvail = false;
        item.ModifiedAvail = false;
        item.SetFileName(c.size() > 1 ? c[1] : std::string());
        return false;
    }
    SetSizeOrDir(item, c[0], "<DIR>");
    std::string name = c[1];
    // Joins the words of the name again, up to the weekday; a run of blanks inside the name comes
    // back as one.
    for (size_t i = 2; i < w; ++i)
        name += " " + c[i];
    // Time and year share the two columns after the day, so the year is in the one timeAt did not
    // take.
    const size_t yearAt = timeAt == w + 3 ? w + 4 : w + 3;
    SetDate(item, IdCompleteYear(static_cast<int>(IdNumberOr(c[yearAt], 0))), IdMonthOfName(c[w + 1]),
            static_cast<int>(IdNumberOr(c[w + 2], 0)), c[timeAt]);
    item.SetFileName(name);
    return true;
}

// ---- PC-NFSD ----

bool TIdFTPLPPCNFSD::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsPCNFSDLine(lines.View(i)))
            return true;
    return false;
}

bool TIdFTPLPPCNFSD::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                  TIdFTPListItems& items)
{
    // A line of blanks holds no entry (its time column would be empty).
    TIdStrings entries;
    for (const std::string& line : lines)
        if (!IdTrim(line).empty())
            entries.push_back(line);
    return TIdFTPListBase::ParseListing(self, entries, items);
}

bool TIdFTPLPPCNFSD::ParseItem(TIdFTPListItem& item, const std::string&)
{
    const TIdStrings c = IdSplitColumns(item.Data);
    const std::string clock = c.empty() ? std::string() : c.back();
    if (clock.empty())
        throw EIdInvalidCharPos("Invalid ACharPos");
    if (!IsPCNFSDLine(item.Data)) {
        item.SizeAvail = false;
        item.ModifiedAvail = false;
        item.SetFileName(c[0]);
        return false;
    }
    const size_t n = c.size();
    item.SetFileName(n == 5 ? c[0] + "." + c[1] : c[0]);
    SetSizeOrDir(item, c[n - 3], "<DIR>");
    int y, m, d;
    // The result needs no check: IsPCNFSDLine has already read this same column as a date.
    IdReadMonthDayYear(c[n - 2], "-", y, m, d);
    SetDate(item, y, m, d, clock);
    return true;
}
