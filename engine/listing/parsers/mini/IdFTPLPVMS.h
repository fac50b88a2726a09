// OpenVMS listings: name;version, size in 512-byte blocks (used/allocated), date,
// time, [group,owner], (system,owner,group,world) protection. Long names put the
// details on the next line.
//   Directory DISK$USER:[ANONYMOUS]
//
//   LOGIN.COM;3          2/4     12-MAR-1999 09:15:07  [STAFF,JONES]  (RWED,RWED,RE,)
//   SUB.DIR;1            1/3      1-JAN-2000 00:00:00  [STAFF,JONES]  (RWE,RWE,RE,E)
//   UNZIP_AND_ATTACH_FILES.COM;12
//                       14/15    24-JUL-2002 14:35:40  [TRANSLATED]   (RWE,RWE,RWE,RE)
//
//   Total of 3 files, 17/22 blocks.
#pragma once

#include "IdFTPListParseBase.h"

class TIdVMSFTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVMSFTPListItem, TIdOwnerFTPListItem)
    std::string GroupName;
    int64_t NumberBlocks = 0;
    int BlockSize = 0;
    int Version = 0;
    std::string VMSSystemPermissions, VMSOwnerPermissions, VMSGroupPermissions, VMSWorldPermissions;
};

class TIdFTPLPVMS : public TIdFTPListParser<TIdFTPLPVMS, TIdVMSFTPListItem> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "VMS"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    // Joins continued lines, drops headers and footers, and prefixes entries of
    // the second and later directories of a recursive listing with that directory.
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);

    // Starts with a blank and holds no ";": the details of the name on the line before.
    static bool IsContinuedLine(const std::string& line);
    // Ends with "]" and contains ":[", e.g. "Directory DISK$USER:[ANONYMOUS]".
    static bool IsVMSHeader(const std::string& line);
    // "Total of 3 files, 17 blocks.", "Grand total of 2 directories, 9 files, ...".
    static bool IsVMSFooter(const std::string& line);
};
