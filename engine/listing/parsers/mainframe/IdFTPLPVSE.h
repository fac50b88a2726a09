// IBM VSE listings: the root, libraries and sublibraries, POWER queues, VSAM catalogs
// and the VTOC. No public description of these layouts is known; this program reads
// them as
//   IJSYSRS                                  (root: one name per line, each a container)
//   PRD2     <Sub Library>  03/04/05 10:15   (library: sublibraries; date and time optional)
//   PAYROLL.00123.A  12  3  1  0  5          (POWER queue: name.number.class, then counts)
//   PROG1.PHASE  2048  03/04/05  10:15  FS   (sublibrary: member, size, date, time, flags)
//   VSAM.CLUSTER  03/04/05  10:15  120  K    (VSAM catalog: E, K or R organisation)
//   SYS.DATASET   03/04/05  10:15   12  S    (VTOC: S, D, V, I or U organisation)
#pragma once

#include "IdFTPListParseBase.h"

class TIdVSERootDirFTPListItem : public TIdMinimalFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVSERootDirFTPListItem, TIdMinimalFTPListItem)
};

class TIdVSELibraryFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVSELibraryFTPListItem, TIdFTPListItem)
};

class TIdVSESubLibraryFTPListItem : public TIdVSELibraryFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVSESubLibraryFTPListItem, TIdVSELibraryFTPListItem)
    std::string Flags; // the column after the time
};

class TIdVSEPowerQueueFTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVSEPowerQueueFTPListItem, TIdOwnerFTPListItem)
    TIdStrings Counts; // the numeric columns after the name
};

class TIdVSEVSAMCatalogFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVSEVSAMCatalogFTPListItem, TIdFTPListItem)
    std::string Organization; // E, K or R
    int64_t Count = 0;        // the number before it
};

class TIdVSEVTOCFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdVSEVTOCFTPListItem, TIdFTPListItem)
    std::string Organization; // S, D, V, I or U
    int64_t Count = 0;
};

#define QF_VSE_PARSER(Class, Item, Ident)                                                                              \
    class Class : public TIdFTPListParser<Class, Item> {                                                               \
    public:                                                                                                            \
        static bool ParseItem(Item& item, const std::string& path);                                                    \
        static std::string GetIdent() { return Ident; }                                                                \
        static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,                      \
                                 const std::string& sysDescript, bool details);                                        \
    }

QF_VSE_PARSER(TIdFTPLPVSELibrary, TIdVSELibraryFTPListItem, "VSE:  Library");
QF_VSE_PARSER(TIdFTPLPVSEPowerQueue, TIdVSEPowerQueueFTPListItem, "VSE:  PowerQueue");
QF_VSE_PARSER(TIdFTPLPVSERootDir, TIdVSERootDirFTPListItem, "VSE:  Root Directory");
QF_VSE_PARSER(TIdFTPLPVSESubLibrary, TIdVSESubLibraryFTPListItem, "VSE:  Sublibrary");
QF_VSE_PARSER(TIdFTPLPVSEVSAMCatalog, TIdVSEVSAMCatalogFTPListItem, "VSE:  VSAM Catalog");
QF_VSE_PARSER(TIdFTPLPVSEVTOC, TIdVSEVTOCFTPListItem, "VSE:  VTOC");

#undef QF_VSE_PARSER
