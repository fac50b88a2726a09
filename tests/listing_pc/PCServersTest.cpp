// DOS PC network package servers: NCSA for MS-DOS (CU/TCP), PC/TCP ftpsrv.exe, PC-NFSD.
// No sample listing of these servers is public. NCSA and PC/TCP lines follow their public
// descriptions (NCSA: name and <DIR> or size; PC/TCP: size or <dir>, name, weekday, month,
// day, time, year); PC-NFSD lines are built from its markers (DOS "dir" columns with
// "<dir>" and a time ending in "a" or "p").
#include "ListingTestSupport.h"

#include "IdFTPLPPCServers.h"
#include "IdFTPListErrors.h"

namespace {

constexpr const char* kNCSA = "NCSA for MS-DOS (CU/TCP)";
constexpr const char* kPCTCP = "PC/TCP ftpsrv.exe";
constexpr const char* kPCNFSD = "PC-NFSD";
const std::type_info* const kNCSAItem = &typeid(TIdNCSAforDOSFTPListItem);
const std::type_info* const kPCTCPItem = &typeid(TIdPCTCPFTPListItem);
const std::type_info* const kPCNFSDItem = &typeid(TIdPCNFSDFTPListItem);

// clang-format off
INSTANTIATE_TEST_SUITE_P(PCServers, ParsedItems, ::testing::Values(
    ItemCase{kNCSA, {"TELBIN         <DIR>"}, 1, 0, ditDirectory, "TELBIN", -1, nullptr, kNCSAItem},
    ItemCase{kNCSA, {"README.TXT     1045"}, 1, 0, ditFile, "README.TXT", 1045, nullptr, kNCSAItem},
    ItemCase{kNCSA, {"CONFIG.TEL     4211  05-10-95  11:01p"}, 1, 0, ditFile, "CONFIG.TEL", 4211,
             "1995-05-10 23:01:00.000", kNCSAItem},
    ItemCase{kPCTCP, {"   1045 readme.txt  Wed May 10 11:01:07 1995"}, 1, 0, ditFile, "readme.txt", 1045,
             "1995-05-10 11:01:07.000", kPCTCPItem},
    ItemCase{kPCTCP, {"  <dir> src  Mon Jan 02 1995 09:05:00"}, 1, 0, ditDirectory, "src", -1,
             "1995-01-02 09:05:00.000", kPCTCPItem},
    ItemCase{kPCNFSD, {"README   TXT      1045  05-10-95  11:01a"}, 1, 0, ditFile, "README.TXT", 1045,
             "1995-05-10 11:01:00.000", kPCNFSDItem},
    ItemCase{kPCNFSD, {"WINDOWS      <dir>        04-12-95   9:00p"}, 1, 0, ditDirectory, "WINDOWS", -1,
             "1995-04-12 21:00:00.000", kPCNFSDItem},
    ItemCase{kPCNFSD, {"NOON     TXT      1  04-12-95  12:10p"}, 1, 0, ditFile, "NOON.TXT", 1,
             "1995-04-12 12:10:00.000", kPCNFSDItem}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(PCServers, DetectListings, ::testing::Values(
    DetectCase{"NCSA names and sizes, dashed summary at the end",
               {"TELBIN         <DIR>", "README.TXT     1045", "CONFIG.TEL     4211  05-10-95  11:01a", "-- 3 files --"},
               kNCSA, 3},
    // An empty Unix folder is no NCSA listing of a file called "total".
    DetectCase{"A lone total line", {"total 0"}, "", 0},
    DetectCase{"PC/TCP", {"   1045 readme.txt  Wed May 10 11:01:07 1995", "  <dir> src  Mon Jan 02 11:01:07 1995"},
               kPCTCP, 2},
    DetectCase{"PC-NFSD needs one line of its own",
               {" Volume in drive C is DOS", "README   TXT      1045  05-10-95  11:01a"}, kPCNFSD, 2},
    DetectCase{"24-hour DOS lines are SuperTCP's", {"README.TXT  1045  05-10-95  11:01"}, "SuperTCP", 1}));
// clang-format on

TEST_F(ListingTest, PcNfsdLineWithoutColumnsRaisesInvalidCharPos)
{
    TIdFTPListItems items;
    TIdFTPListItem& item = TIdFTPLPPCNFSD::MakeNewItem(items);
    item.Data = "   ";
    try {
        TIdFTPLPPCNFSD::ParseLine(item, "");
        FAIL() << "no error";
    } catch (const EIdInvalidCharPos& e) {
        EXPECT_STREQ(e.what(), "Invalid ACharPos");
    }
    // In a listing such a line holds no entry and is passed over.
    TIdFTPListItems& parsed = ParseWith(kPCNFSD, {"README   TXT      1045  05-10-95  11:01a", "    "});
    EXPECT_EQ(parsed.Count(), 1);
}

} // namespace
