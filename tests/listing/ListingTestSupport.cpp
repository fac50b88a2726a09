/*
 * Feeds table rows and sample files to the listing parsers and compares the resulting items with
 * the values a row gives. A row's lines go through Detect or ParseWith, which leave their items in
 * the fixture's FItems; the count is asserted before the indexed item reaches the shared check.
 * Sample files are split into blocks whose lines have lost their line ends, and Bytes puts CRLF
 * back.
 */
#include "ListingTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

std::string DataDir() { return std::string(QF_SOURCE_DIR) + "/tests/listing/data/"; }

void CheckItem(const TIdFTPListItem& item, const ItemCase& c)
{
    // typeid of a polymorphic reference gives the class of the actual object, so the match is
    // exact: an item of a class derived from the expected one fails.
    if (c.cls) {
        EXPECT_EQ(typeid(item), *c.cls);
    }
    EXPECT_EQ(item.ItemType, c.type);
    EXPECT_EQ(item.FileName(), c.name);
    EXPECT_EQ(item.SizeAvail, c.size >= 0);
    if (c.size >= 0) {
        EXPECT_EQ(item.Size, c.size);
    }
    // Null must be ruled out before the first character is read; null and "" both demand an
    // unavailable date.
    const bool dated = c.date && c.date[0] != '\0';
    EXPECT_EQ(item.ModifiedAvail, dated);
    if (dated) {
        EXPECT_EQ(IdFormatDateTime(item.ModifiedDate), c.date);
    }
}

} // namespace

TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return IdEncodeDate(y, mo, d) + IdEncodeTime(h, mi, s, ms);
}

std::string SampleBlock::Bytes() const
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

std::vector<SampleBlock> ReadSampleBlocks(const std::string& file, SampleBlanks blanks)
{
    std::ifstream in(DataDir() + file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    // One block exists from the start, so lines ahead of the first separator, or of a file without
    // separators, have a place to go.
    std::vector<SampleBlock> blocks(1);
    blocks.back().file = file;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.ends_with("\r"))
            line.pop_back();
        if (line.starts_with("#--- listing ---")) {
            // The index is the block count before this one is added, so the first separator opens
            // block 1.
            blocks.push_back({file, static_cast<int>(blocks.size()), 0, {}});
            continue;
        }
        // The separator test has to come before this one, because a separator starts with "#" too
        // and would be dropped as a comment.
        if (line.starts_with("#") || (blanks == SampleBlanks::Drop && line.empty()))
            continue;
        if (blocks.back().lines.empty())
            blocks.back().firstLine = number;
        blocks.back().lines.push_back(line);
    }
    // Runs after numbering, so remaining blocks keep their index: a file opening with a separator
    // loses block 0 and starts at 1. A block without lines goes as well, since all_of is true for
    // an empty range.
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
    // Directory iteration has no specified order; sorting keeps the result the same on each
    // machine.
    std::sort(files.begin(), files.end());
    return files;
}

std::string SampleKey(const std::string& ident)
{
    std::string key;
    for (char c : ident) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum)
            key += c;
        else if (!key.ends_with("_"))
            key += '_';
    }
    return key;
}

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.ident << " item " << c.index << " (" << c.name << ")"; }

void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.what; }

void ListingTest::CheckDetectedRow(const ItemCase& c)
{
    EXPECT_EQ(Detect(c.lines), c.ident);
    if (c.count >= 0) {
        // A fatal assertion leaves this function, so a short result never reaches the indexing
        // below.
        ASSERT_EQ(FItems.Count(), c.count);
    } else {
        ASSERT_GT(FItems.Count(), c.index);
    }
    CheckItem(FItems[c.index], c);
}

void ListingTest::CheckParsedRow(const ItemCase& c)
{
    ParseWith(c.ident, c.lines);
    if (c.count >= 0) {
        ASSERT_EQ(FItems.Count(), c.count);
    } else {
        ASSERT_GT(FItems.Count(), c.index);
    }
    CheckItem(FItems[c.index], c);
}

TEST_P(DetectedItems, RecognisedAndRead) { CheckDetectedRow(GetParam()); }

TEST_P(ParsedItems, FillTheItem) { CheckParsedRow(GetParam()); }

TEST_P(DetectListings, ChoosesTheLayout)
{
    const DetectCase& c = GetParam();
    EXPECT_EQ(DetectKeepingError(c.lines, c.system), c.expected);
    EXPECT_EQ(FError, "");
    EXPECT_EQ(FItems.Count(), c.items);
}

// Not every test program fills every table.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DetectedItems);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParsedItems);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DetectListings);

TIdFTPListParserRef ParserOf(const std::string& ident)
{
    for (TIdFTPListParserRef cls : IdDefaultFTPListParsers())
        if (cls->GetIdent() == ident)
            return cls;
    return nullptr;
}
