// Unix long listings ("ls -l") in their many variants, and the Unitree storage
// manager's form with two extra columns:
//   drwxr-xr-x   2 user     staff        4096 Jan  5 10:20 src
//   1234 8 -rw-r--r-- 1 u g 10 Jan 01  2001 f            (inode and block count)
//   -rw-rw---- 1 ep1adm sapsys 0 8月 17日 20:10 caerrinf  (CJK date markers)
//   -rw-r--r--   1 user  grp   AR  fam1  1024 Jan 5  2003 migrated   (Unitree)
#pragma once

#include "IdFTPListParseBase.h"

class TIdFTPLPUnix : public TIdFTPListParser<TIdFTPLPUnix, TIdUnixFTPListItem> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Unix"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
    // ParseListing's loop in parts, for a listing parsed as it arrives.
    static std::unique_ptr<TIdListingParts> StartParts(const TIdFTPListParserClass& self);

    // Does this line look like one entry of a Unix listing.
    static bool InternelChkUnix(const std::string& line);
    static bool IsUnitree(const std::string& line);
    static bool IsUnitreeBanner(const std::string& line);

    // ParseItem's two readers: the one pass over the common line shape (false, the item
    // untouched, for any other line or item class) and the general reader for every shape.
    // Both give the same fields for a line the first one reads.
    static bool ParsePlainLine(TIdFTPListItem& item, const std::string& path = "");
    static bool ParseGeneralLine(TIdFTPListItem& item, const std::string& path = "");
};

class TIdFTPLPUnitree : public TIdFTPListParser<TIdFTPLPUnitree, TIdUnitreeFTPListItem, TIdFTPLPUnix> {
public:
    static std::string GetIdent() { return "Unitree"; }
};
