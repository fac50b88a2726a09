/*
 * Checks how Unix-style lines are recognised and turned into items: columns, dates in many
 * spellings, links, recursive folders and lines that cannot be read in full. Single lines go
 * through one parameterised test fed by a table; behaviour that needs several lines or another
 * clock has its own tests. ParseWith is given a format name and reads the lines, while Detect is
 * given lines and answers with a format name, or with empty text. A date without a year gets one
 * guessed from the pinned "now", so a test that needs another moment has to call Pin before it
 * parses.
 */
#include "ListingTestSupport.h"

#include "IdFTPLPUnix.h"
#include "IdFTPListErrors.h"

namespace {

// One input line with the fields expected from it. Empty text for owner or group means that no
// such column was found, and size is 0 for devices, whose lines show a pair of numbers in that
// place.
struct UnixCase {
    const char* line;
    TIdDirItemType type;
    const char* name;
    int64_t size;
    const char* date;
    const char* owner;
    const char* group;
    int links;
};

class UnixLines : public ListingTest, public ::testing::WithParamInterface<UnixCase> {};

TEST_P(UnixLines, FillsTheItem)
{
    const UnixCase& c = GetParam();
    // The single line is parsed under the given format name, so detection plays no part in these
    // cases.
    TIdFTPListItems& items = ParseWith("Unix", {c.line});
    ASSERT_EQ(items.Count(), 1);
    // Owner, group and link count are read through the Unix item type. A cast to a reference
    // throws if the parser made another kind of item, which fails the test instead of reading a
    // wrong object.
    auto& item = dynamic_cast<TIdUnixFTPListItem&>(items[0]);
    EXPECT_EQ(item.ItemType, c.type);
    // Names keep their inner blanks, as in "a b.txt", but lose a trailing type marker: "run.sh*"
    // becomes "run.sh" and "dir/" becomes "dir".
    EXPECT_EQ(item.FileName(), c.name);
    // For "13,   2" in the size column the expected size is 0, because a device line has no byte
    // count.
    EXPECT_EQ(item.Size, c.size);
    // Compares the full text, fraction included. The table's dates end in .999 although the lines
    // give no fraction, so a change to that filler shows up in every row.
    EXPECT_EQ(IdFormatDateTime(item.ModifiedDate), c.date);
    // With a single name column the name counts as the group: "1 staff    1234" gives group
    // "staff" and an empty owner.
    EXPECT_EQ(item.OwnerName, c.owner);
    EXPECT_EQ(item.GroupName, c.group);
    // Zero can mean two things: "0wheel" holds a real count of 0 run together with the owner
    // "wheel", whereas "drwxr-xr-x folder 0" has no count at all.
    EXPECT_EQ(item.LinkCount, c.links);
    // The line has to survive parsing unchanged, though its columns were taken apart.
    EXPECT_EQ(item.Data, c.line);
}

// "Now" is 15 June 2024 12:00.
INSTANTIATE_TEST_SUITE_P(
    Layouts, UnixLines,
    ::testing::Values(
        UnixCase{"drwxr-xr-x   2 user     staff        4096 Jan  5 10:20 src", ditDirectory, "src", 4096,
                 "2024-01-05 10:20:00.999", "user", "staff", 2},
        UnixCase{"-rw-r--r--   1 user     staff        1234 Mar 17  2003 a b.txt", ditFile, "a b.txt", 1234,
                 "2003-03-17 00:00:00.999", "user", "staff", 1},
        // A date after tomorrow belongs to the year before.
        UnixCase{"-rw-r--r--   1 user     staff          10 Aug 17 08:52 later", ditFile, "later", 10,
                 "2023-08-17 08:52:00.999", "user", "staff", 1},
        UnixCase{"crw-rw-rw-   1 root     sys       13,   2 Jan  1  2000 null", ditCharDev, "null", 0,
                 "2000-01-01 00:00:00.999", "root", "sys", 1},
        UnixCase{"brw-rw----   1 root     disk       8,   0 Jan  1  2000 sda", ditBlockDev, "sda", 0,
                 "2000-01-01 00:00:00.999", "root", "disk", 1},
        UnixCase{"prw-r--r--   1 root     root          0 Jan  1  2000 pipe", ditFIFO, "pipe", 0,
                 "2000-01-01 00:00:00.999", "root", "root", 1},
        UnixCase{"srwxrwxrwx   1 root     root          0 Jan  1  2000 sock", ditSocket, "sock", 0,
                 "2000-01-01 00:00:00.999", "root", "root", 1},
        // No owner column: the group was read where the size belongs.
        UnixCase{"-rw-r--r--   1 staff    1234 Jan  5  2003 f", ditFile, "f", 1234, "2003-01-05 00:00:00.999", "",
                 "staff", 1},
        // Link count run together with the owner.
        UnixCase{"-rw-r--r--   0wheel   staff          12 Jan  5  2003 f", ditFile, "f", 12, "2003-01-05 00:00:00.999",
                 "wheel", "staff", 0},
        UnixCase{"drwxr-xr-x folder 0 Jan  5  2003 x", ditDirectory, "x", 0, "2003-01-05 00:00:00.999", "", "", 0},
        UnixCase{"-rw-r--r--   1 ftp      group with spaces 83853 Jan 22  2001 z.tgz", ditFile, "z.tgz", 83853,
                 "2001-01-22 00:00:00.999", "ftp", "group with spaces", 1},
        UnixCase{"-rw-r--r-- 1 u g 10 2003-10-05 f", ditFile, "f", 10, "2003-10-05 00:00:00.999", "u", "g", 1},
        // A year in the date keeps its value when a time follows.
        UnixCase{"-r-xr-xr-x   2 root     other      2235 1999/10/12 17:12 30-datetest file", ditFile,
                 "30-datetest file", 2235, "1999-10-12 17:12:00.999", "root", "other", 2},
        UnixCase{"-rw-r--r-- 1 u g 5 Jan  5 10:20:30 2003 f", ditFile, "f", 5, "2003-01-05 10:20:30.999", "u", "g", 1},
        UnixCase{"-r-xr-xr-x   2 root  root  96 2004.07.15   35-dotted-date file", ditFile, "35-dotted-date file", 96,
                 "2004-07-15 00:00:00.999", "root", "root", 2},
        UnixCase{"drwxr-xr-x 3 user group 512 01 oct 2004 swapped", ditDirectory, "swapped", 512,
                 "2004-10-01 00:00:00.999", "user", "group", 3},
        UnixCase{"-r-xr-xr-x   2 root     other      2235 2.   Okt.  2003 ger file", ditFile, "ger file", 2235,
                 "2003-10-02 00:00:00.999", "root", "other", 2},
        UnixCase{"-rw-r--r-- 1 u g 3 f\xC3\xA9v 3  2001 latin", ditFile, "latin", 3, "2001-02-03 00:00:00.999", "u",
                 "g", 1},
        UnixCase{"-rw-r--r-- 1 u g 3 F\xC9V 3  2001 raw8bit", ditFile, "raw8bit", 3, "2001-02-03 00:00:00.999", "u",
                 "g", 1},
        UnixCase{"-rw-rw---- 1 ep1adm sapsys 0 8\xE6\x9C\x88 17\xE6\x97\xA5 20:10 caerrinf", ditFile, "caerrinf", 0,
                 "2023-08-17 20:10:00.999", "ep1adm", "sapsys", 1},
        UnixCase{"-rw-r--r-- 1 u g 0 2003\xE5\xB9\xB4"
                 "3\xE6\x9C\x88"
                 "20\xE6\x97\xA5 cn",
                 ditFile, "cn", 0, "2003-03-20 00:00:00.999", "u", "g", 1},
        UnixCase{"-rw-r--r-- 1 u g 7 3\xEC\x9B\x94 5\xEC\x9D\xBC 2002 kr", ditFile, "kr", 7, "2002-03-05 00:00:00.999",
                 "u", "g", 1},
        UnixCase{"-rwxr-xr-x   1 u  g   10 Jan  5  2003 run.sh*", ditFile, "run.sh", 10, "2003-01-05 00:00:00.999", "u",
                 "g", 1},
        UnixCase{"drwxr-xr-x   1 u  g   10 Jan  5  2003 dir/", ditDirectory, "dir", 10, "2003-01-05 00:00:00.999", "u",
                 "g", 1}));

TEST_F(ListingTest, UnixLinksSplitNameAndTarget)
{
    TIdFTPListItems& items =
        ParseWith("Unix", {"lrwxrwxrwx   1 root     root           11 Feb 29  2003 lib -> usr/lib/",
                           "lrwxrwxrwx   1 root     root            7 Jan 25  2001 bin -> usr/bin",
                           "lrwxrwxrwx   1 root     root            7 Jan 25  2001 odd"});
    ASSERT_EQ(items.Count(), 3);
    auto& dirLink = dynamic_cast<TIdUnixFTPListItem&>(items[0]);
    // The slash at the end of "usr/lib/" makes this a link to a directory, and it is then dropped
    // from the target.
    EXPECT_EQ(dirLink.ItemType, ditSymbolicLinkDir);
    EXPECT_EQ(dirLink.FileName(), "lib");
    EXPECT_EQ(dirLink.LinkedItemName, "usr/lib");
    EXPECT_EQ(IdFormatDateTime(dirLink.ModifiedDate), "2003-02-28 00:00:00.999"); // no 29 February in 2003
    auto& fileLink = dynamic_cast<TIdUnixFTPListItem&>(items[1]);
    // "usr/bin" has no slash at the end, so the link stays of the plain kind.
    EXPECT_EQ(fileLink.ItemType, ditSymbolicLink);
    EXPECT_EQ(fileLink.LinkedItemName, "usr/bin");
    // Without an arrow the whole text is the name.
    EXPECT_EQ(items[2].FileName(), "odd");
    // The missing target shows as empty text and raises no error.
    EXPECT_EQ(dynamic_cast<TIdUnixFTPListItem&>(items[2]).LinkedItemName, "");
}

TEST_F(ListingTest, UnixLeadingInodeAndBlockCount)
{
    // Two numbers stand ahead of the permissions: first the inode, 1234, then the block count, 8.
    // Neither may be taken for the link count, which follows the permissions.
    TIdFTPListItems& items = ParseWith("Unix", {"1234 8 -rw-r--r-- 1 u g 10 Jan 01  2001 f"});
    ASSERT_EQ(items.Count(), 1);
    auto& item = dynamic_cast<TIdUnixFTPListItem&>(items[0]);
    EXPECT_EQ(item.Inode, 1234);
    EXPECT_EQ(item.BlockCount, 8);
    // The first of the ten characters is the type. The other nine are cut into threes, so
    // "-rw-r--r--" gives "rw-", "r--" and "r--", while PermissionDisplay keeps all ten.
    EXPECT_EQ(item.OwnerPermissions, "rw-");
    EXPECT_EQ(item.GroupPermissions, "r--");
    EXPECT_EQ(item.OtherPermissions, "r--");
    EXPECT_EQ(item.PermissionDisplay, "-rw-r--r--");
    // The leading numbers must not hide the line from detection either.
    EXPECT_EQ(Detect({"1234 8 -rw-r--r-- 1 u g 10 Jan 01  2001 f"}), "Unix");
}

TEST_F(ListingTest, UnixGuessedYearNearTheTurnOfTheYear)
{
    // 1 January: 5 January lies within a week ahead, so it stays in this year;
    // 20 January is too far ahead and belongs to last year.
    Pin(At(2024, 1, 1, 0, 0, 0));
    // Parsed after Pin because the year is chosen during parsing; pinning later would leave the
    // dates as they are.
    TIdFTPListItems& items =
        ParseWith("Unix", {"-rw-r--r-- 1 u g 1 Jan  5 10:20 soon", "-rw-r--r-- 1 u g 1 Jan 20 10:20 later",
                           "-rw-r--r-- 1 u g 1 Dec 31 23:59 past"});
    ASSERT_EQ(items.Count(), 3);
    // Four days ahead of "now" is near enough to keep 2024.
    EXPECT_EQ(IdFormatDateTime(items[0].ModifiedDate), "2024-01-05 10:20:00.999");
    // In 2024 this would lie 19 days ahead, so the year goes back to 2023.
    EXPECT_EQ(IdFormatDateTime(items[1].ModifiedDate), "2023-01-20 10:20:00.999");
    // Taken as 2024 this would be almost a year ahead; as 2023 it is one minute before "now".
    EXPECT_EQ(IdFormatDateTime(items[2].ModifiedDate), "2023-12-31 23:59:00.999");
}

TEST_F(ListingTest, UnixYearGivenInTheLineIsNeverMoved)
{
    // A single blank before the year (no "ls" column alignment) must not shift it.
    TIdFTPListItems& items =
        ParseWith("Unix", {"-rw-r--r-- 1 u g 1 Nov  2  2001 a", "-rw-r--r-- 1 u g 1 Nov 2 2001 b"});
    ASSERT_EQ(items.Count(), 2);
    // Both spacings have to give the same date. The year comes from the line, so the guess used
    // for entries with a time does not apply.
    EXPECT_EQ(IdFormatDateTime(items[0].ModifiedDate), "2001-11-02 00:00:00.999");
    EXPECT_EQ(IdFormatDateTime(items[1].ModifiedDate), "2001-11-02 00:00:00.999");
}

TEST_F(ListingTest, UnixRecursiveListing)
{
    // A folder line ending in a colon makes no item but sets the path for the entries after it.
    // The total, the blank line and the message from ls make none either, so seven lines give two
    // items.
    const TIdStrings lines = {"total 12",
                              "sub:",
                              "-rw-r--r-- 1 u g 1 Jan  1  2001 a",
                              "",
                              "./deep/er:",
                              "-rw-r--r-- 1 u g 1 Jan  1  2001 README",
                              "/bin/ls: cannot open x"};
    EXPECT_EQ(Detect(lines), "Unix");
    TIdFTPListItems& items = ParseWith("Unix", lines);
    ASSERT_EQ(items.Count(), 2);
    // FileName carries the folder and LocalFileName the bare name. For the second entry the
    // leading "./" of "./deep/er:" is dropped, giving "deep/er/README".
    EXPECT_EQ(items[0].FileName(), "sub/a");
    EXPECT_EQ(items[0].LocalFileName(), "a");
    EXPECT_EQ(items[1].FileName(), "deep/er/README");
    EXPECT_EQ(items[1].LocalFileName(), "README");
}

TEST_F(ListingTest, UnixDetectionSkipsTotalsAndBannersOnly)
{
    // Two totals lines in different languages come first, and detection has to pass over both to
    // reach the entry.
    EXPECT_EQ(Detect({"total 0", "Gesamt 4", "-rw-r--r-- 1 u g 1 Jan  1  2001 a"}), "Unix");
    // A totals word outside ASCII, written as UTF-8 bytes, is passed over in the same way.
    EXPECT_EQ(Detect({"\xE5\x90\x88\xE8\xA8\x88 4", "-rw-r--r-- 1 u g 1 Jan  1  2001 a"}), "Unix");
    // Only totals and banners: nothing to recognise.
    EXPECT_EQ(Detect({"total 0", "sub:"}), "");
    // The first other line decides.
    EXPECT_EQ(Detect({"hello world", "-rw-r--r-- 1 u g 1 Jan  1  2001 a"}), "");
}

TEST_F(ListingTest, UnitreeTakesItsOwnLines)
{
    // The entries carry two more columns between group and size: a storage code and a family name.
    // The opening line gives a path and a family and makes no item.
    const TIdStrings lines = {"/home/user (fam1).", "-rw-r--r--   1 user  grp   AR  fam1  1024 Jan  5  2003 migrated",
                              "-rw-r--r--   1 user  grp   DK  fam2  99 Jan  5  2003 ondisk"};
    // Left without the opening line, so the entries alone must identify the format. Unix stands
    // before Unitree in the standard table, and so has to turn these lines down first.
    EXPECT_EQ(Detect({lines[1], lines[2]}), "Unitree");
    TIdFTPListItems& items = ParseWith("Unitree", lines);
    ASSERT_EQ(items.Count(), 2);
    auto& migrated = dynamic_cast<TIdUnitreeFTPListItem&>(items[0]);
    // The code AR sets Migrated and DK does not, as the second entry shows.
    EXPECT_TRUE(migrated.Migrated);
    EXPECT_EQ(migrated.FileFamily, "fam1");
    // 1024 is the number after the family column; the extra columns must not shift the size.
    EXPECT_EQ(migrated.Size, 1024);
    EXPECT_EQ(migrated.FileName(), "migrated");
    auto& disk = dynamic_cast<TIdUnitreeFTPListItem&>(items[1]);
    EXPECT_FALSE(disk.Migrated);
    EXPECT_EQ(disk.FileFamily, "fam2");
    EXPECT_EQ(disk.Size, 99);
    // The reverse case: a line without the extra columns still goes to Unix.
    EXPECT_EQ(Detect({"-rw-r--r-- 1 u g 1 Jan  1  2001 a"}), "Unix");
}

TEST_F(ListingTest, UnixLineTest)
{
    // Calls the test for a single line directly, without the skipping of totals and banners that
    // comes with detection.
    EXPECT_TRUE(TIdFTPLPUnix::InternelChkUnix("-rw-r--r-- 1 u g 1 Jan  1  2001 a"));
    // A device pair without a blank after the comma, "109,767", has to pass as one column.
    EXPECT_TRUE(TIdFTPLPUnix::InternelChkUnix("crw------- 1 root sys 109,767 Jul  2  2004 dev"));
    // AM / PM in column 10, or a month where the day should be, is another layout.
    EXPECT_FALSE(TIdFTPLPUnix::InternelChkUnix("-rw-r--r-- 1 u g 1 x Jan 1 10:00 AM a"));
    // The extra "x" moves the month one column to the right, into the place of the day.
    EXPECT_FALSE(TIdFTPLPUnix::InternelChkUnix("-rw-r--r-- 1 u g 1 x Jan 1 2001 a b c"));
    // One number ahead of the permissions is allowed, but the next check shows that numbers alone
    // are not enough.
    EXPECT_TRUE(TIdFTPLPUnix::InternelChkUnix("12 -rw-r--r-- 1 u g 1 Jan 1 2001 a"));
    EXPECT_FALSE(TIdFTPLPUnix::InternelChkUnix("12 13 14"));
    // A directory line in the Windows NT layout, which starts with a date where the permissions
    // should be.
    EXPECT_FALSE(TIdFTPLPUnix::InternelChkUnix("10-25-01  10:53AM       <DIR>          tmp"));
}

// A line the parser cannot read fully never costs the rest of the listing: it becomes an
// item with what could be read (no date where the date is impossible) or is left out.
TEST_F(ListingTest, UnixUnreadableLinesKeepTheListing)
{
    // One line and what should come of it when it stands between two good ones. For a line that is
    // left out, size and date are not looked at.
    struct Case {
        const char* line;
        const char* name; // nullptr: the line is left out
        int64_t size;
        const char* date; // nullptr: no date available
    } cases[] = {
        {"-rw-r--r-- 1 u g 10 Jan 5 10:20", nullptr, 0, nullptr},
        // East Asian dates, year after or before, run together, Korean, without year.
        {"-rw-r--r-- 1 ftp ftp 1024 12\xE6\x9C\x88 24\xE6\x97\xA5 2021\xE5\xB9\xB4 \xE5\xA0\xB1\xE5\x91\x8A.txt",
         "\xE5\xA0\xB1\xE5\x91\x8A.txt", 1024, "2021-12-24 00:00"},
        {"-rw-rw---- 1 u g 0 6\xE6\x9C\x88 3\xE6\x97\xA5 2003\xE5\xB9\xB4 x y.csv", "x y.csv", 0, "2003-06-03 00:00"},
        {"-rw-r--r-- 1 ftp ftp 7 12\xE6\x9C\x88 24 10:30 a b", "a b", 7, "2023-12-24 10:30"},
        {"-rw-r--r-- 1 ftp ftp 7 6\xE6\x9C\x88 3 2003 c", "c", 7, "2003-06-03 00:00"},
        {"-rw-r--r-- 1 ftp ftp 7 3\xE6\x9C\x88 5\xE6\x97\xA5 08:15 d", "d", 7, "2024-03-05 08:15"},
        {"-rw-r--r-- 1 ftp ftp 7 2021\xE5\xB9\xB4"
         "12\xE6\x9C\x88"
         "24\xE6\x97\xA5 e",
         "e", 7, "2021-12-24 00:00"},
        {"drwxr-xr-x 5 root sys 512 2005\xEB\x85\x84  1\xEC\x9B\x94  6\xEC\x9D\xBC k dir", "k dir", 512,
         "2005-01-06 00:00"},
        {"-rw-r--r-- 1 ftp ftp 7 13\xE6\x9C\x88 40\xE6\x97\xA5 2021\xE5\xB9\xB4 bad", "bad", 7, nullptr},
        // A group name with blanks and a number, then the size.
        {"-rw-r--r-- 1 ftp group with spaces see bug 38634   83853 Jan 22  2001 zx.tar.gz", "zx.tar.gz", 83853,
         "2001-01-22 00:00"},
        // Impossible or unreadable dates: the entry stays without one.
        {"-rw-r--r-- 1 u g 10 2004.07.xx f", "f", 10, nullptr},
        {"-rw-r--r-- 1 u g 10 Apr 31  2003 f", "f", 10, nullptr},
        {"drwxr-xr-x 1  3 1  512 M\xC3\xA4r 10  2003 private", "private", 512, nullptr},
        {"-rw-r--r-- 1 u g 10 Feb 30 10:20 g", "g", 10, nullptr},
        {"drwxr-xr-x 3 slopri devlab 512 71-unix-dateless", "71-unix-dateless", 512, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The cases share FItems, so it is emptied to keep one case from counting the items of the
        // last.
        FItems.Clear();
        // The doubtful line sits in the middle, so the entry after it proves that reading went on.
        // An exception would lose the whole listing, which is why none may get out.
        ASSERT_NO_THROW(ParseListing(
            {"-rw-r--r-- 1 u g 1 Jan  1  2001 first", c.line, "-rw-r--r-- 1 u g 1 Jan  1  2001 last"}, FItems, "Unix"));
        // Three items if the line is kept, two if it is left out.
        ASSERT_EQ(FItems.Count(), c.name ? 3 : 2);
        EXPECT_EQ(FItems[0].FileName(), "first");
        // Counting from the end finds the closing entry with two items as well as with three.
        EXPECT_EQ(FItems[FItems.Count() - 1].FileName(), "last");
        // With the line left out, FItems[1] is the "last" entry, so the checks below would look at
        // the wrong item.
        if (!c.name)
            continue;
        const TIdFTPListItem& item = FItems[1];
        EXPECT_EQ(item.FileName(), c.name);
        EXPECT_EQ(item.Size, c.size);
        // Checked in both directions: "Feb 30 10:20" keeps its name and size but must not claim a
        // date. This is stricter than for 29 February in a common year, which the link test
        // expects to become the 28th.
        EXPECT_EQ(item.ModifiedAvail, c.date != nullptr);
        if (c.date) {
            // The first 16 characters reach as far as the minutes, as in "2021-12-24 00:00", so
            // seconds and fraction play no part here.
            EXPECT_EQ(IdFormatDateTime(item.ModifiedDate).substr(0, 16), c.date);
        }
    }
}

TEST_F(ListingTest, UnixBlankLinesMakeNoItems)
{
    // These lines hold blanks or a tab and are not empty, so a check for empty text would let them
    // through; they must not become nameless items.
    TIdFTPListItems& items = ParseWith("Unix", {"-rw-r--r-- 1 u g 1 Jan  1  2001 a", "   ", "\t"});
    EXPECT_EQ(items.Count(), 1);
}

} // namespace
