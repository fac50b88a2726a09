/*
 * Reads directory rows by taking columns off the left until only the name remains. The order of
 * the fetches in ParseItem is therefore the column order, and each one must stay even where its
 * value is not needed. Unreadable numbers or dates do not reject a row.
 */
#include "IdFTPLPMicrowareOS9.h"

namespace {

// "07/03/29" is year, month, day.
bool TryOS9Date(const std::string& text, TDateTime& out)
{
    const TIdStrings f = IdSplit(text, '/');
    if (f.size() != 3 || !IdIsDigits(f[0]) || !IdIsDigits(f[1]) || !IdIsDigits(f[2]))
        return false;
    return IdTryDate(IdNumberOr(f[0], 0), IdNumberOr(f[1], 0), IdNumberOr(f[2], 0), out);
}

// "1026" is 10:26.
bool TryOS9Time(const std::string& text, TDateTime& out)
{
    // Exactly four digits are needed because the text is cut after the second: "1026" gives 10 and
    // 26, while "930" is refused.
    if (text.size() != 4 || !IdIsDigits(text))
        return false;
    return IdTryEncodeTime(static_cast<int>(IdNumberOr(text.substr(0, 2), 0)),
                           static_cast<int>(IdNumberOr(text.substr(2), 0)), 0, 0, out);
}

} // namespace

bool TIdFTPLPMicrowareOS9::IsHeader(const std::string& line)
{
    // The colon, present in the clock of this title line, is required besides the two words.
    if (IdHasColumns(line, {"Directory", "of"}) && line.find(':') != std::string::npos)
        return true;
    return IdHasColumns(line, {"Owner", "Last", "modified", "Attributes", "Sector", "Bytecount", "Name"});
}

bool TIdFTPLPMicrowareOS9::ParseItem(TIdFTPListItem& item, const std::string&)
{
    auto& os9 = static_cast<TIdMicrowareOS9FTPListItem&>(item);
    std::string rest = item.Data;
    os9.OwnerName = IdFetchColumn(rest);
    const std::string dateText = IdFetchColumn(rest);
    const std::string timeText = IdFetchColumn(rest);
    os9.Attributes = IdFetchColumn(rest);
    os9.PermissionDisplay = os9.Attributes;
    IdTryDollarNumber(IdFetchColumn(rest), os9.StartSector);
    int64_t size = 0;
    item.SizeAvail = IdTryDollarNumber(IdFetchColumn(rest), size);
    item.Size = size;
    item.ItemType = os9.Attributes.starts_with("d") ? ditDirectory : ditFile;
    TDateTime date = 0, time = 0;
    if (TryOS9Date(dateText, date)) {
        // A bad time costs only the time; the date is still stored.
        if (TryOS9Time(timeText, time))
            date += time;
        item.ModifiedDate = date;
    } else {
        item.ModifiedAvail = false;
    }
    // What is left is the name, which may hold blanks, as in "51-OS-9 dir".
    item.SetFileName(rest);
    return true;
}
