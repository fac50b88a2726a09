// Novell NetWare servers and the gateways on them:
//   d [R----F--] supervisor            512       Jan 16 18:53    login      (NetWare)
//   d[RWCEMFA] supervisor            512       Jan 16 18:53    login        (HellSoft)
//   - [RWCEAFMS] admin      1,024 Jan 16, 1999  6:53 PM  read me.txt        (Print Services, DOS names)
//   -rw-r--r--  1 admin staff  1,024 Jan 16, 1999  6:53 PM  notes          (Print Services, NFS names)
#pragma once

#include "IdFTPListParseBase.h"

// Ties four NetWare listing layouts to an item type and a parser class each. The parsers declare
// only static methods and hold no data: CheckListing decides whether a listing has the layout, and
// ParseItem then fills one item from its line. HellSoft builds on the NetWare parser, while the
// two Print Services parsers stand on their own.
class TIdNovellNetwareFTPListItem : public TIdNovellBaseFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdNovellNetwareFTPListItem, TIdNovellBaseFTPListItem)
};

class TIdHellSoftFTPListItem : public TIdNovellNetwareFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdHellSoftFTPListItem, TIdNovellNetwareFTPListItem)
};

class TIdNovellPSU_DOSFTPListItem : public TIdNovellBaseFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdNovellPSU_DOSFTPListItem, TIdNovellBaseFTPListItem)
};

// Built on the Unix item because these lines carry owner, group and other permissions and a link
// count in place of bracketed rights.
class TIdNovellPSU_NFSFTPListItem : public TIdUnixBaseFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdNovellPSU_NFSFTPListItem, TIdUnixBaseFTPListItem)
};

class TIdFTPLPNovellNetware : public TIdFTPListParser<TIdFTPLPNovellNetware, TIdNovellNetwareFTPListItem> {
public:
    // Returns true for whatever line it is given, so IsNetwareLine is what keeps foreign listings
    // out.
    static bool ParseItem(TIdNovellBaseFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Novell Netware"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    // Total lines are no entries.
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
    // The first line, or the second after a total line, passes the line test.
    static bool CheckFirstEntry(const TIdListingLines& lines, bool (*lineTest)(const std::string&));
    // Asks for exactly eight rights characters, so "[RWCEMFA]" with its seven is left to HellSoft.
    static bool IsNetwareLine(const std::string& line);
};

// Brings its own line test and name; ParseItem, ParseListing and CheckFirstEntry are those of
// TIdFTPLPNovellNetware.
class TIdFTPLPHellSoft : public TIdFTPListParser<TIdFTPLPHellSoft, TIdHellSoftFTPListItem, TIdFTPLPNovellNetware> {
public:
    static std::string GetIdent() { return "Hellsoft"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool IsHellSoftLine(const std::string& line);
};

class TIdFTPLPNetwarePSUDos : public TIdFTPListParser<TIdFTPLPNetwarePSUDos, TIdNovellPSU_DOSFTPListItem> {
public:
    // Returns false for a line that does not fit, with its last column as the name.
    static bool ParseItem(TIdNovellBaseFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Novell Netware Print Services for Unix:  DOS Namespace"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

// The tail needs a comma after the day and a clock with AM or PM, which sets these lines apart
// from the usual Unix form "Jan 16 18:53".
class TIdFTPLPNetwarePSUNFS : public TIdFTPListParser<TIdFTPLPNetwarePSUNFS, TIdNovellPSU_NFSFTPListItem> {
public:
    static bool ParseItem(TIdUnixBaseFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Novell Netware Print Services for Unix:  NFS Namespace"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};
