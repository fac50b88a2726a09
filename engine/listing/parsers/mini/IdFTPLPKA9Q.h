// KA9Q NOS listings: up to two entries per line, directories end in "/" and have no size.
//   autoexec.bat       1,024  9:05  5/31/95   config.sys           512 10:20 12/01/94
//   public/                   0:00  1/01/80
//   3 files. 20480 bytes free. Disk size 1440000 bytes.
#pragma once

#include "IdFTPListParseBase.h"

class TIdKA9QFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdKA9QFTPListItem, TIdFTPListItem)
};

class TIdFTPLPKA9Q : public TIdFTPListParser<TIdFTPLPKA9Q, TIdKA9QFTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "KA9Q"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    // One item per entry, so a line holding two entries gives two items.
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
    static bool IsFooter(const std::string& line);
};
