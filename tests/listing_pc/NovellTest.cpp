// Novell family: NetWare, HellSoft and the two Print Services for Unix name spaces.
// The Print Services layouts have no public description or sample; their lines here are
// built from the markers the layouts are known by (rights in brackets or Unix permissions,
// "Mon DD, YYYY" dates and 12-hour times).
#include "ListingTestSupport.h"

#include "IdFTPLPNovell.h"

namespace {

constexpr const char* kNetware = "Novell Netware";
constexpr const char* kHellsoft = "Hellsoft";
constexpr const char* kPsuDos = "Novell Netware Print Services for Unix:  DOS Namespace";
constexpr const char* kPsuNfs = "Novell Netware Print Services for Unix:  NFS Namespace";
const std::type_info* const kNetwareItem = &typeid(TIdNovellNetwareFTPListItem);
const std::type_info* const kHellsoftItem = &typeid(TIdHellSoftFTPListItem);
const std::type_info* const kPsuDosItem = &typeid(TIdNovellPSU_DOSFTPListItem);
const std::type_info* const kPsuNfsItem = &typeid(TIdNovellPSU_NFSFTPListItem);

// "Now" is 15 June 2024 09:00: a day without a year is this year's unless it lies after tomorrow.
class NovellItems : public ParsedItems {
protected:
    void SetUp() override { Pin(At(2024, 6, 15, 9, 0, 0)); }
};

TEST_P(NovellItems, FillTheItem) { CheckParsedRow(GetParam()); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Novell, NovellItems, ::testing::Values(
    ItemCase{kNetware, {"d [R----F--] supervisor            512       Jan 16 18:53    login"}, 1, 0,
             ditDirectory, "login", 512, "2024-01-16 18:53:00.000", kNetwareItem},
    ItemCase{kNetware, {"- [R----F--] rhesus             214059       Oct 20 15:27    cx.exe"}, 1, 0, ditFile,
             "cx.exe", 214059, "2023-10-20 15:27:00.000", kNetwareItem},
    ItemCase{kNetware, {"- [RWCEAFMS] jrd 5 Jun 16 03:01 tomorrow"}, 1, 0, ditFile, "tomorrow", 5,
             "2024-06-16 03:01:00.000", kNetwareItem},
    ItemCase{kNetware, {"- [RWCEAFMS] jrd 5 Jun 17 03:01 after tomorrow"}, 1, 0, ditFile, "after tomorrow", 5,
             "2023-06-17 03:01:00.000", kNetwareItem},
    ItemCase{kNetware, {"- [RWCEAFMS] admin 1024 Mar 3 1999 read me.txt"}, 1, 0, ditFile, "read me.txt", 1024,
             "1999-03-03 00:00:00.000", kNetwareItem},
    // A two-digit year and a time.
    ItemCase{kNetware, {"- [-RWCE-F-] mlm                   11820 Feb  3 93 12:00  drivers.doc"}, 1, 0, ditFile,
             "drivers.doc", 11820, "1993-02-03 12:00:00.000", kNetwareItem},
    ItemCase{kNetware, {"- [RWCEAFMS] admin 7 Mar 3 03 y03"}, 1, 0, ditFile, "y03", 7, "2003-03-03 00:00:00.000", kNetwareItem},
    // Blanks right after the rights: the link count that follows is dropped.
    ItemCase{kNetware, {"d [----AF--]          0                        512 Feb 22 17:32 _ADMIN"}, 1, 0,
             ditDirectory, "_ADMIN", 512, "2024-02-22 17:32:00.000", kNetwareItem},
    ItemCase{kNetware, {"- [RWCEAFMS] admin x1 Mar 3 1999 odd size"}, 1, 0, ditFile, "odd size", 0,
             "1999-03-03 00:00:00.000", kNetwareItem},
    ItemCase{kNetware, {"- [RWCEAFMS] admin 10 Feb 30 1999 no such day"}, 1, 0, ditFile, "no such day", 10,
             nullptr, kNetwareItem},
    ItemCase{kHellsoft, {"d[RWCEMFA] supervisor            512       Jan 16 18:53    login"}, 1, 0,
             ditDirectory, "login", 512, "2024-01-16 18:53:00.000", kHellsoftItem},
    ItemCase{kHellsoft, {"- [RWCEAFMS] NFAUUser               192 Apr 27 15:21 HEADER.html"}, 1, 0, ditFile,
             "HEADER.html", 192, "2024-04-27 15:21:00.000", kHellsoftItem},
    ItemCase{kPsuDos, {"- [RWCEAFMS] admin      1,024 Jan 16, 1999  6:53 PM  read me.txt"}, 1, 0, ditFile,
             "read me.txt", 1024, "1999-01-16 18:53:00.000", kPsuDosItem},
    ItemCase{kPsuDos, {"d [RWCEAFMS] admin  512 Dec 1, 2003 12:05AM  SYSTEM"}, 1, 0, ditDirectory, "SYSTEM", 512,
             "2003-12-01 00:05:00.000", kPsuDosItem},
    ItemCase{kPsuDos, {"- [R----F--] 20 Mar 3, 12:00 PM no year"}, 1, 0, ditFile, "no year", 20,
             "2024-03-03 12:00:00.000", kPsuDosItem},
    ItemCase{kPsuNfs, {"-rw-r--r--  1 admin staff  1,024 Jan 16, 1999  6:53 PM  notes"}, 1, 0, ditFile, "notes",
             1024, "1999-01-16 18:53:00.000", kPsuNfsItem},
    ItemCase{kPsuNfs, {"drwxr-xr-x  2 admin staff  512 Dec 1, 2003 12:05 AM  public"}, 1, 0, ditDirectory,
             "public", 512, "2003-12-01 00:05:00.000", kPsuNfsItem},
    ItemCase{kPsuNfs, {"-rwxrwxrwx  1 admin staff  5 Dec 1, 2003 12:05 AM  latest -> notes"}, 1, 0,
             ditSymbolicLink, "latest", 5, "2003-12-01 00:05:00.000", kPsuNfsItem}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Novell, DetectListings, ::testing::Values(
    DetectCase{"NetWare after a total line",
               {"total 2", "d [R----F--] supervisor 512 Jan 16 18:53 login", "- [R----F--] rhesus 9 Oct 20 15:27 a"},
               kNetware, 2},
    // The NetWare test needs a time on its line; the HellSoft test also takes a year.
    DetectCase{"NetWare opening with a dated line", {"- [RWCEAFMS] admin 1024 Mar 3 1999 old", "d [R----F--] s 512 Jan 16 18:53 x"},
               kHellsoft, 2},
    DetectCase{"HellSoft, rights glued to the type", {"-[RWCEMFA] rhesus 214059 Oct 20 15:27 cx.exe"}, kHellsoft, 1},
    DetectCase{"Print Services, DOS names",
               {"- [RWCEAFMS] admin 1,024 Jan 16, 1999 6:53 PM read me.txt", "d [RWCEAFMS] admin 512 Dec 1, 2003 12:05 AM SYS"},
               kPsuDos, 2},
    DetectCase{"Print Services, NFS names",
               {"total 3", "-rw-r--r--  1 admin staff  1,024 Jan 16, 1999  6:53 PM  notes",
                "drwxr-xr-x  2 admin staff  512 Dec 1, 2003 12:05 AM  public"},
               kPsuNfs, 3},
    DetectCase{"Unix lines are not Print Services lines", {"-rw-r--r-- 1 admin staff 1024 Jan 16 1999 notes"}, "Unix", 1}));
// clang-format on

TEST_F(ListingTest, NetwareFillsOwnerRightsAndExactNames)
{
    TIdFTPListItems& items =
        ParseWith(kNetware, {"d [-----F--] SCION_SYS   512 Apr 13 23:52 SYS",
                             "- [RWCEAFMS]  1 carl 1024 Mar 3 1999 two  blanks", "d [RWCEAFMS] only three words"});
    ASSERT_EQ(items.Count(), 3);
    const auto& sys = dynamic_cast<const TIdNovellNetwareFTPListItem&>(items[0]);
    EXPECT_EQ(sys.OwnerName, "SCION_SYS");
    EXPECT_EQ(sys.NovellPermissions, "-----F--");
    EXPECT_EQ(sys.PermissionDisplay, "[-----F--]");
    EXPECT_EQ(sys.LocalFileName(), "SYS"); // not lowered
    const auto& carl = dynamic_cast<const TIdNovellNetwareFTPListItem&>(items[1]);
    EXPECT_EQ(carl.OwnerName, "carl");
    EXPECT_EQ(carl.FileName(), "two blanks");
    // Fewer than five words: kind and rights only.
    EXPECT_EQ(items[2].ItemType, ditDirectory);
    EXPECT_EQ(items[2].PermissionDisplay, "[RWCEAFMS]");
    EXPECT_EQ(items[2].FileName(), "");
}

TEST_F(ListingTest, NetwareYearlessDateRoundsTomorrowToAWholeDay)
{
    // At 15:00 "now plus one day" rounds up to 17 June, so 17 June is still this year's.
    Pin(At(2024, 6, 15, 15, 0, 0));
    TIdFTPListItems& items =
        ParseWith(kNetware, {"- [RWCEAFMS] a 1 Jun 17 03:01 x", "- [RWCEAFMS] a 1 Jun 18 03:01 y"});
    EXPECT_EQ(IdFormatDateTime(items[0].ModifiedDate), "2024-06-17 03:01:00.000");
    EXPECT_EQ(IdFormatDateTime(items[1].ModifiedDate), "2023-06-18 03:01:00.000");
}

TEST_F(ListingTest, PrintServicesFillOwnersAndLinks)
{
    TIdFTPListItems& dos = ParseWith(kPsuDos, {"- [RWCEAFMS] admin 1,024 Jan 16, 1999 6:53 PM a"});
    const auto& d = dynamic_cast<const TIdNovellPSU_DOSFTPListItem&>(dos[0]);
    EXPECT_EQ(d.OwnerName, "admin");
    EXPECT_EQ(d.PermissionDisplay, "[RWCEAFMS]");
    TIdFTPListItems& nfs = ParseWith(kPsuNfs, {"lrwxrwxrwx  1 admin staff  5 Dec 1, 2003 12:05 AM  latest -> notes",
                                               "-rwxrwxrwx  1 admin staff  5 Dec 1, 2003 12:05 AM  latest -> notes"});
    const auto& n = dynamic_cast<const TIdNovellPSU_NFSFTPListItem&>(nfs[1]);
    EXPECT_EQ(n.LinkedItemName, "notes");
    EXPECT_EQ(n.OwnerName, "admin");
    EXPECT_EQ(n.GroupName, "staff");
    EXPECT_EQ(n.LinkCount, 1);
    EXPECT_EQ(n.PermissionDisplay, "-rwxrwxrwx");
    // A type letter the layout does not have: the item keeps only what can be told.
    EXPECT_FALSE(nfs[0].SizeAvail);
    EXPECT_EQ(nfs[0].FileName(), "notes");
}

} // namespace
