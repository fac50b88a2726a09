// Microware OS-9 listings ("dir -e"): owner as group.user, date YY/MM/DD, time HHMM,
// attributes ("d" first for a directory), start sector, byte count, name.
//                            Directory of /h0/FTP  10:22:01
//    Owner    Last modified  Attributes Sector Bytecount Name
//   -------   -------------  ---------- ------ --------- ----
//     20.20   07/03/29 1026   d-ewrewr    2650     85920 51-OS-9 dir
//      0.0    93/12/14 1016   ------wr   $8F36     $1000 setup
#pragma once

#include "IdFTPListParseBase.h"

class TIdMicrowareOS9FTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdMicrowareOS9FTPListItem, TIdOwnerFTPListItem)
    std::string Attributes;
    int64_t StartSector = 0;
};

class TIdFTPLPMicrowareOS9
    : public TIdFTPListParser<TIdFTPLPMicrowareOS9, TIdMicrowareOS9FTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "MicroWare OS-9"; }
    static bool IsHeader(const std::string& line);
};
