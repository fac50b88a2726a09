#include "ListingTestSupport.h"

#include "IdFTPListing.h"
#include "listparsers/IdFTPListErrors.h"

namespace {

TEST(ListingLines, SplitRules)
{
    EXPECT_EQ(IdSplitListingLines("a\r\nb\nc\rd"), (TIdStrings{"a", "b", "c", "d"}));
    EXPECT_EQ(IdSplitListingLines("a\n\nb\n"), (TIdStrings{"a", "", "b"}));
    EXPECT_EQ(IdSplitListingLines("a\r\n\r\n"), (TIdStrings{"a", ""}));
    EXPECT_EQ(IdSplitListingLines("\n"), (TIdStrings{""}));
    EXPECT_EQ(IdSplitListingLines(""), TIdStrings{});
    EXPECT_EQ(IdSplitListingLines("a\n\rb"), (TIdStrings{"a", "", "b"}));
}

TEST(ListingLines, Decoding)
{
    const std::string bytes = "caf\xC3\xA9\r\ncaf\xE9\n";
    EXPECT_EQ(IdDecodeListing(bytes, true, TIdFTPListKind::List).Lines,
              (TIdStrings{"caf\xC3\xA9", "caf\xC3\xA9"})); // the 8-bit line is read as 8-bit
    EXPECT_EQ(IdDecodeListing(bytes, false, TIdFTPListKind::List).Lines,
              (TIdStrings{"caf\xC3\x83\xC2\xA9", "caf\xC3\xA9"}));
    const TIdFTPListResult mlsd = IdDecodeListing(bytes, true, TIdFTPListKind::MLSD);
    EXPECT_EQ(mlsd.Lines[0], "caf\xC3\x83\xC2\xA9"); // one byte per character
    EXPECT_TRUE(mlsd.Details);
    EXPECT_TRUE(mlsd.UsedMLSD);
    const TIdFTPListResult names = IdDecodeListing("a\n", true, TIdFTPListKind::NList);
    EXPECT_FALSE(names.Details);
    EXPECT_FALSE(names.UsedMLSD);
}

TEST(ListingLines, SizeLimit)
{
    EXPECT_NO_THROW(IdCheckListingSize(IdMaxListingBytes));
    try {
        IdCheckListingSize(IdMaxListingBytes + 1);
        ADD_FAILURE() << "no error";
    } catch (const EIdFTPListTooLarge& e) {
        EXPECT_NE(e.Message.find("512 MiB"), std::string::npos);
    }
}

TEST_F(ListingTest, StateParsesOnceAndKeepsTheFormat)
{
    TIdFTPListingState state;
    int starts = 0, ends = 0;
    state.OnDirParseStart = [&] { ++starts; };
    state.OnDirParseEnd = [&] { ++ends; };
    state.SetListing(IdDecodeListing("total 8\r\n-rw-r--r-- 1 u g 1 Jan  1  2001 a\r\n", true, TIdFTPListKind::List),
                     "UNIX Type: L8");
    EXPECT_EQ(state.ListResult().Lines.size(), 2u);
    TIdFTPListItems& first = state.DirectoryListing();
    EXPECT_EQ(&state.DirectoryListing(), &first);
    EXPECT_EQ(first.Count(), 1);
    EXPECT_EQ(state.DirectoryFormat(), "Unix");
    EXPECT_NE(state.ListParserClass(), nullptr);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);

    state.SetListing(IdDecodeListing("", true, TIdFTPListKind::List), "");
    EXPECT_EQ(state.DirectoryListing().Count(), 0);
    EXPECT_EQ(state.DirectoryFormat(), "");

    state.SetListing(IdDecodeListing("type=dir; d\r\n", true, TIdFTPListKind::MLSD), "");
    EXPECT_EQ(state.DirectoryFormat(), "MLST");
    EXPECT_EQ(state.DirectoryListing().Count(), 1);
    EXPECT_EQ(state.DirectoryFormat(), "MLST");

    state.SetListing(IdDecodeListing("-rw-r--r-- 1 u g 1 Jan  1  2001 a\n", true, TIdFTPListKind::NList), "");
    EXPECT_EQ(state.DirectoryListing()[0].FileName(), "-rw-r--r-- 1 u g 1 Jan  1  2001 a");
    EXPECT_EQ(state.DirectoryFormat(), "NLST");
}

TEST_F(ListingTest, StateKeepsItemsBeforeAParserError)
{
    TIdFTPListingState state;
    state.SetListing(IdDecodeListing("-rw-r--r-- 1 u g 1 Jan  1  2001 a\n-rw-r--r-- 1 u g 10 Jan 5 10:20\n", true,
                                     TIdFTPListKind::List), "");
    EXPECT_THROW(state.DirectoryListing(), EIdInvalidCharPos);
    // The collection exists now: no second parse, no second error.
    EXPECT_EQ(state.DirectoryListing().Count(), 1);
    EXPECT_EQ(state.DirectoryFormat(), "Unix");
}

TEST_F(ListingTest, StateUsesTheCreateHook)
{
    class Marked : public TIdFTPListItems {};
    TIdFTPListingState state;
    state.OnCreateFTPList = [] { return std::make_unique<Marked>(); };
    state.SetListing(IdDecodeListing("a\n", true, TIdFTPListKind::NList), "");
    EXPECT_NE(dynamic_cast<Marked*>(&state.DirectoryListing()), nullptr);
}

} // namespace
