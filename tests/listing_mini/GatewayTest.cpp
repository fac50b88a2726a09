// The four list styles of the Information Exchange FTP gateway. No public sample
// listing exists; the listings are built from the layout's column titles and the
// "._IE" names of stored messages.
#include "ListingTestSupport.h"

#include "IdFTPLPIEFTPGateway.h"

namespace {

const TIdStrings kLong = {
    "Filename (MSGKEY)   Sender         Class     Size  Date        Time",
    "-------------------------------------------------------------------",
    "INVOICE1 (00001234) ACCT1.USER1    EDI       2048  02/03/15    10:20",
    "PRICES              ACCT2.USER9    TXT        512  2015/02/04  09:05:30",
};
const TIdStrings kShort = {"000001234._IE", "000001235._ie"};
const TIdStrings kFileName = {"000001234._IE  INVOICE 1", "000001235._IE  PRICES"};
const TIdStrings kLibrary = {
    "Access  Owner  Account  Size  Last updated       Name",
    "rw-r--  USER1  ACCT1    1200  02/03/15 10:20PM   PRICES LIST",
    "rw----  USER2  ACCT1      80  2015/03/01 12:05 AM  NOTES",
};

INSTANTIATE_TEST_SUITE_P(
    Gateway, DetectedItems,
    ::testing::Values(
        ItemCase{"IE-FTPListStyleLong", kLong, 2, 0, ditFile, "INVOICE1", 2048, "2015-02-03 10:20:00.000"},
        ItemCase{"IE-FTPListStyleLong", kLong, 2, 1, ditFile, "PRICES", 512, "2015-02-04 09:05:30.000"},
        ItemCase{"IE-FTPListStyleShort", kShort, 2, 1, ditFile, "000001235._ie", -1, ""},
        ItemCase{"IE-FTPListStyleFileName", kFileName, 2, 0, ditFile, "000001234._IE", -1, ""},
        ItemCase{"IE-FTPListStyleLibrary", kLibrary, 2, 0, ditFile, "PRICES LIST", 1200, "2015-02-03 22:20:00.000"},
        // The AM marker in a column of its own.
        ItemCase{"IE-FTPListStyleLibrary", kLibrary, 2, 1, ditFile, "NOTES", 80, "2015-03-01 00:05:00.000"}));

TEST_F(ListingTest, GatewayLongKeepsKeyAndSender)
{
    Detect(kLong);
    ASSERT_EQ(FItems.Count(), 2);
    const auto& item = dynamic_cast<const TIdIEFTPGatewayLsLongListItem&>(FItems[0]);
    EXPECT_EQ(item.MsgKey, "00001234");
    EXPECT_EQ(item.SenderAccount, "ACCT1");
    EXPECT_EQ(item.SenderUserID, "USER1");
    EXPECT_EQ(item.UserClass, "EDI");
}

TEST_F(ListingTest, GatewayStyleRecognitionLimits)
{
    // Without details the name list comes first.
    EXPECT_EQ(Detect(kShort, "", false), "NLST");
    // One name without the marker: neither the short nor the file-name style.
    EXPECT_NE(Detect({"000001234._IE", "readme.txt"}), "IE-FTPListStyleShort");
    EXPECT_NE(Detect({"000001234._IE", "readme.txt"}), "IE-FTPListStyleFileName");
    // The header decides; entry lines alone are no long style.
    EXPECT_NE(Detect({kLong[2], kLong[3]}), "IE-FTPListStyleLong");
}

} // namespace
