// Nortel / Bay Networks router file system (wfFTP):
//    Volume - drive 2:
//    Directory of 2:
//   File Name             Size    Date     Day       Time
//   ------------------------------------------------------
//   startup.cfg           1014196  06/03/04  Thur.   10:20:03
//         1014196 bytes - Total size
#pragma once

#include "IdFTPListParseBase.h"

class TIdWfFTPFTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdWfFTPFTPListItem, TIdOwnerFTPListItem)
};

class TIdFTPLPWfFTP : public TIdFTPListParser<TIdFTPLPWfFTP, TIdWfFTPFTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "WfFTP"; }
    static bool IsHeader(const std::string& line);
    static bool IsFooter(const std::string& line);
};
