// The public sample listings in data/ (see the Source comments there): each block of a
// layout of this family is detected as that layout, and no block of any other layout is
// claimed by one of this family's parsers.
#include "PcListingSupport.h"

#include <filesystem>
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

const std::set<std::string> kFamily = {"NetManage Chameleon/Newt",
                                       "Cisco IOS",
                                       "Distinct TCP/IP",
                                       "EPLF",
                                       "Novell Netware",
                                       "Hellsoft",
                                       "NCSA for MS-DOS (CU/TCP)",
                                       "NCSA for MACOS",
                                       "Novell Netware Print Services for Unix:  DOS Namespace",
                                       "Novell Netware Print Services for Unix:  NFS Namespace",
                                       "OS/2",
                                       "PC-NFSD",
                                       "PC/TCP ftpsrv.exe",
                                       "SuperTCP",
                                       "WfFTP",
                                       "WinQVT/NET"};

TEST_F(PcListingTest, OwnSamplesAreDetectedAsTheirLayout)
{
    for (const SampleFile& s : kOwnSamples) {
        const auto blocks = ReadSampleBlocks(s.file);
        ASSERT_FALSE(blocks.empty()) << s.file;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(Detect(blocks[i]), s.ident) << s.file << " block " << i + 1;
            // No header or footer lines in these samples: one item per line.
            const auto lines = std::count_if(blocks[i].begin(), blocks[i].end(), [](const std::string& l) {
                return !l.empty();
            });
            EXPECT_EQ(FItems.Count(), lines) << s.file << " block " << i + 1;
            for (int k = 0; k < FItems.Count(); ++k)
                EXPECT_FALSE(FItems[k].FileName().empty()) << FItems[k].Data;
        }
    }
}

TEST_F(PcListingTest, OtherLayoutsSamplesAreNotClaimed)
{
    std::set<std::string> own;
    for (const SampleFile& s : kOwnSamples)
        own.insert(s.file);
    int checked = 0;
    const std::filesystem::path dir = std::filesystem::path(QF_SOURCE_DIR) / "tests/listing_pc/data";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() != ".txt" || own.contains(file))
            continue;
        const auto blocks = ReadSampleBlocks(file);
        for (size_t i = 0; i < blocks.size(); ++i) {
            const std::string format = Detect(blocks[i]);
            EXPECT_FALSE(kFamily.contains(format)) << file << " block " << i + 1 << " taken by " << format;
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
}

} // namespace
