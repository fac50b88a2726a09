// Xercom Micro RTOS listings: start and end address (hexadecimal after "$"), the
// length in bytes, the name; a summary line closes them. No dates.
//   Start      End        length  File name
//   $00010000  $00010FFF    4096  BOOT.BIN
//   ** Total 1 files, 4096 bytes
#pragma once

#include "IdFTPListParseBase.h"

class TIdXecomMicroRTOSTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdXecomMicroRTOSTPListItem, TIdFTPListItem)
    std::string MemStartAddress, MemEndAddress;
};

class TIdFTPLPXecomMicroRTOS
    : public TIdFTPListParser<TIdFTPLPXecomMicroRTOS, TIdXecomMicroRTOSTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Xercom Micro RTOS"; }
    static bool IsHeader(const std::string& line);
    static bool IsFooter(const std::string& line);
};
