// Servers whose detailed listing is a plain list of names, told apart by the system
// description: Cisco routers and the NCSA Telnet server for the Macintosh.
#pragma once

#include "IdFTPListParseBase.h"

class TIdCiscoIOSFTPListItem : public TIdMinimalFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdCiscoIOSFTPListItem, TIdMinimalFTPListItem)
};

class TIdNCSAforMACOSFTPListItem : public TIdMinimalFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdNCSAforMACOSFTPListItem, TIdMinimalFTPListItem)
};

class TIdFTPLPCiscoIOS : public TIdFTPListParser<TIdFTPLPCiscoIOS, TIdCiscoIOSFTPListItem, TIdFTPLPNList> {
public:
    static std::string GetIdent() { return "Cisco IOS"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

class TIdFTPLPNCSAforMACOS : public TIdFTPListParser<TIdFTPLPNCSAforMACOS, TIdNCSAforMACOSFTPListItem, TIdFTPLPNList> {
public:
    // A name ending in "/" or "\" is a directory; an empty line raises EIdInvalidCharPos.
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "NCSA for MACOS"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};
