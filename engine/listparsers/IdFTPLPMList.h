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

// MLST time value (YYYYMMDDhhmmss[.fff]) as UTC; raises EIdConvertError for an impossible date.
TDateTime IdFTPMLSToGMTDateTime(const std::string& value);
