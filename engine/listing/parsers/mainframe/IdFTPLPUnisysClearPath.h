// Unisys ClearPath MCP listings: a report header, then name, file kind, size, date and
// time per file (tabs or blanks between the columns), and a count of files and octets.
//   Report for: (USER)DIR ON DISK
//   MYFILE          DATA      1234  09/12/03  10:15
//   2 Files  5678 Octets
#pragma once

#include "IdFTPListParseBase.h"

class TIdUnisysClearPathFTPListItem : public TIdCreationDateFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdUnisysClearPathFTPListItem, TIdCreationDateFTPListItem)
    std::string FileKind; // DATA, FTPDATA, ...
};

class TIdFTPLPUnisysClearPath
    : public TIdFTPListParser<TIdFTPLPUnisysClearPath, TIdUnisysClearPathFTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdUnisysClearPathFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Unisys Clearpath"; }
    static bool IsHeader(const std::string& line);
    static bool IsFooter(const std::string& line);
};
