// EPLF: "+" facts ended by ",", a tab, the name.
#include "ListingTestSupport.h"

#include "IdFTPLPEPLF.h"

namespace {

INSTANTIATE_TEST_SUITE_P(
    EPLF, DetectListings,
    ::testing::Values(DetectCase{"facts, tab, name", {"+r,s280,\tdjb.html"}, "EPLF", 1},
                      DetectCase{"no tab", {"+r,s280, djb.html"}, "", 0}, DetectCase{"too short", {"+\t"}, "", 0},
                      // Only the first line counts.
                      DetectCase{"the first line decides", {"+r,s1, no tab on the first line", "+/,\tdev"}, "", 0}));

// A row states absence as well as values: size and utc also decide what the availability flags
// must be, while perm is compared even when it is empty.
struct EplfCase {
    const char* line;
    TIdDirItemType type;
    const char* name;
    int64_t size;    // -1: not available
    const char* utc; // nullptr: not available
    const char* perm;
};

class EplfLines : public ListingTest, public ::testing::WithParamInterface<EplfCase> {};

TEST_P(EplfLines, ReadsTheFacts)
{
    const EplfCase& c = GetParam();
    TIdFTPListItems& items = ParseWith("EPLF", {c.line});
    ASSERT_EQ(items.Count(), 1);
    const TIdFTPListItem& item = items[0];
    // typeid on a reference gives the class of the object itself, so an item of the base class or
    // of another layout fails here.
    EXPECT_EQ(typeid(item), typeid(TIdAEPLFFTPListItem));
    EXPECT_EQ(item.ItemType, c.type);
    EXPECT_EQ(item.FileName(), c.name);
    EXPECT_EQ(item.SizeAvail, c.size >= 0);
    if (c.size >= 0) {
        EXPECT_EQ(item.Size, c.size);
    }
    EXPECT_EQ(item.ModifiedAvail, c.utc != nullptr);
    if (c.utc) {
        EXPECT_EQ(IdFormatDateTime(item.ModifiedDateGMT), c.utc);
        EXPECT_DOUBLE_EQ(item.ModifiedDate, IdUTCToLocal(item.ModifiedDateGMT)); // shown in local time
    }
    EXPECT_EQ(item.PermissionDisplay, c.perm);
}

// In the first row m825718503 counts seconds since 1970 in UTC, which gives 1996-03-01 22:15:03,
// and up755 becomes rwx for the 7 and r-x for each 5. Facts with unusable values (sabc, m-5, upx)
// leave size, date and permissions unset, yet the name is still read. The first tab alone ends the
// facts, so a later tab stays in the name.
INSTANTIATE_TEST_SUITE_P(
    EPLF, EplfLines,
    ::testing::Values(EplfCase{"+i8388621.48594,m825718503,r,s280,up755\t14-eplf file", ditFile, "14-eplf file", 280,
                               "1996-03-01 22:15:03.000", "rwxr-xr-x"},
                      EplfCase{"+i8388621.50690,m824255907,/,\t15-eplf dir", ditDirectory, "15-eplf dir", -1,
                               "1996-02-13 23:58:27.000", ""},
                      EplfCase{"+r,s280,\tdjb.html", ditFile, "djb.html", 280, nullptr, ""},
                      // A size past 32 bits, and facts this client does not know.
                      EplfCase{"+s5000000000,xyz,r,\tbig.iso", ditFile, "big.iso", 5000000000LL, nullptr, ""},
                      EplfCase{"+sabc,m-5,upx,\tjunk facts", ditFile, "junk facts", -1, nullptr, ""},
                      EplfCase{"+r,s1,\ta\tb", ditFile, "a\tb", 1, nullptr, ""}));

TEST_F(ListingTest, EplfUniqueIdIsKept)
{
    TIdFTPListItems& items = ParseWith("EPLF", {"+i8388621.29609,m824255902,/,\tdev"});
    // The cast to a reference throws if the item has another class. The expected text is the i
    // fact without its letter.
    EXPECT_EQ(dynamic_cast<const TIdAEPLFFTPListItem&>(items[0]).UniqueID, "8388621.29609");
}

} // namespace
