// Sterling Connect:Express for OS/390 listings. No public description of the layout is
// known; this program reads it as a Unix-like line that carries the "DF" and "012..."
// columns of the Connect:Express file directory:
//   -rw-r--r--   1 PARTNER1 DF  0120  2048 Jan 16 18:53 PAYROLL.DATA
#pragma once

#include "IdFTPListParseBase.h"

class TIdSterCommExpOS390FTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdSterCommExpOS390FTPListItem, TIdFTPListItem)
};

class TIdFTPLPSterCommExpOS390 : public TIdFTPListParser<TIdFTPLPSterCommExpOS390, TIdSterCommExpOS390FTPListItem> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Connect:Express for OS/390"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
};
