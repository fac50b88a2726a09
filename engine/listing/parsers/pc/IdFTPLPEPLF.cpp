/*
 * Reads lines made of "+", facts separated by commas, a tab and the name. CheckListing judges the
 * listing by its first line alone, so a later line that does not fit is refused on its own by
 * ParseItem. That method takes the facts one by one in whatever order they come and sets the
 * availability flags after the last.
 */
#include "IdFTPLPEPLF.h"

bool TIdFTPLPEPLF::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    if (lines.empty())
        return false;
    const std::string& first = lines[0];
    return first.size() > 2 && first[0] == '+' && first.find('\t') != std::string::npos;
}

bool TIdFTPLPEPLF::ParseItem(TIdAEPLFFTPListItem& item, const std::string&)
{
    const std::string& line = item.Data;
    const size_t tab = line.find('\t');
    if (!line.starts_with('+') || tab == std::string::npos) {
        item.SizeAvail = false;
        item.ModifiedAvail = false;
        return false;
    }
    // The "+" at position 0 puts the tab at 1 or later, so the length cannot wrap; "+<TAB>name"
    // simply has no facts.
    std::string facts = line.substr(1, tab - 1);
    bool haveSize = false, haveTime = false;
    item.ItemType = ditFile;
    while (!facts.empty()) {
        const std::string fact = IdFetchTo(facts, ",");
        // Two commas in a row give an empty fact, on which substr(1) would throw.
        if (fact.empty())
            continue;
        const std::string value = fact.substr(1);
        switch (fact[0]) {
        case '/':
            item.ItemType = ditDirectory;
            break;
        case 's':
            if (IdIsNumber(value) && value[0] != '-') {
                item.Size = IdNumberOr(value, 0);
                haveSize = true;
            }
            break;
        case 'm':
            // Seconds since 1970 in UTC; anything beyond the year 9999 is no time.
            if (IdIsNumber(value) && value[0] != '-' && IdNumberOr(value, 0) < 253402300800LL) {
                item.ModifiedDateGMT = IdUnixToDateTime(IdNumberOr(value, 0));
                item.ModifiedDate = IdUTCToLocal(item.ModifiedDateGMT);
                haveTime = true;
            }
            break;
        case 'i':
            item.UniqueID = value;
            break;
        // For "up755" the value is "p755", and 755 in octal is 493. The length limit leaves one to
        // six digits, so std::stoul has something to convert and the result fits 32 bits.
        case 'u':
            // "up" and the permission bits in octal.
            if (value.size() > 1 && value[0] == 'p' && value.find_first_not_of("01234567", 1) == std::string::npos &&
                value.size() <= 7)
                item.PermissionDisplay =
                    IdModeToPermText(static_cast<uint32_t>(std::stoul(value.substr(1), nullptr, 8)));
            break;
        default: // "r" (a file) and facts this client does not use
            break;
        }
    }
    item.SizeAvail = haveSize;
    item.ModifiedAvail = haveTime;
    item.SetFileName(line.substr(tab + 1));
    return true;
}
