// MUSIC/SP listings: the name first (no blanks in it, starting in the first column),
// "<DIR>" or a trailing "\" for a directory, then record length and format, size,
// the dates last read and last written, the user and the record count.
//   File name            RlenRf    Size  Read      Write     By       Attrbs  #Recs
//   PROFILE              80F          1  95/02/01  95/02/01  JOHN     SHR        12
//   MAIL\                <DIR>
#pragma once

#include "IdFTPListParseBase.h"

class TIdMusicFTPListItem : public TIdRecFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdMusicFTPListItem, TIdRecFTPListItem)
    std::string ModifiedBy;
    std::string Attributes;
    TDateTime LastReadDate = 0;
};

class TIdFTPLPMusic : public TIdFTPListParser<TIdFTPLPMusic, TIdMusicFTPListItem, TIdFTPListBaseHeader> {
public:
    // Raises EIdInvalidCharPos ("Invalid ACharPos") for an entry line with an empty name.
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "MUSIC/SP"; }
    static bool IsHeader(const std::string& line);
};
