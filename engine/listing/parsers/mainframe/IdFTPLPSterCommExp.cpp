#include "IdFTPLPSterCommExp.h"

namespace {

// The line must start with "-" or "d" unindented, and "DF" must have a column before it and one
// starting with "012" after it, as in "PARTNER1 DF 0120".
bool IsExpressLine(const std::string& line)
{
    const TIdStrings cols = IdSplitColumns(line);
    size_t df = 0;
    while (df < cols.size() && cols[df] != "DF")
        ++df;
    // When "DF" is absent df equals cols.size(), so the middle test covers that case too and keeps
    // cols[df + 1] in range.
    if (df == 0 || df + 1 >= cols.size() || !cols[df + 1].starts_with("012"))
        return false;
    return line.starts_with("-") || line.starts_with("d");
}

} // namespace

bool TIdFTPLPSterCommExpOS390::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines,
                                            const std::string&, bool)
{
    for (const std::string& line : lines) {
        if (IdIsWhiteLine(line) || IdIsTotalLine(line))
            continue;
        return IsExpressLine(line);
    }
    return false;
}

bool TIdFTPLPSterCommExpOS390::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                            TIdFTPListItems& items)
{
    for (std::string line : lines) {
        if (IdIsWhiteLine(line) || IdIsTotalLine(line))
            continue;
        IdParseListLine(self, items, std::move(line));
    }
    return true;
}

bool TIdFTPLPSterCommExpOS390::ParseItem(TIdFTPListItem& item, const std::string&)
{
    const std::string& line = item.Data;
    const TIdStrings cols = IdSplitColumns(line);
    item.ItemType = line.starts_with("d") ? ditDirectory : ditFile;
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    if (cols.empty())
        return false;
    if (!cols[0].empty() && cols[0][0] == '-')
        item.PermissionDisplay = cols[0];
    // size Mon DD HH:MM|YYYY name, when the line has a month name after the DF columns.
    for (size_t m = 2; m + 3 < cols.size(); ++m) {
        const int month = IdMonthOfName(cols[m]);
        if (month == 0 || !IdIsDigits(cols[m + 1]))
            continue;
        IdTakeDigitsSize(item, cols[m - 1]);
        const TIdDateTimeParts now = IdDecodeDateTime(IdNow());
        const int day = static_cast<int>(IdNumberOr(cols[m + 1], 1));
        TDateTime date = 0, time = 0;
        if (IdTryClock(cols[m + 2], time)) {
            // No year: this year, or the one before for a day after tomorrow.
            if (IdTryEncodeDate(now.Year, month, day, date) && date > IdDateOf(IdNow()) + 1)
                IdTryEncodeDate(now.Year - 1, month, day, date);
        } else if (IdIsDigits(cols[m + 2])) {
            IdTryEncodeDate(IdCompleteYear(static_cast<int>(IdNumberOr(cols[m + 2], 0))), month, day, date);
        }
        if (date != 0) {
            item.ModifiedDate = date + time;
            item.ModifiedAvail = true;
        }
        item.SetFileName(IdTextAfterColumns(line, m + 3));
        return true;
    }
    item.SetFileName(cols.back());
    return true;
}
