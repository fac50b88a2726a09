// OpenVMS listings: the column rules line by line, continued lines, headers, footers,
// recursive listings, and recognition against the layouts that follow it.
#include "ListingTestSupport.h"

#include "IdFTPLPVMS.h"

namespace {

// One entry line and the values that must be read from it. A text the line lacks is written as "",
// not as a null pointer, because the test looks at date[0] and compares the other texts directly.
struct VMSCase {
    const char* line;
    TIdDirItemType type;
    const char* name;
    const char* local;
    int64_t size;     // -1: not available
    const char* date; // "": not available
    const char* group;
    const char* owner;
    const char* perm;
};

class VMSLines : public ListingTest, public ::testing::WithParamInterface<VMSCase> {};

TEST_P(VMSLines, FillTheItem)
{
    const VMSCase& c = GetParam();
    // The layout is named here instead of detected, so a case tests the column rules alone, even
    // for a line that recognition might judge differently.
    TIdFTPListItems& items = ParseWith("VMS", {c.line});
    ASSERT_EQ(items.Count(), 1);
    // A cast to a reference throws std::bad_cast when the item has another class, so a wrong item
    // type fails the test here instead of being read as a VMS item.
    const auto& item = dynamic_cast<const TIdVMSFTPListItem&>(items[0]);
    EXPECT_EQ(item.ItemType, c.type);
    EXPECT_EQ(item.FileName(), c.name);
    // For files the two names differ in case and version: "LOGIN.COM;3" is "login.com" locally. A
    // directory has already lost ".DIR;1" in FileName, so there only the case changes.
    EXPECT_EQ(item.LocalFileName(), c.local);
    // A size of 0 still counts as available; only a negative one in the case means that the line
    // gave none, and then Size itself is not compared.
    EXPECT_EQ(item.SizeAvail, c.size >= 0);
    if (c.size >= 0) {
        EXPECT_EQ(item.Size, c.size);
    }
    EXPECT_EQ(item.ModifiedAvail, c.date[0] != '\0');
    if (c.date[0] != '\0') {
        EXPECT_EQ(IdFormatDateTime(item.ModifiedDate), c.date);
    }
    EXPECT_EQ(item.GroupName, c.group);
    EXPECT_EQ(item.OwnerName, c.owner);
    EXPECT_EQ(item.PermissionDisplay, c.perm);
}

// Of a size such as 2/4 the first number counts, in blocks of 512 bytes, so 2 * 512 = 1024. A size
// with a unit (2KB) is left unavailable, yet the date behind it is still read. Times with a marker
// turn into 24 hours: 9:43PM gives 21:43.
INSTANTIATE_TEST_SUITE_P(
    Columns, VMSLines,
    ::testing::Values(VMSCase{"LOGIN.COM;3 2/4 12-MAR-1999 09:15:07 [STAFF,JONES] (RWED,RWED,RE,)", ditFile,
                              "LOGIN.COM;3", "login.com", 1024, "1999-03-12 09:15:07.000", "STAFF", "JONES",
                              "(RWED,RWED,RE,)"},
                      VMSCase{"SUB.DIR;1 1/3 01-JAN-2000 00:00:00 [STAFF,JONES] (RWE,RWE,RE,E)", ditDirectory, "SUB",
                              "sub", 512, "2000-01-01 00:00:00.000", "STAFF", "JONES", "(RWE,RWE,RE,E)"},
                      // A seconds field with a fraction reads as 0.
                      VMSCase{"37-vms-file;1       155   2-JUL-2003 15:25:49.55", ditFile, "37-vms-file;1",
                              "37-vms-file", 155 * 512, "2003-07-02 15:25:00.000", "", "", ""},
                      // No time: the owner and protection move forward; a name owner has no group part.
                      VMSCase{"38-vms-notime-file;1    2/8    7-JAN-2000    [IV2_XXX]   (RWED,RWED,RE,)", ditFile,
                              "38-vms-notime-file;1", "38-vms-notime-file", 1024, "2000-01-07 00:00:00.000", "IV2_XXX",
                              "", "(RWED,RWED,RE,)"},
                      VMSCase{"[VMSSERV.FILES]ALARM.DIR;1 1/3 5-MAR-1993 18:09", ditDirectory, "[VMSSERV.FILES]ALARM",
                              "[vmsserv.files]alarm", 512, "1993-03-05 18:09:00.000", "", "", ""},
                      VMSCase{"A.;2  18/18  1-JUL-1998 9:43PM  [GROUP,OWNER]  (RWED,RWED,RWED,RE)", ditFile, "A.;2",
                              "a.", 18 * 512, "1998-07-01 21:43:00.000", "GROUP", "OWNER", "(RWED,RWED,RWED,RE)"},
                      // A bracketed word before the size is skipped.
                      VMSCase{"42-vms-file;1   [SUMMARY]    1/3     2-AUG-2006 13:05  (RWE,RWE,RE,)", ditFile,
                              "42-vms-file;1", "42-vms-file", 512, "2006-08-02 13:05:00.000", "", "", "(RWE,RWE,RE,)"},
                      // An error message in place of the details.
                      VMSCase{"README.FTP;1        %RMS-E-PRV, insufficient privilege or file protection violation",
                              ditFile, "README.FTP;1", "readme.ftp", -1, "", "", "", ""},
                      // Unknown month: the date is not available rather than a wrong one.
                      VMSCase{"X.TXT;1  1  12-XYZ-1999 10:00", ditFile, "X.TXT;1", "x.txt", 512, "", "", "", ""},
                      VMSCase{"56-VMS-complex-size;1 2KB 23-SEP-2005 14:57:07.27", ditFile, "56-VMS-complex-size;1",
                              "56-vms-complex-size", -1, "2005-09-23 14:57:00.000", "", "", ""}));

TEST_F(ListingTest, VMSItemFields)
{
    // The four protection groups stand in the order system, owner, group, world. Nothing follows
    // the last comma of (RWED,RWED,RE,), so the world part must come out empty.
    TIdFTPListItems& items = ParseWith("VMS", {"LOGIN.COM;3 2/4 12-MAR-1999 09:15:07 [STAFF,JONES] (RWED,RWED,RE,)"});
    const auto& item = dynamic_cast<const TIdVMSFTPListItem&>(items[0]);
    EXPECT_EQ(item.Version, 3);
    EXPECT_EQ(item.NumberBlocks, 2);
    EXPECT_EQ(item.BlockSize, 512);
    EXPECT_EQ(item.VMSSystemPermissions, "RWED");
    EXPECT_EQ(item.VMSOwnerPermissions, "RWED");
    EXPECT_EQ(item.VMSGroupPermissions, "RE");
    EXPECT_EQ(item.VMSWorldPermissions, "");
}

// An entry may put its name on one line and its details on the next. The listing mixes two such
// pairs with a complete line, so its nine lines must give three items; header, blank lines and
// total give none.
TEST_F(ListingTest, VMSContinuedLinesHeadersAndFooters)
{
    const TIdStrings listing = {
        "Directory U$DEV:[C_STUTH]",
        "",
        "LOGIN_INTERACTIVE.COM;70",
        "                        11/16         29-JUL-2011 08:58:02  [DEV,C_STUTH]          (RWED,RWED,RE,)",
        "41-vms-multiline-file;1",
        "10     2-JUL-2003 10:30:08.59  [FTP_CLIENT,SCOT]      (RWED,RWED,RE,)",
        "MAIL.MAI;1              48/48         25-FEB-2016 13:36:34  [DEV,C_STUTH]          (RW,RW,,)",
        "",
        "Total of 3 files, 69/80 blocks",
    };
    EXPECT_EQ(Detect(listing), "VMS");
    ASSERT_EQ(FItems.Count(), 3);
    EXPECT_EQ(FItems[0].FileName(), "LOGIN_INTERACTIVE.COM;70");
    // The size comes from the continuation line: of 11/16 the 11 counts.
    EXPECT_EQ(FItems[0].Size, 11 * 512);
    EXPECT_EQ(IdFormatDateTime(FItems[0].ModifiedDate), "2011-07-29 08:58:02.000");
    EXPECT_EQ(FItems[1].FileName(), "41-vms-multiline-file;1");
    // This continuation line starts in the first column and has a single number without a slash;
    // it must still be joined to the name above it and not become an entry.
    EXPECT_EQ(FItems[1].Size, 10 * 512);
    EXPECT_EQ(FItems[2].FileName(), "MAIL.MAI;1");
}

// The second header names a folder below the first, [ANON.SUB] under [ANON]. Its entries carry
// that header as a prefix, which tells files of the same name in different folders apart.
TEST_F(ListingTest, VMSRecursiveListingPrefixesSubFolders)
{
    const TIdStrings listing = {
        "Directory DISK$USER:[ANON]",
        "SUB.DIR;1   1  1-JAN-2000 10:00",
        "Total of 1 file, 1 block.",
        "Directory DISK$USER:[ANON.SUB]",
        "A.TXT;1     2  2-JAN-2000 11:00",
        "Total of 1 file, 2 blocks.",
        "Grand total of 2 directories, 2 files, 3 blocks.",
    };
    EXPECT_EQ(Detect(listing), "VMS");
    ASSERT_EQ(FItems.Count(), 2);
    // Entries of the first directory get no prefix, and ".DIR;1" is cut off as in a flat listing.
    EXPECT_EQ(FItems[0].FileName(), "SUB");
    EXPECT_EQ(FItems[1].FileName(), "DISK$USER:[ANON.SUB]A.TXT;1");
    // The local name drops the folder prefix that was added from the header, along with the
    // version and the upper case.
    EXPECT_EQ(FItems[1].LocalFileName(), "a.txt");
}

TEST_F(ListingTest, VMSRecognition)
{
    // A header decides whatever follows.
    EXPECT_EQ(Detect({"SYS:[ANON_LOGS]", "anything at all"}), "VMS");
    // The last entry line decides.
    EXPECT_NE(Detect({"A.TXT;1 1 1-JAN-2000", "B.TXT;X 1 1-JAN-2000"}), "VMS");
    // The same two lines as above in the other order. "X" is no version number, so B.TXT;X fails
    // as an entry, but here it is not the last line and does no harm.
    EXPECT_EQ(Detect({"B.TXT;X 1 1-JAN-2000", "A.TXT;1 1 1-JAN-2000"}), "VMS");
    // A line of one character ends the test.
    EXPECT_NE(Detect({"x", "A.TXT;1 1 1-JAN-2000"}), "VMS");
    // A listing whose entry lines start with a size (VxWorks) is not taken.
    EXPECT_EQ(Detect({"  size          date       time       name", "--------       ------     ------    --------",
                      "    1234    Mar-05-2001  11:22:33   boot.txt"}),
              "Wind River VxWorks");
}

} // namespace
