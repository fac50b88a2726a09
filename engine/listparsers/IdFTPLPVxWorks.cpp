/*
 * Reads lines made of size, date, time and name, and recognises the column header and the closing
 * "value" line. ParseLine takes the first three columns off the front, and what remains is the
 * name, blanks included.
 */
#include "IdFTPLPVxWorks.h"

#include "IdFTPLPMiniHelpers.h"

TIdFTPListItem& TIdFTPLPVxWorks::MakeNewItem(TIdFTPListItems& items)
{
    return items.AddItem<TIdVxWorksFTPListItem>();
}

bool TIdFTPLPVxWorks::IsHeader(const std::string& line)
{
    return IdSplitColumns(line) == TIdStrings{"size", "date", "time", "name"};
}

bool TIdFTPLPVxWorks::IsFooter(const std::string& line)
{
    return IdTrimText(line).starts_with("value");
}

bool TIdFTPLPVxWorks::ParseLine(TIdFTPListItem& item, const std::string&)
{
    std::string rest = item.Data;
    const std::string size = IdFetchColumn(rest);
    const std::string dateText = IdFetchColumn(rest);
    const std::string timeText = IdFetchColumn(rest);
    item.SizeAvail = IdIsNumber(size);
    item.Size = IdNumberOr(size, 0);

    TDateTime date = 0, time = 0;
    const TIdStrings f = QfSplitAt(dateText, '-');
    // The order is month name, day, year. A year that is no number becomes -1, which QfTryDate
    // refuses.
    if (f.size() == 3 && QfTryDate(IdNumberOr(f[2], -1), IdMonthOfName(f[0]), IdNumberOr(f[1], 0), date)) {
        if (QfTryClock(timeText, time))
            date += time;
        item.ModifiedDate = date;
    } else {
        item.ModifiedAvail = false;
    }

    std::string name = IdRTrim(rest);
    // Tested on an upper-case copy so any letter case matches; the cut below keeps the name's own
    // case.
    if (IdUpperCase(name).ends_with("<DIR>")) {
        item.ItemType = ditDirectory;
        name = IdRTrim(name.substr(0, name.size() - 5));
    }
    item.SetFileName(name);
    return true;
}
