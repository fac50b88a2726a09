// IBM VM listings: the CMS minidisk and shared file system list, the byte file system
// (BFS) and the virtual reader.
//   Filename FileType  Fm Format Lrecl  Records Blocks Date      Time
//   PROFILE  EXEC      A1 V      17     3      1       9/12/91   12:39:07
//   WELCOME  README   V         82         21          1 1999-12-27 16:19:04 -
//   AUTHORS           DIR        -          -          - 1999-09-20 10:31:11 -
// BFS and reader layouts have no public description; this program reads them as
//   2002-09-26 16:04:08       1024 F 'report.txt'          (BFS: date, time, size or "-",
//                                                           F file / D directory, quoted name)
//   RSCS 0001 A PUN 00000080 001 NONE 06/20 14:55:17 PROFILE EXEC SYSTEM
//                   (reader, as CP QUERY READER ALL shows it: origin, spool id, class,
//                    device, records, copies, hold, date, time, name, type, distribution)
#pragma once

#include "IdFTPListParseBase.h"

class TIdVMVirtualReaderFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVMVirtualReaderFTPListItem, TIdFTPListItem)
    std::string OriginUser;
    std::string SpoolID;
    std::string FileClass;
    std::string DeviceType;
    int NumberRecs = 0;
};

class TIdVMBFSFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVMBFSFTPListItem, TIdFTPListItem)
};

class TIdVMCMSFTPListItem : public TIdRecFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVMCMSFTPListItem, TIdRecFTPListItem)
    int NumberBlocks = 0;
};

class TIdFTPLVirtualReader : public TIdFTPListParser<TIdFTPLVirtualReader, TIdVMVirtualReaderFTPListItem> {
public:
    static bool ParseItem(TIdVMVirtualReaderFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "VM Virtual Reader"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

class TIdFTPLPVMBFS : public TIdFTPListParser<TIdFTPLPVMBFS, TIdVMBFSFTPListItem> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "VM/BFS"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

class TIdFTPLPVMCMS : public TIdFTPListParser<TIdFTPLPVMCMS, TIdVMCMSFTPListItem, TIdFTPListBaseHeaderOpt> {
public:
    static bool ParseItem(TIdVMCMSFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "VM/CMS"; }
    static bool IsHeader(const std::string& line);
    static bool CheckListingAlt(const TIdListingLines& lines, const std::string& sysDescript, bool details);
};
