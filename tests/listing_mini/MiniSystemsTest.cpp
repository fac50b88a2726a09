// KA9Q, OS-9, MUSIC/SP, TOPS-20, TSX+, VxWorks and Xercom listings. Only OS-9 and
// VxWorks have public samples (see MiniSamplesTest); the other listings here are
// built from the public descriptions of those layouts (KA9Q, TOPS-20) or, where none
// exists, from the column titles and markers the layout is known by.
#include "ListingTestSupport.h"

#include "IdFTPListErrors.h"

namespace {

const TIdStrings kKA9Q = {
    "autoexec.bat       1,024  9:05  5/31/95   config.sys           512 10:20 12/01/94",
    "public/                   0:00  1/01/80",
    "3 files. 20480 bytes free. Disk size 1440000 bytes.",
};
const TIdStrings kOS9 = {
    "                           Directory of /h0/FTP  10:22:01",
    " Owner    Last modified  Attributes Sector Bytecount Name",
    "-------   -------------  ---------- ------ --------- ----",
    "  20.20   07/03/29 1026   d-ewrewr    2650     85920 51-OS-9 dir",
    "   0.0    93/12/14 1016   ------wr   $8F36     $1000 setup",
};
const TIdStrings kMusic = {
    "File name            RlenRf    Size  Read      Write     By       Attrbs  #Recs",
    "PROFILE              80F          1  95/02/01  95/02/03  JOHN     SHR        12",
    "MAIL\\               <DIR>",
};
const TIdStrings kTOPS20 = {
    "PS:<ANONYMOUS>",
    " README.TXT.3;P777752     1 1536(7)    24-Jan-88 10:22:11 OPERATOR",
    " SUBDIR.DIRECTORY.1       1    0(0)     3-Feb-90 09:00:00 OPERATOR",
};
const TIdStrings kTSX = {
    "WELCOM.TXT     2  13-Jan-95",
    "RT11  .SAV    27  19-Jan-95",
    " 2 Files, 29 Blocks",
    " 1234 Free blocks",
};
const TIdStrings kVxWorks = {
    "  size          date       time       name",
    "--------       ------     ------    --------",
    "     512    JAN-01-1980  00:00:00   .                  <DIR>",
    "    1234    Mar-05-2001  11:22:33   boot line.txt",
    "value = 0 = 0x0",
};
const TIdStrings kXercom = {
    "Start      End        length  File name",
    "$00010000  $00010FFF    4096  BOOT.BIN",
    "$00011000  $000117FF    $800  CONFIG.DAT",
    "** Total 2 files, 6144 bytes",
};

INSTANTIATE_TEST_SUITE_P(
    MiniSystems, DetectedItems,
    ::testing::Values(
        // Two entries on one line give two items; the count line gives none.
        ItemCase{"KA9Q", kKA9Q, 3, 0, ditFile, "autoexec.bat", 1024, "1995-05-31 09:05:00.000"},
        ItemCase{"KA9Q", kKA9Q, 3, 1, ditFile, "config.sys", 512, "1994-12-01 10:20:00.000"},
        ItemCase{"KA9Q", kKA9Q, 3, 2, ditDirectory, "public", -1, "1980-01-01 00:00:00.000"},
        ItemCase{"MicroWare OS-9", kOS9, 2, 1, ditFile, "setup", 4096, "1993-12-14 10:16:00.000"},
        ItemCase{"MUSIC/SP", kMusic, 2, 0, ditFile, "PROFILE", 1, "1995-02-03 00:00:00.000"},
        ItemCase{"MUSIC/SP", kMusic, 2, 1, ditDirectory, "MAIL", -1, ""},
        ItemCase{"TOPS20", kTOPS20, 2, 0, ditFile, "README.TXT.3", 1536, "1988-01-24 10:22:11.000"},
        ItemCase{"TOPS20", kTOPS20, 2, 1, ditDirectory, "SUBDIR", 0, "1990-02-03 09:00:00.000"},
        ItemCase{"TSX+", kTSX, 2, 1, ditFile, "RT11.SAV", -1, ""},
        ItemCase{"Wind River VxWorks", kVxWorks, 2, 0, ditDirectory, ".", 512, "1980-01-01 00:00:00.000"},
        ItemCase{"Wind River VxWorks", kVxWorks, 2, 1, ditFile, "boot line.txt", 1234, "2001-03-05 11:22:33.000"},
        ItemCase{"Xercom Micro RTOS", kXercom, 2, 1, ditFile, "CONFIG.DAT", 2048, ""}));

TEST_F(ListingTest, MusicEntryWithoutNameIsLeftOut)
{
    TIdStrings listing = kMusic;
    const size_t entries = kMusic.size() - 1; // the header holds no entry
    listing.insert(listing.begin() + 2, "   80F   1  95/02/01  95/02/03  JOHN  SHR  12");
    ASSERT_NO_THROW(Detect(listing));
    // The line without a name is passed over; the entries before and after it stay.
    ASSERT_EQ(static_cast<size_t>(FItems.Count()), entries);
    EXPECT_EQ(FItems[0].FileName(), "PROFILE");
    EXPECT_EQ(FItems[1].FileName(), "MAIL");
}

TEST_F(ListingTest, TOPS20RecognisedBySystemOrEntries)
{
    const TIdStrings entries = {kTOPS20[1], kTOPS20[2]};
    EXPECT_EQ(Detect(entries), "TOPS20");
    EXPECT_EQ(Detect({"README.TXT.3"}, "TOPS20 Monitor 7"), "TOPS20");
    // A name with a generation but no date is not enough.
    EXPECT_NE(Detect({"README.TXT.3"}), "TOPS20");
}

TEST_F(ListingTest, KA9QNeedsTimeAndDateColumns)
{
    EXPECT_NE(Detect({"public/  12  1/01/80"}), "KA9Q");
    EXPECT_NE(Detect({"autoexec.bat  1024  9:05  31/05/1995"}), "KA9Q");
    EXPECT_NE(Detect({"autoexec.bat  1K  9:05  5/31/95"}), "KA9Q");
}

TEST_F(ListingTest, TSXPlusNeedsItsSummaryAtTheEnd)
{
    EXPECT_NE(Detect({kTSX[2], kTSX[0], kTSX[1]}), "TSX+");
    EXPECT_EQ(Detect({kTSX[0], "Directory [dsk:/USR]", ""}), "TSX+");
    EXPECT_EQ(FItems.Count(), 1);
    // A VMS header has brackets too, but no "/".
    EXPECT_NE(Detect({"Directory DISK$USER:[ANONYMOUS]", "", "A.TXT;1  1  1-JAN-2000"}), "TSX+");
}

} // namespace
