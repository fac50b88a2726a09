// Listings of the Information Exchange FTP gateway, in its four list styles:
//   Filename (MSGKEY)   Sender         Class     Size  Date      Time     (long style header)
//   INVOICE1 (00001234) ACCT1.USER1    EDI       2048  02/03/15  10:20
//   000001234._IE                                                         (short style: names)
//   000001234._IE  INVOICE1                                               (file-name style)
//   Access  Owner  Account  Size  Last updated  Name                      (library style header)
//   rw-r--  USER1  ACCT1    1200  02/03/15  10:20AM  PRICES
#pragma once

#include "IdFTPListParseBase.h"

// The row "INVOICE1 (00001234) ACCT1.USER1 EDI 2048 02/03/15 10:20" gives MsgKey 00001234 without
// its parentheses, SenderAccount ACCT1, SenderUserID USER1 and UserClass EDI. A row too short for
// all its columns leaves the sender and class fields empty.
class TIdIEFTPGatewayLsLongListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdIEFTPGatewayLsLongListItem, TIdFTPListItem)
    std::string MsgKey, SenderAccount, SenderUserID, UserClass;
};

class TIdIEFTPGatewayLsShortListItem : public TIdMinimalFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdIEFTPGatewayLsShortListItem, TIdMinimalFTPListItem)
};

// The item's file name is the gateway's own name; OriginalFileName is the trimmed rest of the
// line, so blanks inside it survive.
class TIdIEFTPGatewayLsFileNameListItem : public TIdMinimalFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdIEFTPGatewayLsFileNameListItem, TIdMinimalFTPListItem)
    std::string OriginalFileName;
};

// Account comes from its own column and is kept apart from the inherited OwnerName.
class TIdIEFTPGatewayLSLibraryListItem : public TIdUnixPermFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdIEFTPGatewayLSLibraryListItem, TIdUnixPermFTPListItem)
    std::string Account;
};

// Recognition rests on the title line, so this class supplies IsHeader and no CheckListing of its
// own.
class TIdFTPLPIEFTPGatewayLSLong
    : public TIdFTPListParser<TIdFTPLPIEFTPGatewayLSLong, TIdIEFTPGatewayLsLongListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "IE-FTPListStyleLong"; }
    static bool IsHeader(const std::string& line);
};

// There is no title line to look for, so CheckListing examines the names themselves. It needs at
// least one name and refuses the listing at the first line that does not fit.
class TIdFTPLPIEFTPGatewayLSShort
    : public TIdFTPListParser<TIdFTPLPIEFTPGatewayLSShort, TIdIEFTPGatewayLsShortListItem, TIdFTPLPNList> {
public:
    static std::string GetIdent() { return "IE-FTPListStyleShort"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

// Also without a title line: each line that is not blank needs a gateway name plus at least one
// more column.
class TIdFTPLPIEFTPGatewayLSFileName
    : public TIdFTPListParser<TIdFTPLPIEFTPGatewayLSFileName, TIdIEFTPGatewayLsFileNameListItem> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "IE-FTPListStyleFileName"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

// Known by its title line like the long style, but its columns are read from the left, since the
// name comes last.
class TIdFTPLPIEFTPGatewayLSLibrary
    : public TIdFTPListParser<TIdFTPLPIEFTPGatewayLSLibrary, TIdIEFTPGatewayLSLibraryListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "IE-FTPListStyleLibrary"; }
    static bool IsHeader(const std::string& line);
};
