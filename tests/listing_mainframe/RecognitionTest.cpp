// Which listings the mainframe parsers recognise: their own sample listings and listings
// built from their layouts where no sample is public (foreign samples: ForeignSamplesTest).
#include "ListingTestSupport.h"
#include "MainframeFamily.h"

#include <set>

namespace {

// Samples the recognition rules of their layouts do not admit: the header formats
// without their header, and an AS400 listing whose first line is a member line of
// three columns (five are needed).
const std::set<std::pair<std::string, int>> kOutsideTheRules = {{"AS400.txt", 3},
                                                                {"MVS.txt", 0},
                                                                {"MVS.txt", 4},
                                                                {"MVS.txt", 5},
                                                                {"MVS_Partitioned_Data_Set.txt", 0},
                                                                {"Tandem_NonStop_Guardian.txt", 0}};

TEST_F(ListingTest, OwnSamplesAreDetectedAsTheirLayout)
{
    int checked = 0;
    const std::vector<std::string> files = SampleFiles();
    for (const char* ident : kMainframeFamily) {
        // SampleKey turns an identifier into a form fit for a file name, for example "MVS:
        // Partitioned Data Set" into MVS_Partitioned_Data_Set.
        const std::string file = SampleKey(ident) + ".txt";
        // A layout without a sample file is passed over here; BuiltListings below covers such
        // layouts with listings of its own.
        if (std::find(files.begin(), files.end(), file) == files.end())
            continue;
        for (const SampleBlock& b : ReadSampleBlocks(file, SampleBlanks::Drop)) {
            // The exceptions are found by file name and block index together, so moving or
            // inserting a block in a sample file means updating kOutsideTheRules.
            if (kOutsideTheRules.contains({file, b.index}))
                continue;
            EXPECT_EQ(Detect(b.lines), ident) << file << " block at line " << b.firstLine;
            ++checked;
        }
    }
    // Without this floor the test would pass with nothing checked, for instance if the data files
    // were renamed and every identifier were passed over.
    EXPECT_GE(checked, 15);
}

// With the header that the server omitted in front, they are recognised.
TEST_F(ListingTest, HeaderlessSamplesNeedTheirHeader)
{
    const struct {
        const char* file;
        int block;
        const char* header;
        const char* ident;
    } cases[] = {
        {"MVS.txt", 0, "Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname", "MVS"},
        {"MVS_Partitioned_Data_Set.txt", 0, " Name     VV.MM   Created       Changed      Size  Init   Mod   Id",
         "MVS:  Partitioned Data Set"},
        {"Tandem_NonStop_Guardian.txt", 0, "File         Code             EOF  Last Modification    Owner  RWEP",
         "Tandem NonStop Guardian"},
    };
    for (const auto& c : cases) {
        const std::vector<SampleBlock> blocks = ReadSampleBlocks(c.file, SampleBlanks::Drop);
        // Stops the test before a missing block is indexed; the cast avoids comparing a signed
        // with an unsigned number.
        ASSERT_GT(blocks.size(), static_cast<size_t>(c.block));
        // A copy, since the heading is inserted into it below and the blocks are constant.
        TIdStrings lines = blocks[c.block].lines;
        // Any other answer will do here, an empty one or another layout's name.
        EXPECT_NE(Detect(lines), c.ident) << c.file;
        lines.insert(lines.begin(), c.header);
        EXPECT_EQ(Detect(lines), c.ident) << c.file;
        // Uses the list that the Detect call just above filled. The lines now include the heading,
        // which makes no item: three sample lines and a heading are four lines and must give three
        // items.
        EXPECT_EQ(static_cast<size_t>(FItems.Count()), lines.size() - 1) << c.file;
    }
}

// Layouts without a public sample: listings built from the reading in each header.
struct BuiltListing {
    const char* ident;
    TIdStrings lines;
    // Can be smaller than the number of lines, as headings, blank lines and totals make no item.
    int items;
};

class BuiltListings : public ListingTest, public ::testing::WithParamInterface<BuiltListing> {};

TEST_P(BuiltListings, AreDetectedAsTheirLayout)
{
    const BuiltListing& c = GetParam();
    EXPECT_EQ(Detect(c.lines), c.ident);
    // Must follow Detect, which fills FItems while it looks for the layout.
    EXPECT_EQ(FItems.Count(), c.items);
}

// The seven Stratus VOS lines give 2 items, because the two headings and three blank lines do not
// count; "total 2" and the Clearpath report lines are left out in the same way. The JES row
// expects 0 items: the message about an empty queue is enough to recognise the layout. The VSE
// root directory has no heading, so its five lines are five items.
INSTANTIATE_TEST_SUITE_P(
    NoPublicSample, BuiltListings,
    ::testing::Values(
        BuiltListing{"Bull GCOS7", {"-dsm  12, 3456  OPERATOR  PAYROLL", "", "d-    1, 20  OPERATOR  SUBCAT"}, 2},
        BuiltListing{"Bull GCOS8",
                     {"-rwxr-xr-x  1 OWNER  GROUP  1024  04/12/99  10:30PM  report.txt",
                      "drwxr-xr-x  2 OWNER  GROUP   512  01/02/03  09:00AM  sub"},
                     2},
        BuiltListing{"MVS:  JES Queue Interface 1", {"No jobs found on JES queue"}, 0},
        BuiltListing{"Connect:Express for OS/390",
                     {"total 2", "-rw-r--r--   1 PARTNER1 DF  0120  2048 Jan 16 18:53 PAYROLL"},
                     1},
        BuiltListing{"Stratus VOS",
                     {"Files: 1  Blocks: 4", "", "w        4  seq       94-04-12 11:47:56  report.txt", "", "Dirs: 1",
                      "", "m        1  94-04-12 11:47:56  subdir"},
                     2},
        BuiltListing{"Unisys Clearpath",
                     {"Report for: (USER)DIR ON DISK", "MYFILE   DATA  1234  09/12/03  10:15",
                      "OTHER\tFTPDATA\t99\t09/13/03\t11:00", "2 Files  1333 Octets"},
                     2},
        BuiltListing{"VM Virtual Reader",
                     {"RSCS     0001 A PUN 00000080 001 NONE 06/20 14:55:17 PROFILE   EXEC     SYSTEM",
                      "MAINT    0002 A RDR 00000012 001 NONE 01/05 09:00:00"},
                     2},
        BuiltListing{"VM/BFS",
                     {"2002-09-26 16:04:08       1024 F 'report.txt'", "2002-09-26 16:04:08          - D 'sub dir'"},
                     2},
        BuiltListing{"VSE:  Library", {"PRD2     <Sub Library>  03/04/05 10:15", "CONFIG   <Sub Library>"}, 2},
        BuiltListing{"VSE:  PowerQueue", {"PAYROLL.00123.A  12  3  1  0  5", "BACKUP.00124.B  1  1  1  0  0  7"}, 2},
        BuiltListing{"VSE:  Root Directory", {"IJSYSRS", "PRD1", "POWER", "VSAM", "VTOC"}, 5},
        BuiltListing{
            "VSE:  Sublibrary", {"PROG1.PHASE  2048  03/04/05  10:15  FS", "PROG2.OBJ  12  12/31/99  11:59PM  FS"}, 2},
        BuiltListing{
            "VSE:  VSAM Catalog", {"VSAM.CLUSTER  03/04/05  10:15  120  K", "VSAM.ESDS  03/04/05  10:16  7  E"}, 2},
        BuiltListing{"VSE:  VTOC", {"SYS.DATASET   03/04/05  10:15   12  S", "SYS.VSAMSPACE 03/04/05 10:15 3 V"}, 2}));

} // namespace
