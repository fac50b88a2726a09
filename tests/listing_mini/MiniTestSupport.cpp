/*
 * Reads sample listings from disk and holds the shared check of one listing entry.
 * ReadSampleBlocks cuts a data file into listings, while SampleKey turns a layout identifier into
 * the stem of the file name that belongs to it. The parameterised test gives a whole listing to
 * Detect and then compares the one entry of FItems that the case points at.
 */
#include "MiniTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

std::string DataDir()
{
    return std::string(QF_SOURCE_DIR) + "/tests/listing_mini/data/";
}

} // namespace

std::vector<SampleBlock> ReadSampleBlocks(const std::string& file)
{
    std::ifstream in(DataDir() + file, std::ios::binary);
    // A missing file is reported here and then gives an empty vector.
    EXPECT_TRUE(in.good()) << file;
    std::vector<SampleBlock> blocks(1);
    blocks.back().file = file;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.ends_with("\r"))
            line.pop_back();
        if (line.starts_with("#--- listing ---")) {
            blocks.push_back({file, 0, {}});
            continue;
        }
        if (line.starts_with("#"))
            continue;
        if (blocks.back().lines.empty())
            blocks.back().firstLine = number;
        blocks.back().lines.push_back(line);
    }
    // all_of also holds for a block without lines, so a file that opens with comments and a
    // separator gets no empty first block.
    std::erase_if(blocks, [](const SampleBlock& b) {
        return std::all_of(b.lines.begin(), b.lines.end(), [](const std::string& l) { return l.empty(); });
    });
    return blocks;
}

std::vector<std::string> SampleFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir()))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path().filename().string());
    // directory_iterator promises no order.
    std::sort(files.begin(), files.end());
    return files;
}

std::string SampleKey(const std::string& ident)
{
    // Runs of other characters become one "_".
    std::string key;
    // "CONNECT:Enterprise for UNIX$$" becomes "CONNECT_Enterprise_for_UNIX_": both "$" share one
    // "_".
    for (char c : ident) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum)
            key += c;
        else if (!key.ends_with("_"))
            key += '_';
    }
    return key;
}

void PrintTo(const ItemCase& c, std::ostream* os)
{
    *os << c.ident << " item " << c.index << " (" << c.name << ")";
}

TEST_P(LayoutItems, RecognisedAndRead)
{
    const ItemCase& c = GetParam();
    EXPECT_EQ(Detect(c.listing), c.ident);
    // Ends the test on a wrong count, before index could reach past the list.
    ASSERT_EQ(FItems.Count(), c.count);
    const TIdFTPListItem& item = FItems[c.index];
    EXPECT_EQ(item.ItemType, c.type);
    EXPECT_EQ(item.FileName(), c.name);
    EXPECT_EQ(item.SizeAvail, c.size >= 0);
    if (c.size >= 0) {
        EXPECT_EQ(item.Size, c.size);
    }
    EXPECT_EQ(item.ModifiedAvail, c.date[0] != '\0');
    if (c.date[0] != '\0') {
        EXPECT_EQ(IdFormatDateTime(item.ModifiedDate), c.date);
    }
}
