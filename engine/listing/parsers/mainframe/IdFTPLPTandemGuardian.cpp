/*
 * Recognises a Guardian listing by the first two words of its title line, and reads a row in two
 * stages: blank-separated columns up to the time, then raw text for the owner and the quoted
 * security.
 */
#include "IdFTPLPTandemGuardian.h"

bool TIdFTPLPTandemGuardian::IsHeader(const std::string& line)
{
    const TIdStrings cols = IdSplitColumns(line);
    return cols.size() >= 2 && cols[0] == "File" && cols[1] == "Code";
}

bool TIdFTPLPTandemGuardian::ParseItem(TIdTandemGuardianFTPListItem& item, const std::string&)
{
    const std::string& line = item.Data;
    const TIdStrings cols = IdSplitColumns(line);
    if (!IdStartFileRow(item, cols))
        return false;
    if (cols.size() < 5)
        return false;
    item.FileCode = cols[1];
    IdTakeDigitsSize(item, cols[2]);
    TDateTime date = 0, time = 0;
    if (IdTryMonthNameDate(cols[3], date) && IdTryClock(cols[4], time)) {
        item.ModifiedDate = date + time;
        item.ModifiedAvail = true;
    }
    // "group, user" (a blank may follow the comma), then the security in quotes.
    std::string rest = IdTextAfterColumns(line, 5);
    const size_t quote = rest.find('"');
    // With no quote in the text, substr takes all of it as the owner. The text 244, 10 "oooo"
    // gives the owner 244,10 and the security oooo.
    std::string owner = IdTrim(rest.substr(0, quote));
    std::erase(owner, ' ');
    item.OwnerName = owner;
    if (quote != std::string::npos) {
        const size_t close = rest.find('"', quote + 1);
        item.PermissionDisplay =
            rest.substr(quote + 1, close == std::string::npos ? std::string::npos : close - quote - 1);
    }
    return true;
}
