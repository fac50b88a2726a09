// Wind River VxWorks listings: size, date as Mon-DD-YYYY, time, name, and "<DIR>"
// after the name of a directory. The shell's "value = 0 = 0x0" may close them.
//     size          date       time       name
//   --------       ------     ------    --------
//       512    JAN-01-1980  00:00:00   .                  <DIR>
//      2048    Feb-28-1998  05:23:30   49-nortel-vxworks dir <DIR>
//   value = 0 = 0x0
#pragma once

#include "IdFTPListParseBase.h"

class TIdVxWorksFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVxWorksFTPListItem, TIdFTPListItem)
};

class TIdFTPLPVxWorks : public TIdFTPListParser<TIdFTPLPVxWorks, TIdVxWorksFTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Wind River VxWorks"; }
    static bool IsHeader(const std::string& line);
    static bool IsFooter(const std::string& line);
};
