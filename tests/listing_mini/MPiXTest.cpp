// HP 3000 MPE/iX LISTF listings: the MPE name space ("LISTF") and the POSIX one.
// The first listings are the public samples (tests/listing/data/LISTF.txt, With_POSIX.txt).
#include "ListingTestSupport.h"

#include "IdFTPLPMPiX.h"

namespace {

const TIdStrings& ListfSample()
{
    static const TIdStrings lines = ReadSampleBlocks("LISTF.txt")[0].lines;
    return lines;
}
const TIdStrings& PosixSample()
{
    static const TIdStrings lines = ReadSampleBlocks("With_POSIX.txt")[0].lines;
    return lines;
}
// LISTF as the server prints it: account and group line, two header lines.
const TIdStrings kListfFull = {
    "ACCOUNT=  FTPGUEST    GROUP=  PUB",
    "",
    "FILENAME  CODE  ------------LOGICAL RECORD-----------  ----SPACE----",
    "                  SIZE  TYP        EOF      LIMIT R/B  SECTORS #X MX",
    "",
    "LOGFILE   1035     80B  VA          12       1023   1       64  1  8",
};

// Size: records (EOF) times the record length, a word being two bytes.
INSTANTIATE_TEST_SUITE_P(MPiX, DetectedItems,
                         ::testing::Values(ItemCase{"LISTF", ListfSample(), 2, 0, ditFile, "DB000", 6 * 256, ""},
                                           ItemCase{"LISTF", ListfSample(), 2, 1, ditFile, "MXBIGRIO1", 8193 * 128, ""},
                                           ItemCase{"LISTF", kListfFull, 1, 0, ditFile, "LOGFILE", 12 * 80, ""},
                                           ItemCase{"With POSIX", PosixSample(), 2, 0, ditDirectory, "incoming", 0, ""},
                                           ItemCase{"With POSIX", PosixSample(), 2, 1, ditFile, "testfile", 115, ""}));

TEST_F(ListingTest, MPiXRecordFields)
{
    Detect(kListfFull);
    ASSERT_EQ(FItems.Count(), 1);
    const auto& item = dynamic_cast<const TIdMPiXFTPListItem&>(FItems[0]);
    EXPECT_EQ(item.FileCode, "1035"); // a numeric code is not taken for the record size
    EXPECT_EQ(item.RecLength, 80);
    EXPECT_EQ(item.RecFormat, "VA");
    EXPECT_EQ(item.NumberRecs, 12);
    EXPECT_EQ(item.Sectors, 64);
}

TEST_F(ListingTest, MPiXHeadersTellTheNameSpacesApart)
{
    // The POSIX header without its PATH= line: FILENAME stands last.
    TIdStrings posix = PosixSample();
    posix.erase(posix.begin());
    EXPECT_EQ(Detect(posix), "With POSIX");
    // The first header alone, without the second, is not enough.
    EXPECT_NE(Detect({kListfFull[0], "", kListfFull[5]}), "LISTF");
    // An empty file set.
    EXPECT_EQ(Detect({kListfFull[0], "", "@ not found"}), "LISTF");
    EXPECT_EQ(FItems.Count(), 0);
}

} // namespace
