// What the mainframe parsers read from their lines: one table per layout family.
// Lines come from the public samples in tests/listing/data/ where a layout has them; the others are
// built from the reading described in each parser's header (no public sample exists).
#include "ListingTestSupport.h"
#include "MainframeFamily.h"

#include "IdFTPLPAS400.h"
#include "IdFTPLPMVS.h"
#include "IdFTPLPTandemGuardian.h"
#include "IdFTPListErrors.h"

namespace {

// clang-format off
INSTANTIATE_TEST_SUITE_P(MVS, ParsedItems, ::testing::Values(
    ItemCase{"MVS", {"VOL001 3390 2003/07/14 2 15 FB 80 27920 PS 'USER.DATA'"}, -1, 0, ditFile, "USER.DATA", -1,
              "2003-07-14 00:00:00.000"},
    ItemCase{"MVS", {"SAVE01 3390   2004/06/23  1    1  FB     128  6144  PO    INCOMING.RPTBM024.D061704"}, -1, 0,
              ditDirectory, "INCOMING.RPTBM024.D061704", -1, "2004-06-23 00:00:00.000"},
    ItemCase{"MVS", {"WYOSPT 3420   2003/05/21  1 3 U 6447    6447  PO-E 81-MVS.DIR"}, -1, 0, ditDirectory, "81-MVS.DIR",
              -1, "2003-05-21 00:00:00.000"},
    ItemCase{"MVS", {"NRP004 3390   **NONE**    1   15  NONE     0     0  PO  62-MVS-NONEDATE.DATASET"}, -1, 0,
              ditDirectory, "62-MVS-NONEDATE.DATASET", -1, nullptr},
    // Extent count run together with the date; older servers write month/day/year.
    ItemCase{"MVS", {"PEX26F 3390   2017/07/03  115807  FB   29600 29600  PS    INCOMING.FIN.D170630.T160630"}, -1, 0,
              ditFile, "INCOMING.FIN.D170630.T160630", -1, "2017-07-03 00:00:00.000"},
    ItemCase{"MVS", {"APCSPL 3380D 07/16/97 1 1 FB 80 8800 PS ETC.RPC"}, -1, 0, ditFile, "ETC.RPC", -1,
              "1997-07-16 00:00:00.000"},
    ItemCase{"MVS", {"Migrated                                                'SYS5.VSAMDATA'"}, -1, 0, ditFile,
              "SYS5.VSAMDATA", -1, nullptr},
    ItemCase{"MVS", {"Migrated\t\t\t\t69-SOME.FILE"}, -1, 0, ditFile, "69-SOME.FILE", -1, nullptr},
    ItemCase{"MVS", {"Pseudo Directory TCPIP"}, -1, 0, ditDirectory, "TCPIP", -1, nullptr},
    ItemCase{"MVS", {"SYSPP5 3390                                        VSAM DDIR.D"}, -1, 0, ditFile, "DDIR.D", -1, nullptr},
    ItemCase{"MVS", {"Error determining attributes                            'SYS1.JES3CKPT'"}, -1, 0, ditFile,
              "SYS1.JES3CKPT", -1, nullptr},
    // A repeated header between two data set lists makes no item.
    ItemCase{"MVS", {"Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname",
                      "SYSPP5 3390   2000/01/20  1  148  FB      80 27920  PO  'KSJ.TUP.SRC'",
                      "Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname",
                      "SYSPP7 3390   ***NONE***  1    2  F     4096  4096  PS  'SYS1.HASPACE'"}, -1, 1, ditFile,
              "SYS1.HASPACE", -1, nullptr},
    ItemCase{"MVS:  Partitioned Data Set", {"SAVE03    01.03 2002/09/12 2002/10/11 09:37    11    11     0 KIL001"}, -1,
              0, ditFile, "SAVE03", -1, "2002-10-11 09:37:00.000"},
    ItemCase{"MVS:  Partitioned Data Set", {"SAVE04                                                              "}, -1,
              0, ditFile, "SAVE04", -1, nullptr},
    ItemCase{"MVS:  Partitioned Data Set",
              {"EAGKCPT   000058   000009          00 FO             RN RU            31    ANY"}, -1, 0, ditFile, "EAGKCPT",
              88, nullptr},
    ItemCase{"MVS:  Partitioned Data Set", {"67-MVSPDSMEMBER2 00B308 000411  00 FO                31    ANY"}, -1, 0,
              ditFile, "67-MVSPDSMEMBER2", 45832, nullptr},
    ItemCase{"MVS:  JES Queue Interface 1", {"IBMUSER1  JOB01906  OUTPUT    3 Spool Files"}, -1, 0, ditFile, "JOB01906",
              -1, nullptr},
    ItemCase{"MVS:  JES Queue Interface 2", {"JOBNAME  JOBID    OWNER    STATUS CLASS",
                                              "IBMUSER  TSU01830 IBMUSER  OUTPUT TSU      ABEND=522 3 spool files"}, -1,
              0, ditFile, "TSU01830", -1, nullptr},
    ItemCase{"MVS:  JES Queue Interface 2", {"JOBNAME  JOBID    OWNER    STATUS CLASS",
                                              "IBMUSER1 JOB01906 IBMUSER  OUTPUT A        RC=0000", "--------",
                                              "ID  STEPNAME PROCSTEP C DDNAME   BYTE-COUNT",
                                              "001 JES2              A JESMSGLG       858", "3 spool files"}, -1,
              1, ditFile, "001", 858, nullptr}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(AS400, ParsedItems, ::testing::Values(
    ItemCase{"AS400", {"QSYS            77824 02/23/00 15:09:55 *DIR 44-ibm-as400 dir/"}, -1, 0, ditDirectory,
              "44-ibm-as400 dir", 77824, "2000-02-23 15:09:55.000"},
    ItemCase{"AS400", {"QPGMR           36864 18.09.06 14:21:26 *FILE      55-AS400.FILE"}, -1, 0, ditFile,
              "55-AS400.FILE", 36864, "2006-09-18 14:21:26.000"},
    ItemCase{"AS400", {"CFT                                     *MEM  ASKET7.FILE/ASKET7.MBR"}, -1, 0, ditFile,
              "ASKET7.FILE/ASKET7.MBR", -1, nullptr},
    ItemCase{"AS400", {"MYUSER              3 06/12/21 12:00:00 *STMF      file with space.txt"}, -1, 0, ditFile,
              "file with space.txt", 3, "2021-06-12 12:00:00.000"},
    // One date of the listing that can only be day first decides the others.
    ItemCase{"AS400", {"CFT             45056 04/12/14 14:19:31 *FILE ANTHONY1.FILE",
                        "CFT             36864 28/11/15 15:19:30 *FILE AMANDA3.FILE"}, -1, 0, ditFile, "ANTHONY1.FILE",
              45056, "2014-12-04 14:19:31.000"}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(BullGCOS, ParsedItems, ::testing::Values(
    ItemCase{"Bull GCOS7", {"-dsm  12, 3456  OPERATOR  PAYROLL"}, -1, 0, ditFile, "PAYROLL", -1, nullptr},
    ItemCase{"Bull GCOS7", {"", "d-    1, 20  SUBCAT"}, -1, 0, ditDirectory, "SUBCAT", -1, nullptr},
    ItemCase{"Bull GCOS8", {"-rwxr-xr-x  1 OWNER  GROUP  1024  04/12/99  10:30PM  report.txt"}, -1, 0, ditFile,
              "report.txt", 1024, "1999-04-12 22:30:00.000"},
    ItemCase{"Bull GCOS8", {"drwxr-xr-x  2 OWNER  GROUP   512  01/02/03  12:00 AM  my dir"}, -1, 0, ditDirectory,
              "my dir", 512, "2003-01-02 00:00:00.000"}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(OtherMainframes, ParsedItems, ::testing::Values(
    ItemCase{"Connect:Express for OS/390", {"-rw-r--r--   1 PARTNER1 DF  0120  2048 Jan 16 18:53 PAYROLL.DATA"}, -1, 0,
              ditFile, "PAYROLL.DATA", 2048, "2024-01-16 18:53:00.000"},
    ItemCase{"Connect:Express for OS/390", {"-rw-r--r--   1 PARTNER1 DF  0120  10 Jul 16 18:53 LAST.YEAR"}, -1, 0,
              ditFile, "LAST.YEAR", 10, "2023-07-16 18:53:00.000"},
    ItemCase{"Stratus VOS", {"Files: 1  Blocks: 4", "w        4  seq       94-04-12 11:47:56  report 1.txt"}, -1, 0,
              ditFile, "report 1.txt", -1, "1994-04-12 11:47:56.000"},
    ItemCase{"Stratus VOS", {"Dirs: 1", "m        1  94-04-12 11:47:56  subdir"}, -1, 0, ditDirectory, "subdir", -1,
              "1994-04-12 11:47:56.000"},
    ItemCase{"Stratus VOS", {"Links: 1", "         2001-02-03 04:05:06  lnk ->  %sys#d01>target "}, -1, 0,
              ditSymbolicLink, "lnk", -1, "2001-02-03 04:05:06.000"},
    ItemCase{"Tandem NonStop Guardian", {"File         Code             EOF  Last Modification    Owner  RWEP",
                                          "FILE3        101            16354 14-Mar-14 15:09:12 244, 10 \"extra3\""}, -1,
              0, ditFile, "FILE3", 16354, "2014-03-14 15:09:12.000"},
    ItemCase{"Tandem NonStop Guardian", {"57-HP_NonStop 101 528 6-Apr-07 14:21:18 255, 0 \"oooo\""}, -1, 0, ditFile,
              "57-HP_NonStop", 528, "2007-04-06 14:21:18.000"},
    ItemCase{"Unisys Clearpath", {"Report for: (USER)DIR ON DISK", "MYFILE   DATA  1234  09/12/03  10:15"}, -1, 0,
              ditFile, "MYFILE", 1234, "2003-09-12 10:15:00.000"},
    ItemCase{"Unisys Clearpath", {"Report for: X", "OTHER\tFTPDATA\t99\t09/13/03\t01:00PM", "1 File  99 Octets"}, -1, 0,
              ditFile, "OTHER", 99, "2003-09-13 13:00:00.000"}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(VM, ParsedItems, ::testing::Values(
    ItemCase{"VM/CMS", {"PROFILE  EXEC      A1 V      17     3      1       9/12/91   12:39:07"}, -1, 0, ditFile,
              "PROFILE.EXEC", -1, "1991-09-12 12:39:07.000"},
    ItemCase{"VM/CMS", {"BADY2K   TEXT      A0 V      1      1      1       1/03/102  10:11:12"}, -1, 0, ditFile,
              "BADY2K.TEXT", -1, "2002-01-03 10:11:12.000"},
    ItemCase{"VM/CMS", {"AUTHORS            A1 DIR    -      -      -       9/20/99   10:31:11"}, -1, 0, ditDirectory,
              "AUTHORS", -1, "1999-09-20 10:31:11.000"},
    ItemCase{"VM/CMS", {"WELCOME  README   V         82         21          1 1999-12-27 16:19:04 -"}, -1, 0, ditFile,
              "WELCOME.README", -1, "1999-12-27 16:19:04.000"},
    ItemCase{"VM/CMS", {"BLAH              DIR        -          -          -  2/07/98  1:29:15 -"}, -1, 0, ditDirectory,
              "BLAH", -1, "1998-02-07 01:29:15.000"},
    // The reader's dates have no year; one after tomorrow is last year's.
    ItemCase{"VM Virtual Reader", {"RSCS     0001 A PUN 00000080 001 NONE 06/20 14:55:17 PROFILE   EXEC     SYSTEM"}, -1,
              0, ditFile, "PROFILE.EXEC", -1, "2023-06-20 14:55:17.000"},
    ItemCase{"VM Virtual Reader", {"MAINT    0002 A RDR 00000012 001 NONE 01/05 09:00:00"}, -1, 0, ditFile, "0002", -1,
              "2024-01-05 09:00:00.000"},
    ItemCase{"VM/BFS", {"2002-09-26 16:04:08       1024 F 'report.txt'"}, -1, 0, ditFile, "report.txt", 1024,
              "2002-09-26 16:04:08.000"},
    ItemCase{"VM/BFS", {"09/26/02 04:04PM          - D 'sub dir'"}, -1, 0, ditDirectory, "sub dir", -1,
              "2002-09-26 16:04:00.000"}));
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(VSE, ParsedItems, ::testing::Values(
    ItemCase{"VSE:  Library", {"PRD2     <Sub Library>  03/04/05 10:15"}, -1, 0, ditDirectory, "PRD2", -1,
              "2005-03-04 10:15:00.000"},
    ItemCase{"VSE:  Library", {"CONFIG   <Sub Library>"}, -1, 0, ditDirectory, "CONFIG", -1, nullptr},
    ItemCase{"VSE:  PowerQueue", {"PAYROLL.00123.A  12  3  1  0  5"}, -1, 0, ditFile, "PAYROLL.00123.A", -1, nullptr},
    ItemCase{"VSE:  Root Directory", {"IJSYSRS"}, -1, 0, ditDirectory, "IJSYSRS", -1, nullptr},
    ItemCase{"VSE:  Sublibrary", {"PROG2.OBJ  12  12/31/99  11:59PM  FS"}, -1, 0, ditFile, "PROG2.OBJ", 12,
              "1999-12-31 23:59:00.000"},
    ItemCase{"VSE:  VSAM Catalog", {"VSAM.CLUSTER  03/04/05  10:15  120  K"}, -1, 0, ditFile, "VSAM.CLUSTER", -1,
              "2005-03-04 10:15:00.000"},
    ItemCase{"VSE:  VTOC", {"SYS.DATASET   2005/03/04  10:15AM   12  S"}, -1, 0, ditFile, "SYS.DATASET", -1,
              "2005-03-04 10:15:00.000"}));
// clang-format on

// The fields beyond name, kind, size and date that the layouts fix.
TEST_F(ListingTest, MVSLineFillsTheDataSetFields)
{
    // Naming the layout lets these two lines be read without the column heading that detection
    // asks for in HeaderlessSamplesNeedTheirHeader. The first line has every column filled; the
    // second has only the word Migrated and a name, so the two together show both settings of the
    // Migrated flag.
    ASSERT_TRUE(ParseListing({"VOL001 3390 2003/07/14 2 15 FB 80 27920 PS 'USER.DATA'",
                              "Migrated                                                NAME"},
                             FItems, "MVS"));
    ASSERT_EQ(FItems.Count(), 2);
    // The list hands out its items as the common base type, and the volume and record fields exist
    // only in the MVS class. A pointer cast gives null on a mismatch instead of throwing, and the
    // assertion after it stops the test before that null is used. The pointer is borrowed: FItems
    // owns the item, so it must not be used after the list is filled again.
    const auto* mvs = dynamic_cast<const TIdMVSFTPListItem*>(&FItems[0]);
    ASSERT_NE(mvs, nullptr);
    // The columns are taken from left to right: VOL001 is the volume, 3390 the unit, 2 the
    // extents, 15 the value of the Used column, FB the record format, 80 the record length and
    // 27920 the block size. The date and PS between and after them feed the general item fields,
    // which the MVS table above checks with this same line.
    EXPECT_EQ(mvs->Volume, "VOL001");
    // The unit stays text although it looks like a number here; the table also has a unit of
    // 3380D, which would not fit an integer.
    EXPECT_EQ(mvs->Units, "3390");
    EXPECT_EQ(mvs->NumberExtents, 2);
    EXPECT_EQ(mvs->NumberTracks, 15);
    EXPECT_EQ(mvs->RecFormat, "FB");
    EXPECT_EQ(mvs->RecLength, 80);
    EXPECT_EQ(mvs->BlockSize, 27920);
    // Checked on the ordinary line as well, because a parser that set the flag on every item would
    // pass the second check alone.
    EXPECT_FALSE(mvs->Migrated);
    const auto* migrated = dynamic_cast<const TIdMVSFTPListItem*>(&FItems[1]);
    ASSERT_NE(migrated, nullptr);
    // Only the flag is compared for this item. The line has no volume, unit or record columns, so
    // there are no values from the listing to hold the other fields against.
    EXPECT_TRUE(migrated->Migrated);
}

TEST_F(ListingTest, MVSImpossibleDateLeavesTheDateUnavailable)
{
    // Month 13 and day 45 cannot be encoded as a date, and a date error must not escape from the
    // parser, or one bad line would cost the caller the entire listing. The good second line shows
    // that reading goes on after the bad one and that its date is not affected.
    ASSERT_NO_THROW(ParseListing({"VOL001 3390 2003/13/45 2 15 FB 80 27920 PS 'USER.DATA'",
                                  "VOL001 3390 2003/10/05 2 15 FB 80 27920 PS 'USER.MORE'"},
                                 FItems, "MVS"));
    ASSERT_EQ(FItems.Count(), 2);
    EXPECT_EQ(FItems[0].FileName(), "USER.DATA");
    // ModifiedAvail is what tells a missing date from a real one, so callers have to look at it
    // before they use ModifiedDate.
    EXPECT_FALSE(FItems[0].ModifiedAvail);
    // The kind comes from PS, which stands after the bad date. That it is still a file shows that
    // the columns behind the date are read as usual.
    EXPECT_EQ(FItems[0].ItemType, ditFile);
    EXPECT_TRUE(FItems[1].ModifiedAvail);
    // The formatted text has the form "2003-10-05 00:00:00.000", and its first 10 characters are
    // the day. The line gives no time of day, so only that part is compared. The month is the
    // middle number: 10 is October and 05 the day.
    EXPECT_EQ(IdFormatDateTime(FItems[1].ModifiedDate).substr(0, 10), "2003-10-05");
}

TEST_F(ListingTest, OwnersOfAS400JESAndTandem)
{
    // The same list is filled three times in this test, each time by another parser. The count of
    // 1 after each call shows that the items of the call before are gone, and each typed pointer
    // is used only until the next call. The date 04/03/18 fits both day first and month first; the
    // checks here do not depend on which is chosen.
    ASSERT_TRUE(ParseListing({"PEP              4019 04/03/18 18:58:16 *STMF      einladung.zip"}, FItems, "AS400"));
    ASSERT_EQ(FItems.Count(), 1);
    const auto* as400 = dynamic_cast<const TIdAS400FTPListItem*>(&FItems[0]);
    ASSERT_NE(as400, nullptr);
    EXPECT_EQ(as400->OwnerName, "PEP");
    // The object type is kept as the server wrote it, with its star, so code that compares it must
    // include the star too.
    EXPECT_EQ(as400->ObjectType, "*STMF");

    // The heading line makes no item, which is why two lines give a count of 1. The job line then
    // splits into job name, job id, owner, status and class, and what follows is divided again:
    // RC=0000 goes to Details, and the number in front of "spool files" goes to JobSpoolFiles.
    ASSERT_TRUE(ParseListing(
        {"JOBNAME  JOBID    OWNER    STATUS CLASS", "IBMUSER1 JOB01906 IBMUSER  OUTPUT A        RC=0000 3 spool files"},
        FItems, "MVS:  JES Queue Interface 2"));
    ASSERT_EQ(FItems.Count(), 1);
    const auto* jes = dynamic_cast<const TIdMVSJESIntF2FTPListItem*>(&FItems[0]);
    ASSERT_NE(jes, nullptr);
    // Job name and owner differ by one character, IBMUSER1 against IBMUSER, so the two checks
    // together catch a parser that mixes up the first and third columns.
    EXPECT_EQ(jes->OwnerName, "IBMUSER");
    EXPECT_EQ(jes->JobName, "IBMUSER1");
    EXPECT_EQ(jes->Details, "RC=0000");
    // The count is here on the job line itself. In the JES table above it can also stand on a line
    // of its own, after the list of the job's spool files.
    EXPECT_EQ(jes->JobSpoolFiles, 3);

    ASSERT_TRUE(
        ParseListing({"57-HP_NonStop 101 528 6-Apr-07 14:21:18 255, 0 \"oooo\""}, FItems, "Tandem NonStop Guardian"));
    ASSERT_EQ(FItems.Count(), 1);
    const auto* tandem = dynamic_cast<const TIdTandemGuardianFTPListItem*>(&FItems[0]);
    ASSERT_NE(tandem, nullptr);
    // The owner is written as "255, 0", with a blank inside, so splitting the line at blanks gives
    // two pieces. They are joined without the blank to "255,0". If only the first piece were
    // taken, the rest would slip one column and the "0" would land in the permissions.
    EXPECT_EQ(tandem->OwnerName, "255,0");
    // The two numbers before the date are told apart by position: 101 is the file code, kept as
    // text, and 528 is the size that the table above expects for this line.
    EXPECT_EQ(tandem->FileCode, "101");
    // The quotes around the permissions are removed, so the field holds the four letters alone.
    EXPECT_EQ(tandem->PermissionDisplay, "oooo");
}

// Lines that are cut short or hold nothing expected still give an item, never a crash.
TEST_F(ListingTest, DamagedLinesStillGiveItems)
{
    // Many of these are pieces of the layouts in the tables above, cut where a parser expects
    // more: a quote without its partner, "12, " without the number after the comma, "Files: "
    // without its count, the sublibrary marker without a name, a link arrow without a source.
    // Others have the right shape but impossible values, such as 99/99/99 99:99. They reach for
    // the places where a parser might index past the end of a line or convert text that is not a
    // number.
    const TIdStrings damaged = {"x",
                                "'",
                                "  '",
                                "*",
                                "a b",
                                "12, ",
                                "Files: ",
                                "<Sub Library>",
                                "1 2 3 4 5",
                                "- DF 012",
                                "99/99/99 99:99 x",
                                "a\tb",
                                "'''",
                                "-> x",
                                "d 1, 2"};
    // Every parser gets all the lines, not just the ones that resemble its own layout, since a
    // format chosen by name can meet any text. The checks inside are of the kind that lets the
    // loop go on, so one failing parser does not hide the others, and the identifier in the
    // message says which one it was.
    for (const char* ident : kMainframeFamily) {
        EXPECT_NO_THROW(ParseListing(damaged, FItems, ident)) << ident;
        // The bound is one item, not one per line, because a layout may take some lines as
        // headings: Stratus VOS makes no item from a line such as "Files: 1  Blocks: 4".
        EXPECT_GE(FItems.Count(), 1) << ident;
    }
}

} // namespace
