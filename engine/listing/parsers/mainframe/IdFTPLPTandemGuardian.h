// HP (Tandem) NonStop Guardian listings: file, file code, end of file in bytes, last
// modification, owner group and user numbers, security in quotes.
//   File         Code             EOF  Last Modification    Owner  RWEP
//   FILE3        101            16354 14-Mar-14 15:09:12 244, 10 "oooo"
#pragma once

#include "IdFTPListParseBase.h"

class TIdTandemGuardianFTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdTandemGuardianFTPListItem, TIdOwnerFTPListItem)
    std::string FileCode;
};

class TIdFTPLPTandemGuardian
    : public TIdFTPListParser<TIdFTPLPTandemGuardian, TIdTandemGuardianFTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdTandemGuardianFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Tandem NonStop Guardian"; }
    static bool IsHeader(const std::string& line);
};
