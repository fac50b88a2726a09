// HP 3000 MPE/iX LISTF ",2" listings, in the MPE name space ("LISTF") and in the POSIX
// name space ("With POSIX", the name last, directories ending in "/"):
//   ACCOUNT=  FTPGUEST    GROUP=  PUB
//   FILENAME  CODE  ------------LOGICAL RECORD-----------  ----SPACE----
//                     SIZE  TYP        EOF      LIMIT R/B  SECTORS #X MX
//   DB000     PRIV    128W  FB           6          6   1       16  1  1
//
//    PATH= /FTPGUEST/PUB/
//    CODE  ------------LOGICAL RECORD-----------  ----SPACE----  FILENAME
//            SIZE  TYP        EOF      LIMIT R/B  SECTORS #X MX
//             16W  HBD          0   67107839   1       32  1  *  incoming/
#pragma once

#include "IdFTPListParseBase.h"

class TIdMPiXFTPListItem : public TIdRecFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdMPiXFTPListItem, TIdRecFTPListItem)
    std::string FileCode;
    int64_t Limit = 0;
    int64_t Sectors = 0;
};

// No dates in these listings; the size is records times record length.
class TIdFTPLPMPiXBase : public TIdFTPListBaseHeader {
public:
    // The second header line ("SIZE TYP EOF LIMIT ...") or the no-files message is present.
    static bool IsSecondHeader(const TIdListingLines& lines);
    static bool IsSecondHeaderLine(const std::string& line);

protected:
    // The first non-white line passes firstHeader and a second header follows somewhere.
    static bool CheckHeaders(const TIdListingLines& lines, bool (*firstHeader)(const std::string&));
    // Reads the columns from the record size on; answers how many columns it used (0: none).
    static size_t ReadRecordColumns(TIdMPiXFTPListItem& item, const TIdStrings& cols, size_t at);
    // Index of the record size column ("128W", "80B"), or npos.
    static size_t FindRecordSize(const TIdStrings& cols, size_t from, size_t to);
};

class TIdFTPLPMPiX : public TIdFTPListParser<TIdFTPLPMPiX, TIdMPiXFTPListItem, TIdFTPLPMPiXBase> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "LISTF"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool IsFirstHeader(const std::string& line);
    static bool IsHeader(const std::string& line);
    // Header lines of further groups in a listing over several groups.
    static bool IsFooter(const std::string& line) { return IsHeader(line); }
};

class TIdFTPLPMPiXWithPOSIX : public TIdFTPListParser<TIdFTPLPMPiXWithPOSIX, TIdMPiXFTPListItem, TIdFTPLPMPiXBase> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "With POSIX"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool IsFirstHeader(const std::string& line);
    static bool IsHeader(const std::string& line);
    static bool IsFooter(const std::string& line) { return IsHeader(line); }
};
