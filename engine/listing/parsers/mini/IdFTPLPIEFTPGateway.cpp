/*
 * Recognises and reads four list styles of one gateway. Two styles are known by their title line,
 * the other two by names ending in "._IE" on each line that is not skipped. The parsing methods
 * cast the item down to their own style's type, so an item must have been created for the matching
 * parser. The two styles with dates pass their text through ReadDateTime, which either sets
 * ModifiedDate or clears ModifiedAvail. Nothing is kept between calls.
 */
#include "IdFTPLPIEFTPGateway.h"

namespace {

// The gateway's names of stored messages end in "._IE".
bool IsIEName(const std::string& text) { return IdEndsWith(IdUpper(text), "._IE"); }

// "02/03/15" (month first) or "2015/02/03" (year first); "-" works as separator too.
bool TryGatewayDate(const std::string& text, TDateTime& out)
{
    // One "-" anywhere makes it the only separator, so a text mixing both signs fails the checks
    // on three all-digit fields.
    TIdStrings f = IdSplit(text, text.find('-') != std::string::npos ? '-' : '/');
    if (f.size() != 3 || !IdIsDigits(f[0]) || !IdIsDigits(f[1]) || !IdIsDigits(f[2]))
        return false;
    // "2015/02/03" and "02/03/15" both give month 2 and day 3; only the four-digit first field
    // tells them apart.
    if (f[0].size() == 4)
        return IdTryDate(IdNumberOr(f[0], 0), IdNumberOr(f[1], 0), IdNumberOr(f[2], 0), out);
    return IdTryDate(IdNumberOr(f[2], 0), IdNumberOr(f[0], 0), IdNumberOr(f[1], 0), out);
}

// Date and time columns; a separate AM / PM column after the time is applied too.
void ReadDateTime(TIdFTPListItem& item, const std::string& dateText, const std::string& timeText,
                  const std::string& marker)
{
    TDateTime date = 0, time = 0;
    if (!TryGatewayDate(dateText, date)) {
        item.ModifiedAvail = false;
        return;
    }
    // An unreadable clock does not void the date: ModifiedDate is still set. The marker counts
    // only once the clock has been read.
    if (IdTryClock(timeText, time)) {
        const std::string m = IdUpper(marker);
        if (m == "AM")
            time = IdApplyMorning(time);
        else if (m == "PM")
            time = IdApplyAfternoon(time);
    }
    item.ModifiedDate = date + time;
}

} // namespace

// --- long style ---

bool TIdFTPLPIEFTPGatewayLSLong::IsHeader(const std::string& line)
{
    return IdHasColumns(line, {"Filename", "(MSGKEY)", "Sender", "Class", "Size", "Date", "Time"});
}

bool TIdFTPLPIEFTPGatewayLSLong::ParseItem(TIdFTPListItem& item, const std::string&)
{
    auto& ie = static_cast<TIdIEFTPGatewayLsLongListItem&>(item);
    TIdStrings cols = IdSplitColumns(item.Data);
    if (cols.empty())
        return false;
    item.SetFileName(cols[0]);
    size_t first = 1;
    // The key column is optional and known only by its parentheses; first then points at the
    // column where the sender is due.
    if (cols.size() > 1 && cols[1].starts_with("(") && cols[1].ends_with(")")) {
        ie.MsgKey = cols[1].substr(1, cols[1].size() - 2);
        first = 2;
    }
    // Sender, class, size, date and time follow the name; read them from the right.
    if (cols.size() < first + 5) {
        item.SizeAvail = false;
        item.ModifiedAvail = false;
        return true;
    }
    const size_t n = cols.size();
    ReadDateTime(item, cols[n - 2], cols[n - 1], "");
    item.Size = IdNumberOr(cols[n - 3], 0);
    ie.UserClass = cols[n - 4];
    // For "INVOICE1 (00001234) ACCT1.USER1 EDI 2048 02/03/15 10:20" n is 7, so this is column 2;
    // the cut at the dot leaves USER1 in sender.
    std::string sender = cols[n - 5];
    ie.SenderAccount = IdFetchTo(sender, ".");
    ie.SenderUserID = sender;
    return true;
}

// --- short style: names only ---

bool TIdFTPLPIEFTPGatewayLSShort::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines,
                                               const std::string&, bool)
{
    bool any = false;
    for (const std::string& line : lines) {
        if (line.empty())
            continue;
        // The whole line is tested, so "000001234._IE  INVOICE1" fails here and is left to the
        // file-name style.
        if (!IsIEName(line))
            return false;
        any = true;
    }
    return any;
}

// --- file-name style: the gateway name, then the sender's own file name ---

bool TIdFTPLPIEFTPGatewayLSFileName::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines,
                                                  const std::string&, bool)
{
    bool any = false;
    for (const std::string& line : lines) {
        if (IdIsWhiteLine(line))
            continue;
        const TIdStrings cols = IdSplitColumns(line);
        if (cols.size() < 2 || !IsIEName(cols[0]))
            return false;
        any = true;
    }
    return any;
}

bool TIdFTPLPIEFTPGatewayLSFileName::ParseItem(TIdFTPListItem& item, const std::string&)
{
    std::string rest = item.Data;
    item.SetFileName(IdFetchColumn(rest));
    static_cast<TIdIEFTPGatewayLsFileNameListItem&>(item).OriginalFileName = IdTrim(rest);
    return true;
}

// --- library style ---

bool TIdFTPLPIEFTPGatewayLSLibrary::IsHeader(const std::string& line)
{
    return IdHasColumns(line, {"Access", "Owner", "Account", "Size", "Last", "updated", "Name"});
}

bool TIdFTPLPIEFTPGatewayLSLibrary::ParseItem(TIdFTPListItem& item, const std::string&)
{
    auto& lib = static_cast<TIdIEFTPGatewayLSLibraryListItem&>(item);
    std::string rest = item.Data;
    lib.PermissionDisplay = IdFetchColumn(rest);
    lib.OwnerName = IdFetchColumn(rest);
    lib.Account = IdFetchColumn(rest);
    const std::string size = IdFetchColumn(rest);
    const std::string date = IdFetchColumn(rest);
    const std::string time = IdFetchColumn(rest);
    std::string marker;
    // The next column is only peeked at, because without a separate AM or PM it already belongs to
    // the name.
    const std::string next = IdUpper(IdPeekColumn(rest));
    if (next == "AM" || next == "PM")
        marker = IdFetchColumn(rest);
    if (!IdIsNumber(size))
        item.SizeAvail = false;
    item.Size = IdNumberOr(size, 0);
    ReadDateTime(item, date, time, marker);
    item.SetFileName(rest);
    return true;
}
