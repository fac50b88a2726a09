// The Easily Parsed LIST Format: "+" facts each ended by ",", a tab, the name.
//   +i8388621.48594,m825718503,r,s280,up755<TAB>djb.html
#pragma once

#include "IdFTPListParseBase.h"

class TIdAEPLFFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdAEPLFFTPListItem, TIdFTPListItem)
    std::string UniqueID; // the "i" fact
};

class TIdFTPLPEPLF : public TIdFTPListParser<TIdFTPLPEPLF, TIdAEPLFFTPListItem> {
public:
    static bool ParseItem(TIdAEPLFFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "EPLF"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};
