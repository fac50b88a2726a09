/*
 * Recognises a ClearPath report by its opening words and its closing totals, and reads file rows
 * by column position once tabs have become blanks, so that both separators split alike.
 */
#include "IdFTPLPUnisysClearPath.h"

bool TIdFTPLPUnisysClearPath::IsHeader(const std::string& line)
{
    const TIdStrings cols = IdSplitColumns(IdTabsToBlanks(line));
    return cols.size() >= 2 && cols[0] == "Report" && cols[1] == "for:";
}

bool TIdFTPLPUnisysClearPath::IsFooter(const std::string& line)
{
    bool files = false, octets = false;
    for (const std::string& c : IdSplitColumns(IdTabsToBlanks(line))) {
        // Both words are needed, so a row for a file named FilesA is not taken for the totals.
        files = files || c.starts_with("Files") || c.starts_with("File");
        octets = octets || c.starts_with("Octets");
    }
    return files && octets;
}

bool TIdFTPLPUnisysClearPath::ParseItem(TIdUnisysClearPathFTPListItem& item, const std::string&)
{
    const TIdStrings cols = IdSplitColumns(IdTabsToBlanks(item.Data));
    // Every entry is a file.
    if (!IdStartFileRow(item, cols))
        return false;
    if (cols.size() < 3)
        return false;
    item.FileKind = cols[1];
    IdTakeDigitsSize(item, cols[2]);
    TDateTime date = 0, time = 0;
    if (cols.size() >= 4) {
        // A first non-digit at index 4 means the year leads; 09/12/03 has it at index 2 and is
        // read as month 9, day 12.
        const TIdDateOrder order = cols[3].find_first_not_of("0123456789") == 4 ? TIdDateOrder::YMD : TIdDateOrder::MDY;
        if (IdTryNumericDate(cols[3], order, date)) {
            if (cols.size() >= 5 && IdTryClock(cols[4], time))
                date += time;
            item.ModifiedDate = date;
            item.ModifiedAvail = true;
        }
    }
    return true;
}
