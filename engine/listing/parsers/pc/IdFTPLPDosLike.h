// DOS, Windows 3.x and OS/2 era servers:
//   DESIGN1.DOC     11264      May 11 1995 14:20   A                  (NetManage Chameleon/Newt)
//   -wa---     12345 Jan 16,1995  18:53  readme.txt                    (Distinct TCP/IP)
//    1123 DIR  A    10-05-100  23:38  27-os2 dir                        (OS/2)
//   DESIGN1.DOC          11264      05-11-95        14:20               (SuperTCP)
//   DOCS/                        09-24-1997  08:32                      (WinQVT/NET)
#pragma once

#include "IdFTPListParseBase.h"

class TIdChameleonNewtFTPListItem : public TIdDOSBaseFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdChameleonNewtFTPListItem, TIdDOSBaseFTPListItem)
};

class TIdDistinctTCPIPFTPListItem : public TIdDOSBaseFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdDistinctTCPIPFTPListItem, TIdDOSBaseFTPListItem)
};

class TIdOS2FTPListItem : public TIdDOSBaseFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdOS2FTPListItem, TIdDOSBaseFTPListItem)
};

class TIdSuperTCPFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdSuperTCPFTPListItem, TIdFTPListItem)
};

class TIdWinQVNetFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdWinQVNetFTPListItem, TIdFTPListItem)
};

// Name, <DIR> or size, "Mon DD YYYY", time, optional attribute letters.
class TIdFTPLPChameleonNewt
    : public TIdFTPListParser<TIdFTPLPChameleonNewt, TIdChameleonNewtFTPListItem, TIdFTPLPBaseDos> {
public:
    static bool ParseItem(TIdChameleonNewtFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "NetManage Chameleon/Newt"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

// Attribute letters ("d" directory), size, "Mon DD,YYYY", time, name to the end of the line.
class TIdFTPLPDistinctTCPIP
    : public TIdFTPListParser<TIdFTPLPDistinctTCPIP, TIdDistinctTCPIPFTPListItem, TIdFTPLPBaseDos> {
public:
    static bool ParseItem(TIdDistinctTCPIPFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Distinct TCP/IP"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

// Size, attribute letters and / or DIR, MM-DD-YY, time, name to the end of the line.
class TIdFTPLPOS2 : public TIdFTPListParser<TIdFTPLPOS2, TIdOS2FTPListItem, TIdFTPLPBaseDos> {
public:
    static bool ParseItem(TIdOS2FTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "OS/2"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

// Name, <DIR> or size, MM-DD-YY or MM/DD/YY, time: four columns.
class TIdFTPLPSuperTCP : public TIdFTPListParser<TIdFTPLPSuperTCP, TIdSuperTCPFTPListItem> {
public:
    static bool ParseItem(TIdSuperTCPFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "SuperTCP"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

// Name (a directory ends in "/"), an optional size, MM-DD-YY(YY), time.
class TIdFTPLPWinQVNet : public TIdFTPListParser<TIdFTPLPWinQVNet, TIdWinQVNetFTPListItem> {
public:
    static bool ParseItem(TIdWinQVNetFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "WinQVT/NET"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};
