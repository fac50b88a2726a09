/*
 * Feeds hand-written lines to the "Windows NT" listing parser and compares the items it makes. The
 * table test takes one line per case through the forms of date, time, size and name; the later
 * tests pass several lines at once, for folder headings and for detection. ParseWith is told the
 * format by name, while Detect and CheckListing must find it from the lines and return its name.
 */
#include "ListingTestSupport.h"

#include "IdFTPLPWindowsNT.h"

namespace {

// Two fields also act as switches: a negative size expects SizeAvail to be false, and a null date
// expects ModifiedDate to be 0.0. A size of 0 is a real size, as in the last row of the table,
// where the line ends after the time and the name is empty.
struct NTCase {
    const char* line;
    TIdDirItemType type;
    const char* name;
    int64_t size; // -1: not available
    const char* date;
};

class NTLines : public ListingTest, public ::testing::WithParamInterface<NTCase> {};

TEST_P(NTLines, FillsTheItem)
{
    const NTCase& c = GetParam();
    TIdFTPListItems& items = ParseWith("Windows NT", {c.line});
    ASSERT_EQ(items.Count(), 1);
    const TIdFTPListItem& item = items[0];
    // The cast gives null for any other item class, so this checks that the item is of the Windows
    // NT parser's own type.
    EXPECT_NE(dynamic_cast<const TIdWindowsNTFTPListItem*>(&item), nullptr);
    EXPECT_EQ(item.ItemType, c.type);
    EXPECT_EQ(item.FileName(), c.name);
    if (c.size < 0) {
        EXPECT_FALSE(item.SizeAvail);
    } else {
        EXPECT_TRUE(item.SizeAvail);
        EXPECT_EQ(item.Size, c.size);
    }
    // The null test must come first, because a string must not be compared with a null character
    // pointer.
    if (c.date)
        EXPECT_EQ(IdFormatDateTime(item.ModifiedDate), c.date);
    else
        EXPECT_EQ(item.ModifiedDate, 0.0); // impossible date or time
}

// Dashed dates are month first unless they start with a four-digit year: 01-02-03 is 2 January
// 2003. A two-digit year of 51 gives 1951 and 50 gives 2050. Hour 12 is the special one: 12:30 AM
// is 00:30, 12:30 PM stays 12:30, and 01:30 PM becomes 13:30. An impossible date or hour costs
// only the date; name and size are still read.
INSTANTIATE_TEST_SUITE_P(
    Layouts, NTLines,
    ::testing::Values(
        NTCase{"10-25-01  10:53AM       <DIR>          tmp", ditDirectory, "tmp", -1, "2001-10-25 10:53:00.000"},
        NTCase{"01-04-02  01:18PM                  512 tool.exe", ditFile, "tool.exe", 512, "2002-01-04 13:18:00.000"},
        NTCase{"2001-10-25  22:15                1,234 a b.txt", ditFile, "a b.txt", 1234, "2001-10-25 22:15:00.000"},
        NTCase{"12-31-99  11:59PM       <DIR>          old", ditDirectory, "old", -1, "1999-12-31 23:59:00.000"},
        NTCase{"01-06-51  02:42AM                  458 y51", ditFile, "y51", 458, "1951-01-06 02:42:00.000"},
        NTCase{"01-06-50  02:42AM                  458 y50", ditFile, "y50", 458, "2050-01-06 02:42:00.000"},
        NTCase{"01-06-1979  02:42AM                458 Readme.txt", ditFile, "Readme.txt", 458,
               "1979-01-06 02:42:00.000"},
        NTCase{"01-02-03  12:00AM                    5 x", ditFile, "x", 5, "2003-01-02 00:00:00.000"},
        NTCase{"01-02-03  12:00PM                    5 noon", ditFile, "noon", 5, "2003-01-02 12:00:00.000"},
        NTCase{"01-02-03  12:30 PM                   5 x", ditFile, "x", 5, "2003-01-02 12:30:00.000"},
        NTCase{"01-02-03  12:30 AM                   5 x", ditFile, "x", 5, "2003-01-02 00:30:00.000"},
        NTCase{"01-02-03  01:30 PM                   5 x", ditFile, "x", 5, "2003-01-02 13:30:00.000"},
        NTCase{"02-30-03  10:00AM                    5 x", ditFile, "x", 5, nullptr},
        NTCase{"01-02-03  25:00                      5 late", ditFile, "late", 5, nullptr},
        NTCase{"03-10-21 11:12       <DIR> System Volume Information", ditDirectory, "System Volume Information", -1,
               "2021-03-10 11:12:00.000"},
        // Seventeen blanks after the marker: the name starts after them.
        NTCase{"10-25-01  10:53AM       <DIR>                  wide", ditDirectory, "wide", -1,
               "2001-10-25 10:53:00.000"},
        // Blanks beyond the fixed offset belong to the name.
        NTCase{"10-25-01  10:53AM       <DIR>            lead", ditDirectory, "  lead", -1, "2001-10-25 10:53:00.000"},
        NTCase{"10-25-01  10:53AM", ditFile, "", 0, "2001-10-25 10:53:00.000"}));

TEST_F(ListingTest, WindowsNTRecursivePaths)
{
    // A line that ends in a colon makes no item but sets the folder for the lines after it, until
    // the next such line. A leading ".\" is dropped, so ".\x:" gives "x\B.TXT".
    TIdFTPListItems& items = ParseWith("Windows NT", {"sub:", "01-04-02  01:18PM                    7 a.txt",
                                                      ".\\x:", "01-04-02  01:18PM                    7 B.TXT"});
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items[0].FileName(), "sub\\a.txt");
    EXPECT_EQ(items[0].LocalFileName(), "a.txt");
    EXPECT_EQ(items[1].FileName(), "x\\B.TXT");
    EXPECT_EQ(items[1].LocalFileName(), "B.TXT");
}

TEST_F(ListingTest, WindowsNTLocalNameFollowsTheNameRule)
{
    TIdFTPListItems& items = ParseWith("Windows NT", {"01-04-02  01:18PM                    7 README"});
    ASSERT_EQ(items.Count(), 1);
    // FileName is not involved here: only the local name is put in lower case. B.TXT in a folder
    // listing above keeps its capitals.
    EXPECT_EQ(items[0].LocalFileName(), "readme");
}

TEST_F(ListingTest, WindowsNTDetectionLastVerdictWins)
{
    const std::string nt = "01-04-02  01:18PM                  512 tool.exe";
    // Date, time, then F and a number in column 5: another server's layout.
    const std::string foreign = "01-04-02 X F 4     " + std::string(15, ' ') + "12 z";
    // Guards the hand-built columns: 19 characters, 15 blanks and the 4 of "12 z" make 38. A
    // changed literal would shift the number and the name and test another layout.
    ASSERT_EQ(foreign.size(), 38u);
    EXPECT_EQ(Detect({nt}), "Windows NT");
    // The same two lines in both orders: a refusal after a match takes the match back, and a match
    // after a refusal restores it.
    EXPECT_EQ(Detect({nt, foreign}), "");
    EXPECT_EQ(Detect({foreign, nt}), "Windows NT");
    // Lines without a verdict (no date, no size) do not change it.
    EXPECT_EQ(Detect({nt, "some words", "sub:"}), "Windows NT");
    EXPECT_EQ(Detect({"2013-09-02  19:06                9,730 File17"}), "Windows NT");
    EXPECT_EQ(Detect({"10/25/01  10:53AM       <DIR>          tmp"}), "Windows NT");
}

TEST_F(ListingTest, UnixIsAskedBeforeWindowsNT)
{
    // The second line alone is recognised as Windows NT, so the first result comes from the order
    // in which the parsers are asked.
    const TIdStrings both = {"-rw-r--r-- 1 u g 1 Jan  1  2001 a", "01-04-02  01:18PM                  512 tool.exe"};
    EXPECT_EQ(CheckListing(both), "Unix");
    EXPECT_EQ(CheckListing({both[1]}), "Windows NT");
}

} // namespace
