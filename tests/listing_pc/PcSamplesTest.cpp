// The public sample listings in tests/listing/data/ (see the Source comments there): each
// block of a layout of this family is detected as that layout (foreign samples:
// ForeignSamplesTest).
#include "ListingTestSupport.h"

#include <set>

namespace {

struct SampleFile {
    const char* file;
    const char* ident;
};

const SampleFile kOwnSamples[] = {
    {"NetManage_Chameleon_Newt.txt", "NetManage Chameleon/Newt"},
    {"EPLF.txt", "EPLF"},
    {"Novell_Netware.txt", "Novell Netware"},
    {"Hellsoft.txt", "Hellsoft"},
    {"OS_2.txt", "OS/2"},
    {"SuperTCP.txt", "SuperTCP"},
};

TEST_F(ListingTest, OwnSamplesAreDetectedAsTheirLayout)
{
    for (const SampleFile& s : kOwnSamples) {
        const auto blocks = ReadSampleBlocks(s.file);
        ASSERT_FALSE(blocks.empty()) << s.file;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(Detect(blocks[i].lines), s.ident) << s.file << " block " << i + 1;
            // No header or footer lines in these samples: one item per line.
            const auto lines = std::count_if(blocks[i].lines.begin(), blocks[i].lines.end(),
                                             [](const std::string& l) { return !l.empty(); });
            EXPECT_EQ(FItems.Count(), lines) << s.file << " block " << i + 1;
            for (int k = 0; k < FItems.Count(); ++k)
                EXPECT_FALSE(FItems[k].FileName().empty()) << FItems[k].Data;
        }
    }
}

} // namespace
