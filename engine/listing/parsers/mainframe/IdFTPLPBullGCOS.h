// Bull GCOS 7 and GCOS 8 listings. No public description of either layout is known;
// this program reads them as
//   -dsm  12, 3456  OPERATOR  PAYROLL        (GCOS 7: type marker of "-" or "d" and
//                                             flags "dsm", numeric fields "n, m", owner, name)
//   -rwxr-xr-x  1 OWNER  GROUP  1024  04/12/99  10:30PM  report.txt
//                                            (GCOS 8: Unix-like permissions, a numeric
//                                             date with a two-digit year, a time, the name)
#pragma once

#include "IdFTPListParseBase.h"

class TIdFTPLPGOS8ListItem : public TIdUnixPermFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdFTPLPGOS8ListItem, TIdUnixPermFTPListItem)
};

class TIdFTPLPGOS7 : public TIdFTPListParser<TIdFTPLPGOS7, TIdOwnerFTPListItem> {
public:
    static bool ParseItem(TIdOwnerFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Bull GCOS7"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
};

class TIdFTPLPGOS8 : public TIdFTPListParser<TIdFTPLPGOS8, TIdFTPLPGOS8ListItem> {
public:
    static bool ParseItem(TIdFTPLPGOS8ListItem& item, const std::string& path);
    static std::string GetIdent() { return "Bull GCOS8"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};
