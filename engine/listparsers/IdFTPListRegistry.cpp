#include "IdFTPListRegistry.h"

#include "IdFTPListErrors.h"
#include "IdFTPLPAS400.h"
#include "IdFTPLPBullGCOS.h"
#include "IdFTPLPMList.h"
#include "IdFTPLPMVS.h"
#include "IdFTPLPSterCommExp.h"
#include "IdFTPLPStratusVOS.h"
#include "IdFTPLPTandemGuardian.h"
#include "IdFTPLPUnisysClearPath.h"
#include "IdFTPLPUnix.h"
#include "IdFTPLPVM.h"
#include "IdFTPLPVSE.h"
#include "IdFTPLPWindowsNT.h"

#include <algorithm>

const TIdFTPListParserList& IdDefaultFTPListParsers()
{
    // Detection order: the first class that recognises a listing wins, so a position is
    // behaviour (Unix before Windows NT, name lists first). Commented slots are formats
    // still to be written; replace the comment with QF_LIST_PARSER(Class) to add one.
    static const TIdFTPListParserList table = {
        QF_LIST_PARSER(TIdFTPLPNList),    //  1 "NLST"
        QF_LIST_PARSER(TIdFTPLPMList),    //  2 "MLST"
        QF_LIST_PARSER(TIdFTPLPAS400), //  3 "AS400"
        QF_LIST_PARSER(TIdFTPLPGOS7), //  4 "Bull GCOS7"
        QF_LIST_PARSER(TIdFTPLPGOS8), //  5 "Bull GCOS8"
        //  6 "NetManage Chameleon/Newt"  TIdFTPLPChameleonNewt
        //  7 "Cisco IOS"                 TIdFTPLPCiscoIOS
        //  8 "Distinct TCP/IP"           TIdFTPLPDistinctTCPIP
        //  9 "EPLF"                      TIdFTPLPEPLF
        // 10 "Novell Netware"            TIdFTPLPNovellNetware
        // 11 "Hellsoft"                  TIdFTPLPHellSoft
        // 12 "IE-FTPListStyleLong"       TIdFTPLPIEFTPGatewayLSLong
        // 13 "IE-FTPListStyleShort"      TIdFTPLPIEFTPGatewayLSShort
        // 14 "IE-FTPListStyleFileName"   TIdFTPLPIEFTPGatewayLSFileName
        // 15 "IE-FTPListStyleLibrary"    TIdFTPLPIEFTPGatewayLSLibrary
        // 16 "KA9Q"                      TIdFTPLPKA9Q
        // 17 "MicroWare OS-9"            TIdFTPLPMicrowareOS9
        // 18 "LISTF"                     TIdFTPLPMPiX
        // 19 "With POSIX"                TIdFTPLPMPiXWithPOSIX
        // 20 "MUSIC/SP"                  TIdFTPLPMusic
        QF_LIST_PARSER(TIdFTPLPMVS), // 21 "MVS"
        QF_LIST_PARSER(TIdFTPLPMVSPartitionedDataSet), // 22 "MVS:  Partitioned Data Set"
        QF_LIST_PARSER(TIdFTPLPMVSJESInterface1), // 23 "MVS:  JES Queue Interface 1"
        QF_LIST_PARSER(TIdFTPLPMVSJESInterface2), // 24 "MVS:  JES Queue Interface 2"
        // 25 "NCSA for MS-DOS (CU/TCP)"  TIdFTPLPNCSAforDOS
        // 26 "NCSA for MACOS"            TIdFTPLPNCSAforMACOS
        // 27 "Novell Netware Print Services for Unix:  DOS Namespace"  TIdFTPLPNetwarePSUDos
        // 28 "Novell Netware Print Services for Unix:  NFS Namespace"  TIdFTPLPNetwarePSUNFS
        // 29 "OS/2"                      TIdFTPLPOS2
        // 30 "PC-NFSD"                   TIdFTPLPPCNFSD
        // 31 "PC/TCP ftpsrv.exe"         TIdFTPLPPCTCPNet
        QF_LIST_PARSER(TIdFTPLPSterCommExpOS390), // 32 "Connect:Express for OS/390"
        // 33 "CONNECT:Enterprise for UNIX"       TIdFTPLPSterCommEntUx
        // 34 "CONNECT:Enterprise for UNIX$$"     TIdFTPLPSterCommEntUxNS
        // 35 "CONNECT:Enterprise for UNIX ROOT"  TIdFTPLPSterCommEntUxRoot
        QF_LIST_PARSER(TIdFTPLPStratusVOS), // 36 "Stratus VOS"
        // 37 "SuperTCP"                  TIdFTPLPSuperTCP
        QF_LIST_PARSER(TIdFTPLPTandemGuardian), // 38 "Tandem NonStop Guardian"
        // 39 "TOPS20"                    TIdFTPLPTOPS20
        // 40 "TSX+"                      TIdFTPLPTSXPlus
        QF_LIST_PARSER(TIdFTPLPUnisysClearPath), // 41 "Unisys Clearpath"
        QF_LIST_PARSER(TIdFTPLPUnix),     // 42 "Unix"
        QF_LIST_PARSER(TIdFTPLPUnitree),  // 43 "Unitree"
        QF_LIST_PARSER(TIdFTPLVirtualReader), // 44 "VM Virtual Reader"
        QF_LIST_PARSER(TIdFTPLPVMBFS), // 45 "VM/BFS"
        QF_LIST_PARSER(TIdFTPLPVMCMS), // 46 "VM/CMS"
        // 47 "VMS"                       TIdFTPLPVMS
        QF_LIST_PARSER(TIdFTPLPVSELibrary), // 48 "VSE:  Library"
        QF_LIST_PARSER(TIdFTPLPVSEPowerQueue), // 49 "VSE:  PowerQueue"
        QF_LIST_PARSER(TIdFTPLPVSERootDir), // 50 "VSE:  Root Directory"
        QF_LIST_PARSER(TIdFTPLPVSESubLibrary), // 51 "VSE:  Sublibrary"
        QF_LIST_PARSER(TIdFTPLPVSEVSAMCatalog), // 52 "VSE:  VSAM Catalog"
        QF_LIST_PARSER(TIdFTPLPVSEVTOC), // 53 "VSE:  VTOC"
        // 54 "Wind River VxWorks"        TIdFTPLPVxWorks
        // 55 "WfFTP"                     TIdFTPLPWfFTP
        QF_LIST_PARSER(TIdFTPLPWindowsNT), // 56 "Windows NT"
        // 57 "WinQVT/NET"                TIdFTPLPWinQVNet
        // 58 "Xercom Micro RTOS"         TIdFTPLPXecomMicroRTOS
    };
    return table;
}

TIdFTPListParserList& GParserList()
{
    static TIdFTPListParserList list = IdDefaultFTPListParsers();
    return list;
}

void RegisterFTPListParser(TIdFTPListParserRef parserClass)
{
    GParserList().push_back(parserClass);
}

void UnregisterFTPListParser(TIdFTPListParserRef parserClass)
{
    TIdFTPListParserList& list = GParserList();
    const auto it = std::find(list.begin(), list.end(), parserClass);
    if (it != list.end())
        list.erase(it);
}

namespace {

bool IsNameOrFactParser(const std::string& ident)
{
    return ident == "NLST" || ident == "MLST";
}

TIdFTPListParserRef FindByListing(const TIdStrings& lines, const std::string& sysDescript, bool details)
{
    for (TIdFTPListParserRef cls : GParserList())
        if (cls->CheckListing(*cls, lines, sysDescript, details))
            return cls;
    return nullptr;
}

} // namespace

bool CheckListParseCapa(const TIdStrings& lines, TIdFTPListItems& items, std::string& format,
                        TIdFTPListParserRef& parserClass, const std::string& sysDescript, bool details)
{
    format.clear();
    parserClass = nullptr;
    items.Clear();
    if (details) {
        const TIdFTPListParserList& list = GParserList();
        if (std::none_of(list.begin(), list.end(), [](TIdFTPListParserRef c) { return !IsNameOrFactParser(c->GetIdent()); }))
            throw EIdFTPListParseError("No FTP list parsers have been registered.");
    }
    TIdFTPListParserRef chosen = FindByListing(lines, sysDescript, details);
    if (!chosen)
        return false;
    format = chosen->GetIdent();
    parserClass = chosen;
    return chosen->ParseListing(*chosen, lines, items);
}

bool ParseListing(const TIdStrings& lines, TIdFTPListItems& items, const std::string& format)
{
    items.Clear();
    for (TIdFTPListParserRef cls : GParserList())
        if (cls->GetIdent() == format)
            return cls->ParseListing(*cls, lines, items);
    return true;
}

std::string CheckListing(const TIdStrings& lines, const std::string& sysDescript, bool details)
{
    TIdFTPListParserRef chosen = FindByListing(lines, sysDescript, details);
    return chosen ? chosen->GetIdent() : std::string();
}

bool CheckListParse(const TIdStrings& lines, TIdFTPListItems& items, std::string& format, bool isMLST)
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
