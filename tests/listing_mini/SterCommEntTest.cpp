// CONNECT:Enterprise for UNIX. The batch listings are the public samples
// (tests/listing/data/CONNECT_Enterprise_for_UNIX.txt); no sample of the "$$" form or of the mailbox
// root exists, so those listings are built from the layouts' markers.
#include "ListingTestSupport.h"

#include "IdFTPLPSterCommEnt.h"

namespace {

const TIdStrings& Batches()
{
    static const TIdStrings lines = [] {
        TIdStrings l = ReadSampleBlocks("CONNECT_Enterprise_for_UNIX.txt")[2].lines;
        l.push_back("Total number of batches listed: 4");
        return l;
    }();
    return lines;
}
const TIdStrings kNS = {
    "-C--E-----FTP B BCC3I1  <7670>  1294495 Jan 13 07:42 50-conent file",
    "-AR--M----TCP A ceunix  <17570>     512 Mar 29  2001 45-conent-file",
    "Total number of batches listed: 2",
};
const TIdStrings kRoot = {
    "BCC3I1   Accounting batches",
    "ceunix   Unix gateway",
    "Total number of Mailboxes = 2",
};

// "Now" is 15 June 2024: a day without a year lies in the last twelve months.
INSTANTIATE_TEST_SUITE_P(
    SterCommEnt, DetectedItems,
    ::testing::Values(
        ItemCase{"CONNECT:Enterprise for UNIX", Batches(), 4, 0, ditFile, "QUADTEST", 41, "2023-08-12 13:56:00.000"},
        ItemCase{"CONNECT:Enterprise for UNIX", Batches(), 4, 2, ditFile, "QUADTEST3", 41, "2014-04-01 00:00:00.000"},
        ItemCase{"CONNECT:Enterprise for UNIX", Batches(), 4, 3, ditFile, "QUADTEST", 5000000000,
                 "2023-08-12 13:56:00.000"},
        ItemCase{"CONNECT:Enterprise for UNIX$$", kNS, 2, 0, ditFile, "50-conent file", 1294495,
                 "2024-01-13 07:42:00.000"},
        ItemCase{"CONNECT:Enterprise for UNIX$$", kNS, 2, 1, ditFile, "45-conent-file", 512, "2001-03-29 00:00:00.000"},
        ItemCase{"CONNECT:Enterprise for UNIX ROOT", kRoot, 2, 1, ditFile, "ceunix", -1, ""}));

TEST_F(ListingTest, SterCommEntMailboxAndBatch)
{
    Detect(Batches());
    const auto& batch = dynamic_cast<const TIdSterCommEntUxFTPListItem&>(FItems[0]);
    EXPECT_EQ(batch.OwnerName, "QUA1I1");
    EXPECT_EQ(batch.BatchId, "18128");
    EXPECT_EQ(batch.FlagsProt, "-C--E-----FTP");
    Detect(kNS);
    EXPECT_EQ(dynamic_cast<const TIdSterCommEntUxNSFTPListItem&>(FItems[1]).BatchId, "17570");
    Detect(kRoot);
    EXPECT_EQ(dynamic_cast<const TIdSterCommEntUxRootFTPListItem&>(FItems[0]).Description, "Accounting batches");
}

TEST_F(ListingTest, SterCommEntFormsDoNotOverlap)
{
    // A bracketed batch id is the "$$" form only, and a plain one the other form only.
    EXPECT_NE(Detect({kNS[0]}), "CONNECT:Enterprise for UNIX");
    EXPECT_NE(Detect({Batches()[0]}), "CONNECT:Enterprise for UNIX$$");
    // Mailbox lines without their count line are left to other layouts.
    EXPECT_NE(Detect({kRoot[0], kRoot[1]}), "CONNECT:Enterprise for UNIX ROOT");
    // One line of another kind spoils the batch listing.
    TIdStrings mixed = Batches();
    mixed.insert(mixed.begin() + 1, "-rw-r--r--   1 user  staff  10 Jan  5  2003 f");
    EXPECT_NE(Detect(mixed), "CONNECT:Enterprise for UNIX");
}

} // namespace
