// WfFTP (Nortel routers). The public sample holds only entry lines; the volume and
// directory header, the column titles and the free-space footer that the layout's markers
// name are built around one of them here.
#include "ListingTestSupport.h"

#include "IdFTPLPWfFTP.h"

namespace {

const char* const kEntry = "48-nortel-wfftp-file       1014196  06/03/04  Thur.   10:20:03";

INSTANTIATE_TEST_SUITE_P(
    WfFTP, DetectListings,
    ::testing::Values(DetectCase{
        "volume header, titles and footer",
        {" Volume - drive 2:", " Directory of 2:", "", "File Name             Size    Date     Day       Time",
         "------------------------------------------------------", kEntry,
         "startup.cfg                   1514  12/31/99  Fri.    23:59:59", "", "      1015710 bytes - Total size",
         "       500000 bytes - Contiguous free space", "       600000 bytes - Available free space"},
        "WfFTP",
        2}));

INSTANTIATE_TEST_SUITE_P(
    WfFTP, ParsedItems,
    ::testing::Values(
        ItemCase{"WfFTP",
                 {kEntry},
                 1,
                 0,
                 ditFile,
                 "48-nortel-wfftp-file",
                 1014196,
                 "2004-06-03 10:20:03.000",
                 &typeid(TIdWfFTPFTPListItem)},
        ItemCase{"WfFTP",
                 {"startup.cfg  1514  12/31/99  Fri.  11:59:59PM"},
                 1,
                 0,
                 ditFile,
                 "startup.cfg",
                 1514,
                 "1999-12-31 23:59:59.000",
                 &typeid(TIdWfFTPFTPListItem)},
        ItemCase{"WfFTP", {"odd.cfg  many"}, 1, 0, ditFile, "odd.cfg", -1, nullptr, &typeid(TIdWfFTPFTPListItem)}));

TEST_F(ListingTest, WfFTPNeedsItsHeader)
{
    // The layout is recognised by its volume and directory header only.
    EXPECT_NE(DetectKeepingError({kEntry}), "WfFTP");
}

} // namespace
