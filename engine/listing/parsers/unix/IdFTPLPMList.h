// Machine-readable fact lines (MLSD / MLST answers), used only when asked for by name:
//   Type=file;Size=1024;Modify=20240222191300; a b.txt
//   type=OS.unix=slink:/srv/data;size=8; data
#pragma once

#include "IdFTPListParseBase.h"

class TIdFTPLPMList : public TIdFTPListParser<TIdFTPLPMList, TIdMLSTFTPListItem> {
public:
    static bool ParseItem(TIdMLSTFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "MLST"; }
};

// The item's UNIX.mode as a Unix permission text with its type letter ("-rw-r--r--"),
// empty without that fact.
std::string IdMLSTUnixPermText(const TIdMLSTFTPListItem& item);

// MLST time value (YYYYMMDDhhmmss[.fff]) as UTC; raises EIdConvertError for an impossible date.
TDateTime IdFTPMLSToGMTDateTime(const std::string& value);
