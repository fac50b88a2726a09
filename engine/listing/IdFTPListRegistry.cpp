#include "IdFTPListRegistry.h"

#include "IdFTPLPAS400.h"
#include "IdFTPLPBullGCOS.h"
#include "IdFTPLPDosLike.h"
#include "IdFTPLPEPLF.h"
#include "IdFTPLPIEFTPGateway.h"
#include "IdFTPLPKA9Q.h"
#include "IdFTPLPMList.h"
#include "IdFTPLPMPiX.h"
#include "IdFTPLPMVS.h"
#include "IdFTPLPMicrowareOS9.h"
#include "IdFTPLPMusic.h"
#include "IdFTPLPNameLists.h"
#include "IdFTPLPNovell.h"
#include "IdFTPLPPCServers.h"
#include "IdFTPLPSterCommEnt.h"
#include "IdFTPLPSterCommExp.h"
#include "IdFTPLPStratusVOS.h"
#include "IdFTPLPTOPS20.h"
#include "IdFTPLPTSXPlus.h"
#include "IdFTPLPTandemGuardian.h"
#include "IdFTPLPUnisysClearPath.h"
#include "IdFTPLPUnix.h"
#include "IdFTPLPVM.h"
#include "IdFTPLPVMS.h"
#include "IdFTPLPVSE.h"
#include "IdFTPLPVxWorks.h"
#include "IdFTPLPWfFTP.h"
#include "IdFTPLPWindowsNT.h"
#include "IdFTPLPXecomMicroRTOS.h"
#include "IdFTPListErrors.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

const TIdFTPListParserList& IdDefaultFTPListParsers()
{
    // Detection order: the first class that recognises a listing wins, so a position is
    // behaviour (Unix before Windows NT, name lists first). Commented slots are formats
    // still to be written; replace the comment with QF_LIST_PARSER(Class) to add one.
    static const TIdFTPListParserList table = {
        QF_LIST_PARSER(TIdFTPLPNList),                  //  1 "NLST"
        QF_LIST_PARSER(TIdFTPLPMList),                  //  2 "MLST"
        QF_LIST_PARSER(TIdFTPLPAS400),                  //  3 "AS400"
        QF_LIST_PARSER(TIdFTPLPGOS7),                   //  4 "Bull GCOS7"
        QF_LIST_PARSER(TIdFTPLPGOS8),                   //  5 "Bull GCOS8"
        QF_LIST_PARSER(TIdFTPLPChameleonNewt),          //  6 "NetManage Chameleon/Newt"
        QF_LIST_PARSER(TIdFTPLPCiscoIOS),               //  7 "Cisco IOS"
        QF_LIST_PARSER(TIdFTPLPDistinctTCPIP),          //  8 "Distinct TCP/IP"
        QF_LIST_PARSER(TIdFTPLPEPLF),                   //  9 "EPLF"
        QF_LIST_PARSER(TIdFTPLPNovellNetware),          // 10 "Novell Netware"
        QF_LIST_PARSER(TIdFTPLPHellSoft),               // 11 "Hellsoft"
        QF_LIST_PARSER(TIdFTPLPIEFTPGatewayLSLong),     // 12 "IE-FTPListStyleLong"
        QF_LIST_PARSER(TIdFTPLPIEFTPGatewayLSShort),    // 13 "IE-FTPListStyleShort"
        QF_LIST_PARSER(TIdFTPLPIEFTPGatewayLSFileName), // 14 "IE-FTPListStyleFileName"
        QF_LIST_PARSER(TIdFTPLPIEFTPGatewayLSLibrary),  // 15 "IE-FTPListStyleLibrary"
        QF_LIST_PARSER(TIdFTPLPKA9Q),                   // 16 "KA9Q"
        QF_LIST_PARSER(TIdFTPLPMicrowareOS9),           // 17 "MicroWare OS-9"
        QF_LIST_PARSER(TIdFTPLPMPiX),                   // 18 "LISTF"
        QF_LIST_PARSER(TIdFTPLPMPiXWithPOSIX),          // 19 "With POSIX"
        QF_LIST_PARSER(TIdFTPLPMusic),                  // 20 "MUSIC/SP"
        QF_LIST_PARSER(TIdFTPLPMVS),                    // 21 "MVS"
        QF_LIST_PARSER(TIdFTPLPMVSPartitionedDataSet),  // 22 "MVS:  Partitioned Data Set"
        QF_LIST_PARSER(TIdFTPLPMVSJESInterface1),       // 23 "MVS:  JES Queue Interface 1"
        QF_LIST_PARSER(TIdFTPLPMVSJESInterface2),       // 24 "MVS:  JES Queue Interface 2"
        QF_LIST_PARSER(TIdFTPLPNCSAforDOS),             // 25 "NCSA for MS-DOS (CU/TCP)"
        QF_LIST_PARSER(TIdFTPLPNCSAforMACOS),           // 26 "NCSA for MACOS"
        QF_LIST_PARSER(TIdFTPLPNetwarePSUDos),          // 27 "Novell Netware Print Services for Unix:  DOS Namespace"
        QF_LIST_PARSER(TIdFTPLPNetwarePSUNFS),          // 28 "Novell Netware Print Services for Unix:  NFS Namespace"
        QF_LIST_PARSER(TIdFTPLPOS2),                    // 29 "OS/2"
        QF_LIST_PARSER(TIdFTPLPPCNFSD),                 // 30 "PC-NFSD"
        QF_LIST_PARSER(TIdFTPLPPCTCPNet),               // 31 "PC/TCP ftpsrv.exe"
        QF_LIST_PARSER(TIdFTPLPSterCommExpOS390),       // 32 "Connect:Express for OS/390"
        QF_LIST_PARSER(TIdFTPLPSterCommEntUx),          // 33 "CONNECT:Enterprise for UNIX"
        QF_LIST_PARSER(TIdFTPLPSterCommEntUxNS),        // 34 "CONNECT:Enterprise for UNIX$$"
        QF_LIST_PARSER(TIdFTPLPSterCommEntUxRoot),      // 35 "CONNECT:Enterprise for UNIX ROOT"
        QF_LIST_PARSER(TIdFTPLPStratusVOS),             // 36 "Stratus VOS"
        QF_LIST_PARSER(TIdFTPLPSuperTCP),               // 37 "SuperTCP"
        QF_LIST_PARSER(TIdFTPLPTandemGuardian),         // 38 "Tandem NonStop Guardian"
        QF_LIST_PARSER(TIdFTPLPTOPS20),                 // 39 "TOPS20"
        QF_LIST_PARSER(TIdFTPLPTSXPlus),                // 40 "TSX+"
        QF_LIST_PARSER(TIdFTPLPUnisysClearPath),        // 41 "Unisys Clearpath"
        QF_LIST_PARSER(TIdFTPLPUnix),                   // 42 "Unix"
        QF_LIST_PARSER(TIdFTPLPUnitree),                // 43 "Unitree"
        QF_LIST_PARSER(TIdFTPLVirtualReader),           // 44 "VM Virtual Reader"
        QF_LIST_PARSER(TIdFTPLPVMBFS),                  // 45 "VM/BFS"
        QF_LIST_PARSER(TIdFTPLPVMCMS),                  // 46 "VM/CMS"
        QF_LIST_PARSER(TIdFTPLPVMS),                    // 47 "VMS"
        QF_LIST_PARSER(TIdFTPLPVSELibrary),             // 48 "VSE:  Library"
        QF_LIST_PARSER(TIdFTPLPVSEPowerQueue),          // 49 "VSE:  PowerQueue"
        QF_LIST_PARSER(TIdFTPLPVSERootDir),             // 50 "VSE:  Root Directory"
        QF_LIST_PARSER(TIdFTPLPVSESubLibrary),          // 51 "VSE:  Sublibrary"
        QF_LIST_PARSER(TIdFTPLPVSEVSAMCatalog),         // 52 "VSE:  VSAM Catalog"
        QF_LIST_PARSER(TIdFTPLPVSEVTOC),                // 53 "VSE:  VTOC"
        QF_LIST_PARSER(TIdFTPLPVxWorks),                // 54 "Wind River VxWorks"
        QF_LIST_PARSER(TIdFTPLPWfFTP),                  // 55 "WfFTP"
        QF_LIST_PARSER(TIdFTPLPWindowsNT),              // 56 "Windows NT"
        QF_LIST_PARSER(TIdFTPLPWinQVNet),               // 57 "WinQVT/NET"
        QF_LIST_PARSER(TIdFTPLPXecomMicroRTOS),         // 58 "Xercom Micro RTOS"
    };
    return table;
}

namespace {

// Engines on several threads detect listings at once, so the table a detection walks never
// changes under it: a change makes a new table. Every table is kept for the life of the
// program, so a reference handed out stays valid; changes come at start-up and from tests,
// a few hundred bytes each.
class TParserTables {
public:
    TParserTables() { publish(IdDefaultFTPListParsers()); }
    const TIdFTPListParserList& Current() const { return *m_current.load(std::memory_order_acquire); }
    template <class Fn>
    void Change(Fn change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        TIdFTPListParserList next = Current();
        change(next);
        publish(std::move(next));
    }

private:
    void publish(TIdFTPListParserList list)
    {
        m_all.push_back(std::move(list));
        m_current.store(&m_all.back(), std::memory_order_release);
    }
    std::mutex m_mutex;
    std::deque<TIdFTPListParserList> m_all; // a deque keeps its elements where they are
    std::atomic<const TIdFTPListParserList*> m_current{nullptr};
};

TParserTables& Tables()
{
    static TParserTables tables;
    return tables;
}

} // namespace

const TIdFTPListParserList& GParserList() { return Tables().Current(); }

void IdSetFTPListParsers(const TIdFTPListParserList& list)
{
    Tables().Change([&](TIdFTPListParserList& next) { next = list; });
}

void RegisterFTPListParser(TIdFTPListParserRef parserClass)
{
    Tables().Change([&](TIdFTPListParserList& next) { next.push_back(parserClass); });
}

void UnregisterFTPListParser(TIdFTPListParserRef parserClass)
{
    Tables().Change([&](TIdFTPListParserList& next) {
        const auto it = std::find(next.begin(), next.end(), parserClass);
        if (it != next.end())
            next.erase(it);
    });
}

namespace {

bool IsNameOrFactParser(const std::string& ident) { return ident == "NLST" || ident == "MLST"; }

TIdFTPListParserRef FindByListing(const TIdFTPListParserList& list, const TIdListingLines& lines,
                                  const std::string& sysDescript, bool details)
{
    for (TIdFTPListParserRef cls : list)
        if (cls->CheckListing(*cls, lines, sysDescript, details))
            return cls;
    return nullptr;
}

} // namespace

bool CheckListParseCapa(const TIdListingLines& lines, TIdFTPListItems& items, std::string& format,
                        TIdFTPListParserRef& parserClass, const std::string& sysDescript, bool details)
{
    format.clear();
    parserClass = nullptr;
    items.Clear();
    TIdFTPListParserRef chosen = IdChooseListParser(lines, sysDescript, details);
    if (!chosen)
        return false;
    format = chosen->GetIdent();
    parserClass = chosen;
    return chosen->ParseListing(*chosen, lines, items);
}

TIdFTPListParserRef IdChooseListParser(const TIdListingLines& lines, const std::string& sysDescript, bool details)
{
    const TIdFTPListParserList& list = GParserList();
    if (details && std::none_of(list.begin(), list.end(),
                                [](TIdFTPListParserRef c) { return !IsNameOrFactParser(c->GetIdent()); }))
        throw EIdFTPListParseError("No FTP list parsers have been registered.");
    return FindByListing(list, lines, sysDescript, details);
}

std::unique_ptr<TIdListingParts> IdStartListingParts(const TIdFTPListParserClass& self)
{
    // The two loops that read line after line; the others look back or ahead.
    if (self.ParseListing == &TIdFTPListBase::ParseListing)
        return IdPlainListingParts(self);
    if (self.ParseListing == &TIdFTPLPUnix::ParseListing)
        return TIdFTPLPUnix::StartParts(self);
    return nullptr;
}

TIdFTPListParserRef FindFTPListParser(const std::string& ident)
{
    for (TIdFTPListParserRef cls : GParserList())
        if (cls->GetIdent() == ident)
            return cls;
    return nullptr;
}

bool ParseListing(const TIdListingLines& lines, TIdFTPListItems& items, const std::string& format)
{
    items.Clear();
    const TIdFTPListParserRef cls = FindFTPListParser(format);
    return cls ? cls->ParseListing(*cls, lines, items) : true;
}

std::string CheckListing(const TIdListingLines& lines, const std::string& sysDescript, bool details)
{
    TIdFTPListParserRef chosen = FindByListing(GParserList(), lines, sysDescript, details);
    return chosen ? chosen->GetIdent() : std::string();
}

bool CheckListParse(const TIdListingLines& lines, TIdFTPListItems& items, std::string& format, bool isMLST)
{
    if (isMLST) {
        format = "MLST";
        return ParseListing(lines, items, format);
    }
    TIdFTPListParserRef parserClass = nullptr;
    return CheckListParseCapa(lines, items, format, parserClass, "", true);
}

void EnumFTPListParsers(TIdStrings& list)
{
    list.clear();
    for (TIdFTPListParserRef cls : GParserList()) {
        const std::string ident = cls->GetIdent();
        if (!IsNameOrFactParser(ident))
            list.push_back(ident);
    }
}
