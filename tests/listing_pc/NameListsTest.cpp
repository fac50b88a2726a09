// Servers whose detailed listing is only names, told apart by the system description.
// No public capture of either exists; the names here are made up.
#include "ListingTestSupport.h"

#include "IdFTPLPNameLists.h"
#include "IdFTPListErrors.h"

namespace {

// Both lines are valid in the Unix layout, so a row that expects "Unix" shows that the description
// did not match and the lines themselves decided.
const std::vector<std::string> kUnixLooking = {"-rw-r--r-- 1 u g 10 Jan 01 2001 f",
                                               "drwxr-xr-x 2 u g 512 Jan 01 2001 d"};

// The descriptions follow different rules: the Cisco text is accepted in another letter case but
// needs a blank after IOS, MAC NCSA must match in case, and the TCP/Connect text needs its leading
// blank while a lower-case mac-os passes.
INSTANTIATE_TEST_SUITE_P(
    NameLists, DetectListings,
    ::testing::Values(
        // Every line is a name, whatever it looks like: the description decides first.
        DetectCase{"Cisco IOS", kUnixLooking, "Cisco IOS", 2, "Cisco IOS 12.2"},
        DetectCase{"Cisco IOS, other letter case", kUnixLooking, "Cisco IOS", 2, "cisco ios Software"},
        DetectCase{"Cisco IOS needs the blank", kUnixLooking, "Unix", 2, "Cisco IOSX"},
        DetectCase{"MAC NCSA", kUnixLooking, "NCSA for MACOS", 2, "MAC NCSA"},
        DetectCase{"MAC NCSA in other letter case", kUnixLooking, "Unix", 2, "mac ncsa"},
        DetectCase{"MAC-OS TCP/Connect", kUnixLooking, "NCSA for MACOS", 2, " mac-os TCP/Connect II 2.1"},
        DetectCase{"MAC-OS TCP/Connect needs the leading blank", kUnixLooking, "Unix", 2, "MAC-OS TCP/Connect II"}));

TEST_F(ListingTest, NameListItemsHaveNamesOnly)
{
    TIdFTPListItems& cisco = ParseWith("Cisco IOS", {"flash:c2500.bin", "a b"});
    ASSERT_EQ(cisco.Count(), 2);
    EXPECT_EQ(typeid(cisco[0]), typeid(TIdCiscoIOSFTPListItem));
    EXPECT_EQ(cisco[1].FileName(), "a b");
    EXPECT_EQ(cisco[1].ItemType, ditFile);
    EXPECT_FALSE(cisco[1].SizeAvail);
    EXPECT_FALSE(cisco[1].ModifiedAvail);

    // A trailing slash or backslash marks a directory and is cut from the name, so "Folder/"
    // becomes "Folder". The lone "/" is a directory too but keeps its character, since cutting it
    // would leave no name.
    TIdFTPListItems& mac = ParseWith("NCSA for MACOS", {"Folder/", "Sub\\", "Read Me", "/"});
    ASSERT_EQ(mac.Count(), 4);
    EXPECT_EQ(typeid(mac[0]), typeid(TIdNCSAforMACOSFTPListItem));
    EXPECT_EQ(mac[0].ItemType, ditDirectory);
    EXPECT_EQ(mac[0].FileName(), "Folder");
    EXPECT_EQ(mac[1].ItemType, ditDirectory);
    EXPECT_EQ(mac[1].FileName(), "Sub");
    EXPECT_EQ(mac[2].ItemType, ditFile);
    EXPECT_EQ(mac[2].FileName(), "Read Me");
    EXPECT_EQ(mac[3].ItemType, ditDirectory);
    EXPECT_EQ(mac[3].FileName(), "/");
}

TEST_F(ListingTest, NcsaMacosEmptyNameRaisesInvalidCharPos)
{
    TIdFTPListItems items;
    TIdFTPListItem& item = TIdFTPLPNCSAforMACOS::MakeNewItem(items);
    // The inner catch checks the message text, which EXPECT_THROW can't do, and must rethrow:
    // without that the outer check would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                TIdFTPLPNCSAforMACOS::ParseLine(item, "");
            } catch (const EIdInvalidCharPos& e) {
                EXPECT_STREQ(e.what(), "Invalid ACharPos");
                throw;
            }
        },
        EIdInvalidCharPos);
}

} // namespace
