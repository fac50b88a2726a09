// TSX+ listings (RT-11 style directories): a name, perhaps with its extension in a
// column of its own, then blocks and date; the listing ends with its summary lines.
//   WELCOM.TXT     2  13-Jan-95
//   RT11  .SAV    27  19-Jan-95
//    2 Files, 29 Blocks
//    1234 Free blocks
// Only names are taken: RT-11 sizes are blocks and its dates often lack a year.
#pragma once

#include "IdFTPListParseBase.h"

class TIdTSXPlusFTPListItem : public TIdMinimalFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdTSXPlusFTPListItem, TIdMinimalFTPListItem)
};

class TIdFTPLPTSXPlus : public TIdFTPListParser<TIdFTPLPTSXPlus, TIdTSXPlusFTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "TSX+"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    // "Directory [dsk:/USR]", " 2 Files, 29 Blocks", " 1234 Free blocks"
    static bool IsFooter(const std::string& line);
};
