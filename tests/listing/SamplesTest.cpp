// Public sample listings (see the Source comments in data/): each block is one listing.
#include "ListingTestSupport.h"

#include "IdFTPListing.h"
#include "listparsers/IdFTPListErrors.h"

#include <sstream>

namespace {

struct Block {
    int firstLine; // in the file, for messages
    std::string bytes;
    size_t dataLines = 0;
};

std::vector<Block> ReadBlocks(const std::string& file)
{
    std::vector<Block> blocks(1);
    std::istringstream in(ReadTestData(file));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.starts_with("#--- listing ---")) {
            blocks.push_back({number + 1, {}, 0});
            continue;
        }
        if (line.starts_with("#"))
            continue;
        if (blocks.back().bytes.empty())
            blocks.back().firstLine = number;
        blocks.back().bytes += line + "\r\n";
        ++blocks.back().dataLines;
    }
    std::erase_if(blocks, [](const Block& b) { return b.dataLines == 0; });
    return blocks;
}

struct Outcome {
    std::string format;
    int items = 0;
    std::string error; // class of the error, if any
};

Outcome RunBlock(TIdFTPListingState& state, const Block& block, TIdFTPListKind kind)
{
    Outcome o;
    state.SetListing(IdDecodeListing(block.bytes, true, kind), "");
    try {
        state.DirectoryListing();
    } catch (const EIdException& e) {
        o.error = e.ClassName();
    }
    o.format = state.DirectoryFormat();
    o.items = state.DirectoryListing().Count();
    return o;
}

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
        ASSERT_FALSE(perm.empty()) << item.Data;
        const char t = perm[0];
        if (t == 'd') {
            EXPECT_EQ(item.ItemType, ditDirectory) << item.Data;
        } else if (t == 'l') {
            EXPECT_TRUE(item.ItemType == ditSymbolicLink || item.ItemType == ditSymbolicLinkDir) << item.Data;
        } else if (t == '-') {
            EXPECT_EQ(item.ItemType, ditFile) << item.Data;
        }
        EXPECT_FALSE(item.FileName().empty()) << item.Data;
    }
}

TEST_F(ListingTest, UnixSamples)
{
    const std::vector<Block> blocks = ReadBlocks("Unix.txt");
    std::vector<Outcome> outcomes;
    for (const Block& b : blocks) {
        TIdFTPListingState state;
        outcomes.push_back(RunBlock(state, b, TIdFTPListKind::List));
        if (outcomes.back().format == "Unix")
            CheckUnixKinds(state.DirectoryListing());
    }
    const std::vector<Outcome> expected = {
#include "data/Unix.expected"
    };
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
    const std::vector<Block> blocks = ReadBlocks("Windows_NT.txt");
    std::vector<Outcome> outcomes;
    for (const Block& b : blocks) {
        TIdFTPListingState state;
        outcomes.push_back(RunBlock(state, b, TIdFTPListKind::List));
        // Every data line is one entry here, and each has a name.
        EXPECT_EQ(outcomes.back().format, "Windows NT") << "block at line " << b.firstLine;
        EXPECT_EQ(static_cast<size_t>(outcomes.back().items), b.dataLines) << "block at line " << b.firstLine;
        EXPECT_EQ(outcomes.back().error, "");
        const TIdFTPListItems& items = state.DirectoryListing();
        for (int i = 0; i < items.Count(); ++i) {
            EXPECT_FALSE(items[i].FileName().empty()) << items[i].Data;
            EXPECT_EQ(items[i].ItemType == ditDirectory, items[i].Data.find("<DIR>") != std::string::npos)
                << items[i].Data;
        }
    }
}

TEST_F(ListingTest, MlsdSamples)
{
    for (const Block& b : ReadBlocks("MLSD.txt")) {
        TIdFTPListingState state;
        const Outcome o = RunBlock(state, b, TIdFTPListKind::MLSD);
        EXPECT_EQ(o.format, "MLST");
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(static_cast<size_t>(o.items), b.dataLines) << "block at line " << b.firstLine;
    }
    // Spot checks from the RFC's example.
    TIdFTPListingState state;
    state.SetListing(IdDecodeListing(ReadBlocks("MLSD.txt")[0].bytes, true, TIdFTPListKind::MLSD), "");
    const TIdFTPListItems& items = state.DirectoryListing();
    ASSERT_EQ(items.Count(), 7);
    EXPECT_EQ(items[0].FileName(), "/iana/assignments");
    EXPECT_EQ(items[0].ItemType, ditDirectory);
    EXPECT_EQ(items[5].FileName(), "character-sets");
    EXPECT_EQ(items[5].Size, 44242);
    EXPECT_EQ(IdFormatDateTime(items[5].ModifiedDateGMT), "1999-02-17 23:04:00.000");
}

} // namespace
