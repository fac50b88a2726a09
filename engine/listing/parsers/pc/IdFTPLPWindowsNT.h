// Listings of the Windows FTP service and the servers that copy its layout:
//   10-25-01  10:53AM       <DIR>          tmp
//   01-04-02  01:18PM                  512 tool.exe
//   2001-10-25  22:15                1,234 a b.txt
#pragma once

#include "IdFTPListParseBase.h"

class TIdWindowsNTFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdWindowsNTFTPListItem, TIdFTPListItem)
};

class TIdFTPLPWindowsNT : public TIdFTPListParser<TIdFTPLPWindowsNT, TIdWindowsNTFTPListItem> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Windows NT"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
};
