// DOS-like family: Chameleon/Newt, Distinct TCP/IP, OS/2, SuperTCP, WinQVT/NET.
// Distinct lines follow its public description (attribute letters, "Mon DD,YYYY", time,
// name); WinQVT/NET has none, so its lines are built from its recognition markers
// (a "-" date, a ":" time, "/" after a directory name).
#include "ListingTestSupport.h"

#include "IdFTPLPDosLike.h"

namespace {

// These names select the layout in ParseWith and are also the results expected from Detect, so
// each must match the layout's own identifier exactly.
constexpr const char* kChameleon = "NetManage Chameleon/Newt";
constexpr const char* kDistinct = "Distinct TCP/IP";
constexpr const char* kOS2 = "OS/2";
constexpr const char* kSuperTCP = "SuperTCP";
constexpr const char* kWinQVT = "WinQVT/NET";
// The item class each case expects, given as its last value. A typeid object lives until the
// program ends, so keeping its address in a constant is valid.
const std::type_info* const kChameleonItem = &typeid(TIdChameleonNewtFTPListItem);
const std::type_info* const kDistinctItem = &typeid(TIdDistinctTCPIPFTPListItem);
const std::type_info* const kOS2Item = &typeid(TIdOS2FTPListItem);
const std::type_info* const kSuperTCPItem = &typeid(TIdSuperTCPFTPListItem);
const std::type_info* const kWinQVTItem = &typeid(TIdWinQVNetFTPListItem);

// clang-format off
INSTANTIATE_TEST_SUITE_P(DosLike, ParsedItems, ::testing::Values(
    ItemCase{kChameleon, {"DESIGN1.DOC     11264      May 11 1995 14:20   A"}, 1, 0, ditFile, "DESIGN1.DOC",
             11264, "1995-05-11 14:20:00.000", kChameleonItem},
    ItemCase{kChameleon, {"INSTALL         <DIR>      Nov 16 1994 17:17"}, 1, 0, ditDirectory, "INSTALL", -1,
             "1994-11-16 17:17:00.000", kChameleonItem},
    ItemCase{kChameleon, {"LATE.TXT  5  Jan 02 1995  1:05p"}, 1, 0, ditFile, "LATE.TXT", 5,
             "1995-01-02 13:05:00.000", kChameleonItem},
    ItemCase{kChameleon, {"BAD.TXT  5  Feb 30 1995  1:05"}, 1, 0, ditFile, "BAD.TXT", 5, nullptr, kChameleonItem},
    ItemCase{kDistinct, {"-wa---     12345 Jan 16,1995  18:53  readme.txt"}, 1, 0, ditFile, "readme.txt", 12345,
             "1995-01-16 18:53:00.000", kDistinctItem},
    ItemCase{kDistinct, {"d-----  0 Feb  3,1996  09:05  my docs"}, 1, 0, ditDirectory, "my docs", 0,
             "1996-02-03 09:05:00.000", kDistinctItem},
    // Three-digit years from servers that count from 1900.
    ItemCase{kOS2, {"36611      A    04-23-103  10:57  24-os2 file"}, 1, 0, ditFile, "24-os2 file", 36611,
             "2003-04-23 10:57:00.000", kOS2Item},
    ItemCase{kOS2, {" 1123 DIR  A    10-05-100  23:38  27-os2 dir"}, 1, 0, ditDirectory, "27-os2 dir", 1123,
             "2000-10-05 23:38:00.000", kOS2Item},
    ItemCase{kOS2, {"     0           DIR   05-19-2000 12:56  local"}, 1, 0, ditDirectory, "local", 0,
             "2000-05-19 12:56:00.000", kOS2Item},
    ItemCase{kOS2, {"            310992                 06-28-94   09:56  INSTALL.EXE"}, 1, 0, ditFile,
             "INSTALL.EXE", 310992, "1994-06-28 09:56:00.000", kOS2Item},
    ItemCase{kSuperTCP, {"DESIGN1.DOC          11264      05-11-95        14:20"}, 1, 0, ditFile, "DESIGN1.DOC",
             11264, "1995-05-11 14:20:00.000", kSuperTCPItem},
    ItemCase{kSuperTCP, {"CMT             <DIR>           11/21/94        10:17"}, 1, 0, ditDirectory, "CMT", -1,
             "1994-11-21 10:17:00.000", kSuperTCPItem},
    ItemCase{kSuperTCP, {"NEW.TXT  7  1-05-2001  9:05a"}, 1, 0, ditFile, "NEW.TXT", 7,
             "2001-01-05 09:05:00.000", kSuperTCPItem},
    ItemCase{kWinQVT, {"QVTNET.EXE        348160  09-24-1997  08:32"}, 1, 0, ditFile, "QVTNET.EXE", 348160,
             "1997-09-24 08:32:00.000", kWinQVTItem},
    ItemCase{kWinQVT, {"DOCS/                     09-24-97  20:15"}, 1, 0, ditDirectory, "DOCS", -1,
             "1997-09-24 20:15:00.000", kWinQVTItem}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(DosLike, DetectListings, ::testing::Values(
    DetectCase{"Distinct TCP/IP", {"-wa---     12345 Jan 16,1995  18:53  readme.txt", "d-----  0 Feb  3,1996  09:05  docs"},
               kDistinct, 2},
    // Without a directory line a WinQVT/NET listing has SuperTCP's columns, and SuperTCP comes first.
    DetectCase{"WinQVT/NET with a directory",
               {"QVTNET.EXE        348160  09-24-1997  08:32", "DOCS/                     09-24-1997  08:32"}, kWinQVT,
               2},
    DetectCase{"A Chameleon line among others is not enough",
               {"10-25-01  10:53AM       <DIR>          tmp", "DESIGN1.DOC     11264      May 11 1995 14:20"},
               "Windows NT", 2},
    DetectCase{"Windows NT lines stay Windows NT", {"10-25-01  10:53AM       <DIR>          tmp"}, "Windows NT", 1}));
// clang-format on

TEST_F(ListingTest, DosAttributesAreKept)
{
    // The first line ends in the attribute letters RHA. The second has no letters, only the <DIR>
    // mark in the size column, so its attributes must come from that mark.
    TIdFTPListItems& cham = ParseWith(kChameleon, {"CMT.CSV             0      Jul 06 1995 14:56   RHA",
                                                   "INSTALL         <DIR>      Nov 16 1994 17:17"});
    // One bit for each of the letters R, H and A. The OS/2 check below builds on the same mask.
    const uint32_t rha = TIdDOSAttributes::ReadOnly | TIdDOSAttributes::Hidden | TIdDOSAttributes::Archive;
    EXPECT_EQ(dynamic_cast<const TIdDOSBaseFTPListItem&>(cham[0]).Attributes.FileAttributes, rha);
    // Compared for equality, not tested for a single bit: a directory must not pick up Archive or
    // another attribute as well.
    EXPECT_EQ(dynamic_cast<const TIdDOSBaseFTPListItem&>(cham[1]).Attributes.FileAttributes,
              TIdDOSAttributes::Directory);

    // OS/2 puts the letters between size and date, and in another order (RHSA). The result depends
    // on which letters are present, so it is the mask from above with System added.
    TIdFTPListItems& os2 = ParseWith(kOS2, {"               612  RHSA           07-28-95   16:45  air_tra1.bag"});
    EXPECT_EQ(dynamic_cast<const TIdDOSBaseFTPListItem&>(os2[0]).Attributes.FileAttributes,
              rha | TIdDOSAttributes::System);

    // Distinct shows "w" for writable: without it the file is read-only.
    TIdFTPListItems& dist =
        ParseWith(kDistinct, {"-a-h  1 Jan 16,1995  18:53  locked", "-wa-  1 Jan 16,1995  18:53  open"});
    // "-a-h" has no "w", which adds ReadOnly to the two attributes that are spelled out, Archive
    // and Hidden.
    EXPECT_EQ(dynamic_cast<const TIdDOSBaseFTPListItem&>(dist[0]).Attributes.FileAttributes,
              TIdDOSAttributes::ReadOnly | TIdDOSAttributes::Archive | TIdDOSAttributes::Hidden);
    // In "-wa-" the "w" sets no bit of its own; it only keeps ReadOnly away, so Archive is left
    // alone.
    EXPECT_EQ(dynamic_cast<const TIdDOSBaseFTPListItem&>(dist[1]).Attributes.FileAttributes, TIdDOSAttributes::Archive);
}

// A line that does not fit the columns still gives an item, so that nothing the server sent
// disappears from the list. Only its name is filled in.
TEST_F(ListingTest, DosLikeLinesOutsideTheLayoutKeepAName)
{
    // In these three layouts the name is the first column, so the first word of the stray line is
    // taken for it. Distinct and OS/2 lines end with the name and are not part of this check.
    for (const char* ident : {kChameleon, kSuperTCP, kWinQVT}) {
        TIdFTPListItems& items = ParseWith(ident, {"stray text here"});
        // The layout name is added to each message because all rounds of the loop share these
        // lines. A wrong count ends the whole test, since items[0] is read next.
        ASSERT_EQ(items.Count(), 1) << ident;
        EXPECT_EQ(items[0].FileName(), "stray") << ident;
        // "text" and "here" stand where size and date would be. They must leave both values marked
        // as not available, which a caller can tell apart from a real size of 0.
        EXPECT_FALSE(items[0].SizeAvail) << ident;
        EXPECT_FALSE(items[0].ModifiedAvail) << ident;
    }
}

} // namespace
