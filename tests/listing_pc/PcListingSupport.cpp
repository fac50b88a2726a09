/*
 * Runs the table-driven checks for single listing lines and for whole listings, and loads sample
 * listings from data files. A line case is parsed by a named parser and its item compared field by
 * field, while a detection case lets the registry choose the parser and then compares the layout,
 * the recorded error and the item count. Both work on the item list that the fixture owns, so the
 * parse or detection call has to come before the checks.
 */
#include "PcListingSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>

TDateTime PcAt(int y, int mo, int d, int h, int mi, int s)
{
    return IdEncodeDate(y, mo, d) + IdEncodeTime(h, mi, s, 0);
}

std::ostream& operator<<(std::ostream& os, const ItemCase& c)
{
    return os << c.ident << ": " << c.line;
}

std::ostream& operator<<(std::ostream& os, const DetectCase& c)
{
    return os << c.what;
}

TEST_P(ItemLines, FillsTheItem)
{
    const ItemCase& c = GetParam();
    TIdFTPListItems& items = ParseWith(c.ident, {c.line});
    ASSERT_EQ(items.Count(), 1);
    const TIdFTPListItem& item = items[0];
    EXPECT_EQ(typeid(item), *c.cls);
    EXPECT_EQ(item.ItemType, c.type);
    EXPECT_EQ(item.FileName(), c.name);
    // Zero is a real size and must be flagged as available; only a negative value means that there
    // is none.
    if (c.size < 0) {
        EXPECT_FALSE(item.SizeAvail);
    } else {
        EXPECT_TRUE(item.SizeAvail);
        EXPECT_EQ(item.Size, c.size);
    }
    if (c.date) {
        EXPECT_TRUE(item.ModifiedAvail);
        EXPECT_EQ(IdFormatDateTime(item.ModifiedDate), c.date);
    } else {
        EXPECT_FALSE(item.ModifiedAvail);
    }
}

TEST_P(DetectListings, ChoosesTheLayout)
{
    const DetectCase& c = GetParam();
    EXPECT_EQ(Detect(c.lines, c.system), c.expected);
    EXPECT_EQ(FError, "");
    EXPECT_EQ(FItems.Count(), c.items);
}

std::vector<std::vector<std::string>> ReadSampleBlocks(const std::string& file)
{
    std::ifstream f(std::string(QF_SOURCE_DIR) + "/tests/listing_pc/data/" + file, std::ios::binary);
    EXPECT_TRUE(f.good()) << file;
    std::vector<std::vector<std::string>> blocks(1);
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // This test must come before the general "#" test, which would otherwise swallow the
        // marker as a comment.
        if (line.starts_with("#--- listing ---")) {
            blocks.emplace_back();
            continue;
        }
        if (line.starts_with("#"))
            continue;
        blocks.back().push_back(line);
    }
    // Drops blocks without text, such as the initial one when a marker opens the file. An
    // unreadable file therefore gives an empty result besides the failed expectation.
    std::erase_if(blocks, [](const std::vector<std::string>& b) {
        return std::all_of(b.begin(), b.end(), [](const std::string& l) { return l.empty(); });
    });
    return blocks;
}
