// Every parser of the registry is asked about every sample listing of another layout.
// A parser that answers true for a foreign sample could take it when the registry order
// changes, so each such claim must be a known overlap of two layouts, and reading the
// sample through the claiming parser must not fail or lose a line.
#include "ListingTestSupport.h"

#include <set>
#include <tuple>

namespace {

struct Claim {
    std::string parser;
    std::string file;
    int block; // SampleBlock::index
    auto operator<=>(const Claim&) const = default;
};

void PrintTo(const Claim& c, std::ostream* os)
{
    *os << "{\"" << c.parser << "\", \"" << c.file << "\", " << c.block << "}";
}

// Claims that are expected because the layouts write the same lines.
const std::set<Claim> kExpectedOverlaps = {
    // Newer Hellsoft servers write Netware's lines exactly: a blank after the type
    // letter and the eight rights letters.
    {"Hellsoft", "Novell_Netware.txt", 0},
    {"Hellsoft", "Novell_Netware.txt", 1},
    {"Hellsoft", "Novell_Netware.txt", 2},
    {"Hellsoft", "Novell_Netware.txt", 3},
};

// The layout a sample file belongs to.
std::string OwnerOf(const std::string& file)
{
    if (file == "MLSD.txt")
        return "MLST";
    for (TIdFTPListParserRef cls : IdDefaultFTPListParsers())
        if (SampleKey(cls->GetIdent()) + ".txt" == file)
            return cls->GetIdent();
    return {};
}

struct Reading {
    TIdStrings names;
    std::string error;
};

Reading ReadWith(TIdFTPListParserRef cls, const TIdStrings& lines)
{
    Reading r;
    TIdFTPListItems items;
    try {
        cls->ParseListing(*cls, lines, items);
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    for (int i = 0; i < items.Count(); ++i)
        r.names.push_back(items[i].FileName());
    return r;
}

TEST_F(ListingTest, ForeignSamplesAreClaimedOnlyWhereLayoutsOverlap)
{
    std::set<Claim> claims;
    int asked = 0;
    for (const std::string& file : SampleFiles()) {
        const std::string owner = OwnerOf(file);
        ASSERT_NE(owner, "") << file;
        // Servers differ in the white lines they send, so both readings are asked.
        for (SampleBlanks blanks : {SampleBlanks::Keep, SampleBlanks::Drop}) {
            for (const SampleBlock& b : ReadSampleBlocks(file, blanks)) {
                for (TIdFTPListParserRef cls : IdDefaultFTPListParsers()) {
                    if (cls->GetIdent() == owner)
                        continue;
                    ++asked;
                    if (!cls->CheckListing(*cls, b.lines, "", true))
                        continue;
                    claims.insert({cls->GetIdent(), file, b.index});
                    SCOPED_TRACE(cls->GetIdent() + " claims " + file + " block at line " + std::to_string(b.firstLine));
                    const Reading own = ReadWith(ParserOf(owner), b.lines);
                    const Reading foreign = ReadWith(cls, b.lines);
                    EXPECT_EQ(foreign.error, "");
                    EXPECT_FALSE(foreign.names.empty());
                    EXPECT_EQ(foreign.names, own.names);
                }
            }
        }
    }
    EXPECT_EQ(claims, kExpectedOverlaps);
    EXPECT_GT(asked, 5000);
}

} // namespace
