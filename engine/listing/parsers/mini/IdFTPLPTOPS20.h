// TOPS-20 listings: an optional "device:<directory>" line, then entries named
// NAME.EXT.GENERATION (";" starts attributes), pages, bytes with their byte size,
// the write date and time, the author. Directories are NAME.DIRECTORY.1.
//   PS:<ANONYMOUS>
//    README.TXT.3;P777752     1 1536(7)    24-Jan-88 10:22:11 OPERATOR
//    SUBDIR.DIRECTORY.1       1    0(0)     3-Feb-90 09:00:00 OPERATOR
#pragma once

#include "IdFTPListParseBase.h"

class TIdTOPS20FTPListItem : public TIdCreationDateFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdTOPS20FTPListItem, TIdCreationDateFTPListItem)
    std::string Attributes; // the text after ";"
    int64_t Generation = 0;
};

class TIdFTPLPTOPS20 : public TIdFTPListParser<TIdFTPLPTOPS20, TIdTOPS20FTPListItem> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "TOPS20"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    // Drops the directory header line and summary lines.
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
    // "PS:<ANONYMOUS>"
    static bool IsDirHeader(const std::string& line);
};
