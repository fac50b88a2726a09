// Public sample listings (see the Source comments in data/): each block is one listing.
#include "ListingTestSupport.h"

#include "IdFTPListErrors.h"
#include "IdFTPListing.h"

namespace {

// What one sample block produced. The expected list is written as braces around these members in
// this order, so reordering them would break data/Unix.expected.
struct Outcome {
    std::string format;
    int items = 0;
    std::string error; // class of the error, if any
};

// Decodes one block, has it parsed and notes the result. An EIdException becomes part of the
// outcome, so listings that fail can be compared too. The state belongs to the caller, who can go
// on to inspect the items.
Outcome RunBlock(TIdFTPListingState& state, const SampleBlock& block, TIdFTPListKind kind)
{
    Outcome o;
    state.SetListing(IdDecodeListing(block.Bytes(), true, kind), "");
    try {
        // The result is dropped, as the call is made here for the error it may raise. Format and
        // count are read after the try, whether or not an error was caught.
        state.DirectoryListing();
    } catch (const EIdException& e) {
        o.error = e.ClassName();
    }
    o.format = state.DirectoryFormat();
    o.items = state.DirectoryListing().Count();
    return o;
}

// Writes outcomes in the brace form that initialises an Outcome, for the message of a failed size
// check. Quotes inside the texts are not escaped.
std::string Describe(const std::vector<Outcome>& outcomes)
{
    std::string s;
    for (const Outcome& o : outcomes)
        s += "{\"" + o.format + "\", " + std::to_string(o.items) + ", \"" + o.error + "\"}, ";
    return s;
}

// Every item of a Unix listing has the kind its permission text shows.
void CheckUnixKinds(const TIdFTPListItems& items)
{
    for (int i = 0; i < items.Count(); ++i) {
        const TIdFTPListItem& item = items[i];
        const std::string perm = item.PermissionDisplay;
        // An ASSERT in a helper leaves just the helper, so the calling test goes on with its next
        // block.
        ASSERT_FALSE(perm.empty()) << item.Data;
        const char t = perm[0];
        if (t == 'd') {
            EXPECT_EQ(item.ItemType, ditDirectory) << item.Data;
        } else if (t == 'l') {
            // Both link kinds are allowed, since the first letter cannot tell them apart;
            // UnixLinksSplitNameAndTarget shows a slash after the target deciding it.
            EXPECT_TRUE(item.ItemType == ditSymbolicLink || item.ItemType == ditSymbolicLinkDir) << item.Data;
        } else if (t == '-') {
            EXPECT_EQ(item.ItemType, ditFile) << item.Data;
        }
        EXPECT_FALSE(item.FileName().empty()) << item.Data;
    }
}

TEST_F(ListingTest, UnixSamples)
{
    const std::vector<SampleBlock> blocks = ReadSampleBlocks("Unix.txt");
    std::vector<Outcome> outcomes;
    for (const SampleBlock& b : blocks) {
        // A new state for each block, so that no format or item carries over.
        TIdFTPListingState state;
        outcomes.push_back(RunBlock(state, b, TIdFTPListKind::List));
        // A block detected as another format need not have permission text, which the check
        // insists on.
        if (outcomes.back().format == "Unix")
            CheckUnixKinds(state.DirectoryListing());
    }
    const std::vector<Outcome> expected = {
#include "data/Unix.expected"
    };
    // Must stop the test on a mismatch, because the loop uses one index for outcomes, expected and
    // blocks.
    ASSERT_EQ(outcomes.size(), expected.size()) << Describe(outcomes);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("block at line " + std::to_string(blocks[i].firstLine));
        EXPECT_EQ(outcomes[i].format, expected[i].format);
        EXPECT_EQ(outcomes[i].items, expected[i].items);
        EXPECT_EQ(outcomes[i].error, expected[i].error);
    }
}

TEST_F(ListingTest, WindowsNTSamples)
{
    const std::vector<SampleBlock> blocks = ReadSampleBlocks("Windows_NT.txt");
    std::vector<Outcome> outcomes;
    for (const SampleBlock& b : blocks) {
        TIdFTPListingState state;
        outcomes.push_back(RunBlock(state, b, TIdFTPListKind::List));
        // Every data line is one entry here, and each has a name.
        EXPECT_EQ(outcomes.back().format, "Windows NT") << "block at line " << b.firstLine;
        EXPECT_EQ(static_cast<size_t>(outcomes.back().items), b.lines.size()) << "block at line " << b.firstLine;
        EXPECT_EQ(outcomes.back().error, "");
        const TIdFTPListItems& items = state.DirectoryListing();
        for (int i = 0; i < items.Count(); ++i) {
            EXPECT_FALSE(items[i].FileName().empty()) << items[i].Data;
            // Compares two truth values, so it fails both for a directory without the mark and for
            // a marked line read as a file.
            EXPECT_EQ(items[i].ItemType == ditDirectory, items[i].Data.find("<DIR>") != std::string::npos)
                << items[i].Data;
        }
    }
}

TEST_F(ListingTest, MlsdSamples)
{
    for (const SampleBlock& b : ReadSampleBlocks("MLSD.txt")) {
        TIdFTPListingState state;
        const Outcome o = RunBlock(state, b, TIdFTPListKind::MLSD);
        EXPECT_EQ(o.format, "MLST");
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(static_cast<size_t>(o.items), b.lines.size()) << "block at line " << b.firstLine;
    }
    // Spot checks from the RFC's example.
    TIdFTPListingState state;
    state.SetListing(IdDecodeListing(ReadSampleBlocks("MLSD.txt")[0].Bytes(), true, TIdFTPListKind::MLSD), "");
    const TIdFTPListItems& items = state.DirectoryListing();
    // Guards the fixed indexes below, the highest of which is 5.
    ASSERT_EQ(items.Count(), 7);
    EXPECT_EQ(items[0].FileName(), "/iana/assignments");
    EXPECT_EQ(items[0].ItemType, ditDirectory);
    EXPECT_EQ(items[5].FileName(), "character-sets");
    EXPECT_EQ(items[5].Size, 44242);
    // Times in MLSD facts are UTC, so the GMT field is the one to compare.
    EXPECT_EQ(IdFormatDateTime(items[5].ModifiedDateGMT), "1999-02-17 23:04:00.000");
}

} // namespace
