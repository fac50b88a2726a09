/*
 * Recognises the column titles and the closing shell line, and reads an entry by taking size, date
 * and time off the front, which leaves the name with its blanks.
 */
#include "IdFTPLPVxWorks.h"

bool TIdFTPLPVxWorks::IsHeader(const std::string& line)
{
    return IdSplitColumns(line) == TIdStrings{"size", "date", "time", "name"};
}

bool TIdFTPLPVxWorks::IsFooter(const std::string& line) { return IdTrim(line).starts_with("value"); }

bool TIdFTPLPVxWorks::ParseItem(TIdFTPListItem& item, const std::string&)
{
    std::string rest = item.Data;
    const std::string size = IdFetchColumn(rest);
    const std::string dateText = IdFetchColumn(rest);
    const std::string timeText = IdFetchColumn(rest);
    item.SizeAvail = IdIsNumber(size);
    item.Size = IdNumberOr(size, 0);

    TDateTime date = 0, time = 0;
    const TIdStrings f = IdSplit(dateText, '-');
    // The parts are month, day, year: "Feb-28-1998" passes f[2], f[0], f[1] as 1998, 2, 28.
    if (f.size() == 3 && IdTryDate(IdNumberOr(f[2], -1), IdMonthOfName(f[0]), IdNumberOr(f[1], 0), date)) {
        // An unreadable time does not spoil the date, which then stands at midnight.
        if (IdTryClock(timeText, time))
            date += time;
        item.ModifiedDate = date;
    } else {
        item.ModifiedAvail = false;
    }

    std::string name = IdTrimRight(rest);
    if (IdUpper(name).ends_with("<DIR>")) {
        item.ItemType = ditDirectory;
        // Drops the five characters of "<DIR>", then the padding before it.
        name = IdTrimRight(name.substr(0, name.size() - 5));
    }
    item.SetFileName(name);
    return true;
}
