// IBM MVS (z/OS) listings: the data set list, the member list of a partitioned data
// set, and the two JES job queue layouts.
//   Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname
//   WYOSPT 3420   2003/05/21  1  200  FB      80  8053  PS  'USER.DATA'
//    Name     VV.MM   Created       Changed      Size  Init   Mod   Id
//   SAVE03    01.03 2002/09/12 2002/10/11 09:37    11    11     0 KIL001
//   IBMUSER1  JOB01906  OUTPUT    3 Spool Files                       (JES level 1)
//   JOBNAME  JOBID    OWNER    STATUS CLASS                           (JES level 2)
//   IBMUSER1 JOB01906 IBMUSER  OUTPUT A        RC=0000 3 spool files
#pragma once

#include "IdFTPListParseBase.h"

class TIdMVSFTPListItem : public TIdRecFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdMVSFTPListItem, TIdRecFTPListItem)
    bool Migrated = false;
    std::string Volume;
    std::string Units;
    std::string Dsorg;
    int NumberExtents = 0;
    int NumberTracks = 0;
    int BlockSize = 0;
};

class TIdMVSJESFTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdMVSJESFTPListItem, TIdOwnerFTPListItem)
    std::string JobName;
    std::string JobStatus;
    int JobSpoolFiles = 0;
};

class TIdMVSJESIntF2FTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdMVSJESIntF2FTPListItem, TIdOwnerFTPListItem)
    std::string JobName;
    std::string JobStatus;
    std::string JobClass;
    std::string Details; // RC=0000, ABEND=522, ...
    int JobSpoolFiles = 0;
};

class TIdFTPLPMVS : public TIdFTPListParser<TIdFTPLPMVS, TIdMVSFTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdMVSFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "MVS"; }
    static bool IsHeader(const std::string& line);
    // Several data set lists run together repeat their header.
    static bool IsFooter(const std::string& line) { return IsHeader(line); }
};

class TIdFTPLPMVSPartitionedDataSet
    : public TIdFTPListParser<TIdFTPLPMVSPartitionedDataSet, TIdFTPListItem, TIdFTPListBaseHeader> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "MVS:  Partitioned Data Set"; }
    static bool IsHeader(const std::string& line);
};

class TIdFTPLPMVSJESInterface1 : public TIdFTPListParser<TIdFTPLPMVSJESInterface1, TIdMVSJESFTPListItem> {
public:
    static bool ParseItem(TIdMVSJESFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "MVS:  JES Queue Interface 1"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
    static bool IsMVS_JESNoJobsMsg(const std::string& line);
};

class TIdFTPLPMVSJESInterface2 : public TIdFTPListParser<TIdFTPLPMVSJESInterface2, TIdMVSJESIntF2FTPListItem> {
public:
    static bool ParseItem(TIdMVSJESIntF2FTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "MVS:  JES Queue Interface 2"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
    static bool IsMVS_JESIntF2Header(const std::string& line);
};
