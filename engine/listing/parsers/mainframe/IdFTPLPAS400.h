// IBM AS/400 (iSeries, IBM i) native listings: owner, size, date, time, object type, name.
//   QSYS            77824 02/23/00 15:09:55 *DIR       dir1/
//   QPGMR                                   *MEM       RPGUNITC1.FILE/RUCALLTST.MBR
#pragma once

#include "IdFTPListParseBase.h"

class TIdAS400FTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdAS400FTPListItem, TIdOwnerFTPListItem)
    std::string ObjectType; // *FILE, *DIR, *MEM, ...
};

class TIdFTPLPAS400 : public TIdFTPListParser<TIdFTPLPAS400, TIdAS400FTPListItem> {
public:
    static bool ParseItem(TIdAS400FTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "AS400"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
};
