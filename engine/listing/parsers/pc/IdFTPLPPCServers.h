// FTP servers of DOS PC network packages:
//   TELBIN.EXE     <DIR>                   (NCSA for MS-DOS (CU/TCP): name and size or <DIR>,
//   README.TXT     1045  05-10-95  11:01a   optionally with date and 12-hour time)
//      1045 readme.txt  Wed May 10 11:01:07 1995          (PC/TCP ftpsrv.exe)
//   README   TXT      1045  05-10-95  11:01a             (PC-NFSD: name, extension, ...)
#pragma once

#include "IdFTPListParseBase.h"

class TIdNCSAforDOSFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdNCSAforDOSFTPListItem, TIdFTPListItem)
};

class TIdPCTCPFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdPCTCPFTPListItem, TIdFTPListItem)
};

class TIdPCNFSDFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdPCNFSDFTPListItem, TIdFTPListItem)
};

class TIdFTPLPNCSAforDOS : public TIdFTPListParser<TIdFTPLPNCSAforDOS, TIdNCSAforDOSFTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "NCSA for MS-DOS (CU/TCP)"; }
    // Recognised by its entry lines, not by a header.
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    // A summary line that starts with dashes ("-- 3 files --").
    static bool IsFooter(const std::string& line);
};

class TIdFTPLPPCTCPNet : public TIdFTPListParser<TIdFTPLPPCTCPNet, TIdPCTCPFTPListItem> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "PC/TCP ftpsrv.exe"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

class TIdFTPLPPCNFSD : public TIdFTPListParser<TIdFTPLPPCNFSD, TIdPCNFSDFTPListItem> {
public:
    // Raises EIdInvalidCharPos ("Invalid ACharPos") for a line without columns.
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "PC-NFSD"; }
    // At least one line has the layout.
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
};
