#include "AllocationProbe.h"
#include "ListingTestSupport.h"

#include "IdFTPListErrors.h"
#include "IdFTPListItemClasses.h"
#include "IdFTPListRegistry.h"
#include "IdFTPListing.h"

#include <cstdio>
#include <functional>
#include <new>
#include <random>
#include <sstream>

namespace {

TEST(ListingLines, SplitRules)
{
    // CR LF, a lone LF and a lone CR each end a line, so one text may mix them.
    EXPECT_EQ(IdSplitListingLines("a\r\nb\nc\rd"), (TIdStrings{"a", "b", "c", "d"}));
    // A line end at the very end of the text opens no further line, but two in a row enclose an
    // empty one.
    EXPECT_EQ(IdSplitListingLines("a\n\nb\n"), (TIdStrings{"a", "", "b"}));
    EXPECT_EQ(IdSplitListingLines("a\r\n\r\n"), (TIdStrings{"a", ""}));
    EXPECT_EQ(IdSplitListingLines("\n"), (TIdStrings{""}));
    EXPECT_EQ(IdSplitListingLines(""), TIdStrings{});
    // In this order the two characters are two line ends: LF closes "a", and CR closes an empty
    // line before "b". Only CR followed by LF counts as one.
    EXPECT_EQ(IdSplitListingLines("a\n\rb"), (TIdStrings{"a", "", "b"}));
}

TEST(ListingLines, Decoding)
{
    const std::string bytes = "caf\xC3\xA9\r\ncaf\xE9\n";
    // The choice is made line by line: C3 A9 is valid UTF-8 and stays, while the lone E9 is not
    // and is converted, so both lines end up the same.
    EXPECT_EQ(IdDecodeListing(bytes, true, TIdFTPListKind::List).Lines,
              (TIdStrings{"caf\xC3\xA9", "caf\xC3\xA9"})); // the 8-bit line is read as 8-bit
    // Without UTF-8 every byte is a character of its own: C3 becomes C3 83 and A9 becomes C2 A9.
    EXPECT_EQ(IdDecodeListing(bytes, false, TIdFTPListKind::List).Lines,
              (TIdStrings{"caf\xC3\x83\xC2\xA9", "caf\xC3\xA9"}));
    const TIdFTPListResult mlsd = IdDecodeListing(bytes, true, TIdFTPListKind::MLSD);
    // Holds although UTF-8 was asked for: this kind of listing is kept byte by byte, whatever the
    // flag says.
    EXPECT_EQ(mlsd.Lines[0], "caf\xC3\x83\xC2\xA9"); // one byte per character
    EXPECT_TRUE(mlsd.Details);
    EXPECT_TRUE(mlsd.UsedMLSD);
    const TIdFTPListResult names = IdDecodeListing("a\n", true, TIdFTPListKind::NList);
    EXPECT_FALSE(names.Details);
    EXPECT_FALSE(names.UsedMLSD);
}

// Decoding while the bytes arrive gives what decoding them all at once gives, however the
// bytes are cut: a CR LF, a UTF-8 sequence or an empty line split across two pieces.
TEST(ListingLines, DecodingAsTheBytesArrive)
{
    // Few characters, chosen so that random texts often hit the hard cases: both line ends, the
    // two bytes of one UTF-8 sequence, together or apart, and FF, which never occurs in UTF-8.
    const char alphabet[] = {'a', ' ', '\r', '\n', '\xC3', '\xA9', '\xFF'};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i)
            bytes += alphabet[random() % sizeof alphabet];
        for (const auto kind : {TIdFTPListKind::List, TIdFTPListKind::NList, TIdFTPListKind::MLSD})
            for (const bool utf8 : {true, false}) {
                TIdListingDecoder decoder(utf8, kind);
                for (size_t at = 0; at < bytes.size();) {
                    // Every third round feeds single bytes, which cuts at every possible place;
                    // the others take one to six at a time.
                    const size_t piece = round % 3 == 0 ? 1 : 1 + random() % 6;
                    // substr stops at the end of the text, so the last piece may be shorter than
                    // asked for.
                    decoder.Feed(std::string_view(bytes).substr(at, piece));
                    at += piece;
                }
                const TIdFTPListResult whole = IdDecodeListing(bytes, utf8, kind);
                const TIdFTPListResult pieces = decoder.Finish();
                ASSERT_EQ(pieces.Lines, whole.Lines) << testing::PrintToString(bytes);
                ASSERT_EQ(pieces.Details, whole.Details);
                ASSERT_EQ(pieces.UsedMLSD, whole.UsedMLSD);
            }
    }
}

// Lines already taken stay where they are while more arrive, in the object that adds them
// and in a copy that goes on adding lines of its own.
TEST(ListingLines, LinesStayInPlaceWhileMoreArrive)
{
    TIdListingLines lines;
    std::vector<std::string> expected;
    // Where each line's text lay when it was added, to be compared once all the others have
    // followed.
    std::vector<const char*> where;
    for (int i = 0; i < 40000; ++i) {
        // Short, empty, shared (NUL-ended) and longer than a first block.
        std::string line = i % 7 == 0 ? "" : "line " + std::to_string(i) + std::string(i % 97, 'x');
        // One line of 9000 characters in the middle, so that growing past an oversized line is
        // covered too.
        if (i == 20000)
            line = std::string(9000, 'L');
        lines.push_back(line);
        expected.push_back(line);
        where.push_back(lines.View(lines.size() - 1).data());
    }
    // From here both objects hold the same lines and each adds one of its own. If they wrote into
    // the same free space, one last line would overwrite the other.
    TIdListingLines copy = lines;
    copy.push_back("only in the copy");
    lines.push_back("only in the original");
    ASSERT_EQ(lines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(lines.View(i), expected[i]) << i;
        // The address is required of the original alone; for the copy the contents are compared.
        ASSERT_EQ(lines.View(i).data(), where[i]) << i;
        ASSERT_EQ(copy.View(i), expected[i]) << i;
        // Texts longer than MaxInline must be followed by a NUL, which is read here one past the
        // line's end.
        if (expected[i].size() > TIdListText::MaxInline) {
            ASSERT_EQ(lines.View(i).data()[expected[i].size()], '\0') << i;
        }
    }
    EXPECT_EQ(lines.View(expected.size()), "only in the original");
    EXPECT_EQ(copy.View(expected.size()), "only in the copy");
    // Equal lines are equal however they were laid out.
    TIdListingLines again(expected);
    // One line short at first, so unequal; after the same last line is added the two are equal,
    // though one was built from a vector and the other grew line by line.
    EXPECT_NE(again, lines);
    again.push_back("only in the original");
    EXPECT_EQ(again, lines);
}

// However short the lines, the raw listing keeps a small multiple of the bytes received
// (a string per line cost 32 bytes and more even for an empty one).
TEST(ListingLines, ShortLinesAreKeptCompactly)
{
    const int count = 200000;
    for (std::string line : {"\n", "\r\n", "x\n", "abcdefghijklmnopqrstuvwxyz\r\n"}) {
        SCOPED_TRACE(line);
        std::string bytes;
        for (int i = 0; i < count; ++i)
            bytes += line;
        // Taken after the input was built, so the difference holds what the decoded result keeps
        // and not the input itself.
        const size_t before = QfLiveHeapBytes();
        const TIdFTPListResult raw = IdDecodeListing(bytes, true, TIdFTPListKind::List);
        const size_t kept = QfLiveHeapBytes() - before;
        ASSERT_EQ(raw.Lines.size(), size_t(count));
        EXPECT_EQ(raw.Lines[count - 1], line.substr(0, line.find_first_of("\r\n")));
        // Hardest for the line that is a lone LF: 200000 bytes came in, so at most 1000000 may
        // stay, five bytes for each empty line.
        EXPECT_LE(kept, bytes.size() * 5);
    }
}

// Runs the work under failing allocations and returns the outcome as text. A bare std::bad_alloc
// gives a text of its own, so a failure that was not turned into the engine's error fails the
// comparison.
std::string RunOutOfMemory(const std::function<void()>& work)
{
    // Allocations of 256 KiB and more fail: the line buffers and the item table need them.
    QfFailLargeAllocations fail(256 * 1024);
    try {
        work();
    } catch (const EIdOutOfMemory& e) {
        return e.Message;
    } catch (const std::bad_alloc&) {
        return "std::bad_alloc";
    }
    return "no error";
}

TEST_F(ListingTest, RunningOutOfMemoryIsAnEngineErrorAndLosesNothing)
{
    // About 2 MB of text, so the buffers for it go well past the 256 KiB at which allocations
    // fail.
    std::string bytes;
    for (int i = 0; i < 50000; ++i)
        bytes += "-rw-r--r-- 1 u g 1 Jan  1  2001 f" + std::to_string(i) + "\r\n";
    const std::string message = "Not enough memory for the directory listing.";
    EXPECT_EQ(RunOutOfMemory([&] { IdDecodeListing(bytes, true, TIdFTPListKind::List); }), message);

    TIdFTPListingState state;
    // Decoded outside the helper, with memory available, so that the failure below can come only
    // from parsing.
    state.SetListing(IdDecodeListing(bytes, true, TIdFTPListKind::List), "");
    EXPECT_EQ(RunOutOfMemory([&] { state.DirectoryListing(); }), message);
    // The raw listing stays, and the next access parses it in full.
    EXPECT_EQ(state.ListResult().Lines.size(), 50000u);
    EXPECT_EQ(state.DirectoryListing().Count(), 50000);
    EXPECT_EQ(state.DirectoryFormat(), "Unix");
}

TEST(ListingLines, SizeLimit)
{
    // The limit itself is still allowed; one byte more is refused.
    EXPECT_NO_THROW(IdCheckListingSize(IdMaxListingBytes));
    try {
        IdCheckListingSize(IdMaxListingBytes + 1);
        ADD_FAILURE() << "no error";
    } catch (const EIdFTPListTooLarge& e) {
        EXPECT_NE(e.Message.find("512 MiB"), std::string::npos);
    }
}

// A hostile server sends short lines without end. The listing ends at its limit with the
// size error, and what it held on the way (the text and the items parsed while it arrived)
// stays within about one and a half times that limit (items cost several times their line).
TEST_F(ListingTest, AnEndlessListingParsedAsItArrivesStaysWithinItsLimit)
{
    constexpr size_t kLimit = 8 * 1024 * 1024;
    struct Case {
        const char* name;
        TIdFTPListKind kind;
        std::string line; // 63 bytes with its line end; %07d is the entry's number
    };
    const Case cases[] = {
        {"Unix", TIdFTPListKind::List, "-rw-r--r--  1 user     group       1234 Jan  5  2001 f%07d\r\n"},
        {"MLSD", TIdFTPListKind::MLSD, "type=file;size=1234;modify=20010105000000;perm=adfr; f%07d\r\n"},
        // Not UTF-8: kept as UTF-8 and as read, one byte per character, for the way back.
        {"8-bit", TIdFTPListKind::List, "-rw-r--r--  1 user     group       1234 Jan  5  2001 \xE9%07d\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char first[80];
        ASSERT_EQ(std::snprintf(first, sizeof first, c.line.c_str(), 0), 63);
        std::string message = "no error";
        const size_t before = QfLiveHeapBytes();
        QfResetPeakHeapBytes();
        {
            TIdListingDecoder decoder(true, c.kind);
            decoder.SetMaxBytes(kLimit);
            decoder.ParseAsTheyArrive(c.kind == TIdFTPListKind::MLSD ? FindFTPListParser("MLST") : nullptr);
            std::string piece;
            try {
                for (int i = 0; i < 1000000;) {
                    piece.clear();
                    for (int k = 0; k < 1000; ++k, ++i) {
                        char line[80];
                        std::snprintf(line, sizeof line, c.line.c_str(), i);
                        piece += line;
                    }
                    decoder.Feed(piece);
                }
            } catch (const EIdFTPListTooLarge& e) {
                message = e.Message;
            }
        }
        EXPECT_EQ(message, "Directory listing too large (more than 8 MiB).");
        EXPECT_LE(QfPeakHeapBytes() - before, kLimit * 3 / 2);
    }
}

// A listing whose parse waits for its end (here: a hook is set) is bounded the same way
// when it is parsed on first access: the text fits, the items would not. The raw listing
// stays; with room enough the same lines parse in full.
TEST_F(ListingTest, AListingWhoseItemsWouldNotFitEndsWithTheSizeError)
{
    constexpr size_t kLimit = 4 * 1024 * 1024;
    std::string bytes;
    for (int i = 0; bytes.size() < kLimit / 2; ++i)
        bytes += "-rw-r--r-- 1 u g 1 Jan  1  2001 f" + std::to_string(i) + "\r\n";
    for (const auto kind : {TIdFTPListKind::List, TIdFTPListKind::NList}) {
        TIdFTPListingState state;
        state.SetMaxBytes(kLimit);
        int starts = 0;
        state.OnDirParseStart = [&] { ++starts; };
        const size_t before = QfLiveHeapBytes();
        QfResetPeakHeapBytes();
        state.SetListing(IdDecodeListing(bytes, true, kind), "");
        const size_t lines = state.ListResult().Lines.size();
        std::string message = "no error";
        try {
            state.DirectoryListing();
        } catch (const EIdFTPListTooLarge& e) {
            message = e.Message;
        }
        EXPECT_EQ(message, "Directory listing too large (more than 4 MiB).");
        EXPECT_LE(QfPeakHeapBytes() - before, kLimit * 3 / 2);
        EXPECT_EQ(state.ListResult().Lines.size(), lines);
        EXPECT_GE(starts, 1);
        state.SetMaxBytes(IdMaxListingBytes);
        EXPECT_EQ(state.DirectoryListing().Count(), int(lines));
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
    // The same object comes back, and the counters below stay at 1: the second access did not
    // parse again.
    EXPECT_EQ(&state.DirectoryListing(), &first);
    // The "total 8" line stays in the raw lines, two in number, but makes no item.
    EXPECT_EQ(first.Count(), 1);
    EXPECT_EQ(state.DirectoryFormat(), "Unix");
    EXPECT_NE(state.ListParserClass(), nullptr);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);

    // A new listing replaces the items and the format of the one before. With no lines to
    // recognise, the format is empty.
    state.SetListing(IdDecodeListing("", true, TIdFTPListKind::List), "");
    EXPECT_EQ(state.DirectoryListing().Count(), 0);
    EXPECT_EQ(state.DirectoryFormat(), "");

    state.SetListing(IdDecodeListing("type=dir; d\r\n", true, TIdFTPListKind::MLSD), "");
    // For fact lines the format is known from the kind of listing, so it is right before the first
    // parse and unchanged after it.
    EXPECT_EQ(state.DirectoryFormat(), "MLST");
    EXPECT_EQ(state.DirectoryListing().Count(), 1);
    EXPECT_EQ(state.DirectoryFormat(), "MLST");

    state.SetListing(IdDecodeListing("-rw-r--r-- 1 u g 1 Jan  1  2001 a\n", true, TIdFTPListKind::NList), "");
    // In a listing of names the whole line is the name, even where it looks like a detailed Unix
    // line.
    EXPECT_EQ(state.DirectoryListing()[0].FileName(), "-rw-r--r-- 1 u g 1 Jan  1  2001 a");
    EXPECT_EQ(state.DirectoryFormat(), "NLST");
}

TEST_F(ListingTest, StateLeavesOutALineWithoutName)
{
    TIdFTPListingState state;
    // The middle line ends after the time, with nothing left for a name. It must neither throw nor
    // stop the parse: "b" behind it becomes the second item.
    state.SetListing(IdDecodeListing("-rw-r--r-- 1 u g 1 Jan  1  2001 a\n-rw-r--r-- 1 u g 10 Jan 5 10:20\n"
                                     "-rw-r--r-- 1 u g 1 Jan  1  2001 b\n",
                                     true, TIdFTPListKind::List),
                     "");
    TIdFTPListItems* items = nullptr;
    ASSERT_NO_THROW(items = &state.DirectoryListing());
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ((*items)[1].FileName(), "b");
    EXPECT_EQ(state.DirectoryFormat(), "Unix");
}

// Puts an item's fields into one text, so that two parses compare in one step and a failure shows
// the differing field. The facts are added only for items of that type, so an item of another
// class would give a shorter text.
std::string Describe(const TIdFTPListItem& item)
{
    std::ostringstream out;
    out << item.ItemType << '|' << item.FileName() << '|' << item.LocalFileName() << '|' << item.SizeAvail << ':'
        << item.Size << '|' << item.ModifiedAvail << ':' << item.ModifiedDate << '|' << item.PermissionDisplay << '|'
        << item.Data;
    if (const auto* facts = dynamic_cast<const TIdMLSTFTPListItem*>(&item))
        out << '|' << facts->UniqueID << '|' << facts->MLSTPermissions << '|' << facts->LinkedItemName;
    return out.str();
}

// Fact lines parsed while they arrive give the items of parsing the finished listing,
// however the bytes are cut.
TEST_F(ListingTest, FactLinesParsedAsTheyArriveEqualTheParseAtTheEnd)
{
    std::string bytes;
    for (const SampleBlock& block : ReadSampleBlocks("MLSD.txt"))
        bytes += block.Bytes();
    // Every fifth name contains a byte that is not valid UTF-8 and is padded to a varying length;
    // after every eleventh line an empty one follows, which must make no item.
    for (int i = 0; i < 3000; ++i)
        bytes += "type=file;size=" + std::to_string(i) + ";modify=20240102030405;UNIX.mode=0644; " +
                 (i % 5 ? "f" + std::to_string(i) : "\xE4nderung " + std::string(i % 40, 'n')) +
                 (i % 11 ? "\r\n" : "\r\n\r\n");
    const TIdFTPListParserRef facts = FindFTPListParser("MLST");
    ASSERT_NE(facts, nullptr);

    TIdFTPListingState atTheEnd;
    atTheEnd.SetListing(IdDecodeListing(bytes, false, TIdFTPListKind::MLSD), "");
    std::vector<std::string> expected;
    for (int i = 0; i < atTheEnd.DirectoryListing().Count(); ++i)
        expected.push_back(Describe(atTheEnd.DirectoryListing()[i]));
    // More than the 3000 lines made here, so the sample blocks have contributed items as well.
    ASSERT_GT(expected.size(), 3000u);

    std::mt19937 random(11);
    // The largest piece: single bytes, pieces that cut most lines, and pieces holding many lines
    // at once.
    for (const size_t largest : {size_t(1), size_t(7), size_t(4096)}) {
        SCOPED_TRACE(largest);
        TIdFTPListingState state;
        {
            // The decoder is gone at the end of this block, before the items are read, so the
            // items must not depend on it.
            TIdListingDecoder decoder(false, TIdFTPListKind::MLSD);
            decoder.ParseAsTheyArrive(facts);
            for (size_t at = 0; at < bytes.size();) {
                const size_t piece = 1 + random() % largest;
                decoder.Feed(std::string_view(bytes).substr(at, piece));
                at += piece;
            }
            state.SetListing(decoder.Finish(), "", decoder.TakeItems());
        }
        EXPECT_EQ(state.DirectoryFormat(), "MLST");
        const TIdFTPListItems& items = state.DirectoryListing();
        ASSERT_EQ(items.Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < items.Count(); ++i)
            ASSERT_EQ(Describe(items[i]), expected[i]) << i;
    }
}

// Detailed lines parsed as they arrive, in the layout detection sees in the first lines,
// give the items of parsing the finished listing: a recursive listing's folder banners,
// total lines, dates without a year, and a line without a name, which is left out.
TEST_F(ListingTest, UnixLinesParsedAsTheyArriveEqualTheParseAtTheEnd)
{
    std::string bytes = "total 42\r\n";
    for (int i = 0; i < 2000; ++i) {
        // Banners come before entries 0, 500, 1000 and 1500, so entry 1999 lies in sub1500 and its
        // name carries that folder in front, as checked below.
        if (i % 500 == 0)
            bytes += "\r\n./sub" + std::to_string(i) + ":\r\ntotal 8\r\n";
        // Every third entry is a folder; the odd ones have a time instead of a year, and every
        // fourth line ends in a bare LF.
        bytes += (i % 3 ? "-rw-r--r--" : "drwxr-xr-x") + std::string("   1 user     group ") + std::to_string(i * 7) +
                 (i % 2 ? " Dec 24 10:2" + std::to_string(i % 10) : " Jan  5  2001") + " name " + std::to_string(i) +
                 (i % 4 ? "\r\n" : "\n");
    }
    const std::string nameless = "-rw-r--r--   1 u g 10 Jan 5 10:20\r\n";
    // The second round puts a nameless line and a good one behind the 2000 entries: 2001 items
    // show that the one was dropped and the parse went on to the other.
    for (const std::string& tail : {std::string(), nameless + "-rw-r--r--   1 u g 1 Jan  1  2001 after\r\n"}) {
        const std::string listing = bytes + tail;
        TIdFTPListingState atTheEnd;
        atTheEnd.SetListing(IdDecodeListing(listing, true, TIdFTPListKind::List), "UNIX Type: L8");
        std::vector<std::string> expected;
        for (int i = 0; i < atTheEnd.DirectoryListing().Count(); ++i)
            expected.push_back(Describe(atTheEnd.DirectoryListing()[i]) + "|" + atTheEnd.DirectoryListing()[i].Data);
        ASSERT_EQ(atTheEnd.DirectoryFormat(), "Unix");
        ASSERT_EQ(expected.size(), tail.empty() ? 2000u : 2001u); // the line without a name is left out
        EXPECT_NE(expected[1999].find("|sub1500/name 1999|"), std::string::npos) << expected[1999];

        std::mt19937 random(5);
        for (const size_t largest : {size_t(3), size_t(5000)}) {
            TIdListingDecoder decoder(true, TIdFTPListKind::List);
            // No parser is given, so the decoder has to find the layout itself from the first
            // lines and the server's system text.
            decoder.ParseAsTheyArrive(nullptr, "UNIX Type: L8");
            for (size_t at = 0; at < listing.size();) {
                const size_t piece = 1 + random() % largest;
                decoder.Feed(std::string_view(listing).substr(at, piece));
                at += piece;
            }
            TIdFTPListResult raw = decoder.Finish();
            TIdParsedAhead ahead = decoder.TakeItems();
            // Without this check the test could pass for the wrong reason: with no items made
            // ahead, the state would parse the finished listing and the results would be equal
            // anyway.
            ASSERT_NE(ahead.items, nullptr);
            TIdFTPListingState state;
            state.SetListing(std::move(raw), "UNIX Type: L8", std::move(ahead));
            const TIdFTPListItems& items = state.DirectoryListing();
            EXPECT_EQ(state.DirectoryFormat(), "Unix");
            EXPECT_EQ(state.ListParserClass(), FindFTPListParser("Unix"));
            ASSERT_EQ(items.Count(), static_cast<int>(expected.size()));
            for (int i = 0; i < items.Count(); ++i)
                ASSERT_EQ(Describe(items[i]) + "|" + items[i].Data, expected[i]) << i;
        }
    }
}

// Items share their lines' text and keep it alive; a cleared collection lets it go.
TEST_F(ListingTest, ClearedItemsLetTheListingTextGo)
{
    const TIdListingLines lines =
        IdDecodeListing("-rw-r--r-- 1 u g 1 Jan  1  2001 a-long-enough-name\r\n", true, TIdFTPListKind::List).Lines;
    TIdFTPListItems& items = ParseWith("Unix", lines);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items[0].Data.data(), lines.View(0).data()); // shared, not copied
    // The item adds one holder to the line's text: 2 here, and 1 again after Clear, when the lines
    // alone keep it.
    EXPECT_EQ(lines.TextOf(0).use_count(), 2);
    items.Clear();
    EXPECT_EQ(lines.TextOf(0).use_count(), 1);
}

// Items parsed ahead stand only where the parse on first access would make the same: not
// from another parser than detection over the whole listing chooses, not past an
// extension point, and not from a loop that needs the whole listing.
TEST_F(ListingTest, ItemsParsedAheadStandOnlyForTheSameParse)
{
    const std::string listing = "-rw-r--r-- 1 u g 1 Jan  1  2001 a\r\n-rw-r--r-- 1 u g 2 Jan  1  2001 b\r\n";
    // Makes a set of items that no parse of the listings here could give: one named "stray", said
    // to come from the VMS parser. If it is ever used, the name or the count gives it away.
    const auto stray = [] {
        TIdParsedAhead ahead{std::make_unique<TIdFTPListItems>(), FindFTPListParser("VMS")};
        ahead.items->Add().SetFileName("stray");
        return ahead;
    };
    TIdFTPListingState state;
    state.SetListing(IdDecodeListing(listing, true, TIdFTPListKind::List), "", stray());
    // Detection over the whole listing says Unix, not VMS, so the stray item is dropped and the
    // two lines are parsed afresh.
    ASSERT_EQ(state.DirectoryListing().Count(), 2);
    EXPECT_EQ(state.DirectoryListing()[0].FileName(), "a");
    EXPECT_EQ(state.DirectoryFormat(), "Unix");

    TIdParsedAhead mlst = stray();
    // For fact lines too the parser must match: items said to come from the Unix parser are
    // refused.
    mlst.parser = FindFTPListParser("Unix");
    state.SetListing(IdDecodeListing("type=file;size=1; f\r\n", false, TIdFTPListKind::MLSD), "", std::move(mlst));
    ASSERT_EQ(state.DirectoryListing().Count(), 1);
    EXPECT_EQ(state.DirectoryListing()[0].FileName(), "f");

    TIdListingDecoder facts(false, TIdFTPListKind::MLSD);
    facts.ParseAsTheyArrive(FindFTPListParser("MLST"));
    facts.Feed("type=file;size=1; a\r\n");
    TIdFTPListResult raw = facts.Finish();
    TIdFTPListingState hooked;
    int starts = 0;
    // With the hook set, the items made ahead are passed over even though parser and listing
    // agree. The parse then happens on access, and the hook sees it once.
    hooked.OnDirParseStart = [&] { ++starts; };
    hooked.SetListing(std::move(raw), "", facts.TakeItems());
    EXPECT_EQ(hooked.DirectoryListing().Count(), 1);
    EXPECT_EQ(starts, 1);

    TIdListingDecoder vms(true, TIdFTPListKind::List);
    vms.ParseAsTheyArrive(FindFTPListParser("VMS"));
    vms.Feed("Directory DISK$USER:[ME]\r\n\r\nA.TXT;1  1/3  1-JAN-2001 10:00:00  [ME]  (RWED,RWED,RE,)\r\n");
    vms.Finish();
    // Even with its parser named in advance, this layout is not parsed line by line: nothing was
    // made ahead, and the listing waits for the parse on first access.
    EXPECT_EQ(vms.TakeItems().items, nullptr);
}

TEST_F(ListingTest, StateUsesTheCreateHook)
{
    // A type of its own, so that the cast below can succeed only if the state parsed into the
    // collection the hook made.
    class Marked : public TIdFTPListItems {};
    TIdFTPListingState state;
    state.OnCreateFTPList = [] { return std::make_unique<Marked>(); };
    state.SetListing(IdDecodeListing("a\n", true, TIdFTPListKind::NList), "");
    EXPECT_NE(dynamic_cast<Marked*>(&state.DirectoryListing()), nullptr);
}

} // namespace
