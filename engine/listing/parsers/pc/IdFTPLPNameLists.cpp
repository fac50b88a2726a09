/*
 * Recognises two kinds of server by the system description alone, without looking at the lines.
 * The Cisco parser leaves the reading of items to its base, while the NCSA parser takes a closing
 * slash or backslash as the mark of a directory.
 */
#include "IdFTPLPNameLists.h"

#include "IdFTPListErrors.h"

bool TIdFTPLPCiscoIOS::CheckListing(const TIdFTPListParserClass&, const TIdListingLines&,
                                    const std::string& sysDescript, bool)
{
    return IdStartsWithNoCase(sysDescript, "Cisco IOS ");
}

bool TIdFTPLPNCSAforMACOS::CheckListing(const TIdFTPListParserClass&, const TIdListingLines&,
                                        const std::string& sysDescript, bool)
{
    return sysDescript == "MAC NCSA" || IdStartsWithNoCase(sysDescript, " MAC-OS TCP/Connect");
}

bool TIdFTPLPNCSAforMACOS::ParseItem(TIdFTPListItem& item, const std::string&)
{
    std::string name = item.Data;
    // Must come before name.back(), which is undefined on an empty string.
    if (name.empty())
        throw EIdInvalidCharPos("Invalid ACharPos");
    if (name.back() == '/' || name.back() == '\\') {
        item.ItemType = ditDirectory;
        // The marker is not part of the name (kept when nothing else is left).
        if (name.size() > 1)
            name.pop_back();
    }
    item.SetFileName(name);
    return true;
}
