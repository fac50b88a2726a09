/*
 * Reads router file listings: IsHeader and IsFooter pick out the lines around the entries by fixed
 * phrases, and ParseItem takes name, size, date and time from an entry's blank-separated columns.
 */
#include "IdFTPLPWfFTP.h"

bool TIdFTPLPWfFTP::IsHeader(const std::string& line)
{
    return IdContains(line, " Volume - drive ") || IdContains(line, " Directory of ");
}

// The column title line counts as a footer too, but only when all six words occur in it.
bool TIdFTPLPWfFTP::IsFooter(const std::string& line)
{
    if (IdContains(line, "bytes - Total size") || IdContains(line, "bytes - Contiguous free space") ||
        IdContains(line, "bytes - Available free space"))
        return true;
    // The column titles.
    for (const char* word : {"File", "Name", "Size", "Date", "Day", "Time"})
        if (!IdContains(line, word))
            return false;
    return true;
}

bool TIdFTPLPWfFTP::ParseItem(TIdFTPListItem& item, const std::string&)
{
    // Name, size, MM/DD/YY, weekday ("Thur."), time.
    const TIdStrings c = IdSplitColumns(item.Data);
    item.SetFileName(c.empty() ? std::string() : c[0]);
    item.ItemType = ditFile;
    item.SizeAvail = c.size() > 1 && IdIsNumber(c[1]);
    item.Size = item.SizeAvail ? IdNumberOr(c[1], 0) : 0;
    int year, month, day;
    TDateTime time = 0;
    // The weekday in c[3] is not read. Name and size stay set when the date fails.
    if (c.size() < 5 || !IdReadMonthDayYear(c[2], "/-", year, month, day) || !IdTryParseTime12(c[4], time)) {
        item.ModifiedAvail = false;
        return false;
    }
    IdSetModified(item, year, month, day, time);
    return true;
}
