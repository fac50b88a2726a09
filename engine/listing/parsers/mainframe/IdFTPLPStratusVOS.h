// Stratus VOS listings: sections of files, directories and links, each introduced by
// a "Files:", "Dirs:" or "Links:" line; every entry holds a date, a time, two blanks
// and the name, and a link adds "->" and its target.
//   Files: 2  Blocks: 12
//   w        4  seq       94-04-12 11:47:56  report.txt
//   Dirs: 1
//   m        1  94-04-12 11:47:56  subdir
//   Links: 1
//            94-04-12 11:47:56  lnk ->  %sys#d01>target
#pragma once

#include "IdFTPListParseBase.h"

class TIdStratusVOSFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdStratusVOSFTPListItem, TIdFTPListItem)
    std::string Access;       // the letter before the block count
    std::string Organization; // seq, fixed, rel, ...
    int NumberBlocks = 0;
    std::string LinkedItemName;
};

class TIdFTPLPStratusVOS : public TIdFTPListParser<TIdFTPLPStratusVOS, TIdStratusVOSFTPListItem> {
public:
    static bool ParseItem(TIdStratusVOSFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "Stratus VOS"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
    // "Files:", "Dirs:" or "Links:" opens a section.
    static bool IsSectionLine(const std::string& line);
};
