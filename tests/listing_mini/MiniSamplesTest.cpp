// The public sample listings (tests/listing/data/, sources in their comments): the layouts
// of this group recognise their own samples (foreign samples: ForeignSamplesTest).
#include "ListingTestSupport.h"

#include <set>

namespace {

const std::set<std::string> kGroup = {"IE-FTPListStyleLong",
                                      "IE-FTPListStyleShort",
                                      "IE-FTPListStyleFileName",
                                      "IE-FTPListStyleLibrary",
                                      "KA9Q",
                                      "MicroWare OS-9",
                                      "LISTF",
                                      "With POSIX",
                                      "MUSIC/SP",
                                      "CONNECT:Enterprise for UNIX",
                                      "CONNECT:Enterprise for UNIX$$",
                                      "CONNECT:Enterprise for UNIX ROOT",
                                      "TOPS20",
                                      "TSX+",
                                      "VMS",
                                      "Wind River VxWorks",
                                      "Xercom Micro RTOS"};

// Sample files of this group whose listings hold no header line, which their layout
// needs for recognition: FileZilla's test suite keeps single entry lines only.
const std::set<std::string> kHeaderless = {"MicroWare_OS_9.txt", "Wind_River_VxWorks.txt"};

std::string IdentOfFile(const std::string& file)
{
    for (const std::string& ident : kGroup)
        if (SampleKey(ident) + ".txt" == file)
            return ident;
    return {};
}

// Each VMS entry has exactly one line with a ";" (the name's version), whether its
// details follow on that line or the next; directories are the .DIR files.
void CheckVMSEntries(const TIdStrings& lines, const TIdFTPListItems& items)
{
    TIdStrings names;
    for (const std::string& line : lines)
        if (line.find(';') != std::string::npos)
            names.push_back(line);
    ASSERT_EQ(static_cast<size_t>(items.Count()), names.size());
    for (int i = 0; i < items.Count(); ++i) {
        EXPECT_EQ(items[i].ItemType == ditDirectory, names[i].find(".DIR;") != std::string::npos) << names[i];
        EXPECT_TRUE(names[i].starts_with(items[i].Data.substr(0, names[i].find(';')))) << names[i];
    }
}

TEST_F(ListingTest, GroupSamplesAreRecognisedAsTheirOwnLayout)
{
    int checked = 0;
    for (const std::string& file : SampleFiles()) {
        const std::string ident = IdentOfFile(file);
        if (ident.empty() || kHeaderless.contains(file))
            continue;
        for (const SampleBlock& b : ReadSampleBlocks(file)) {
            SCOPED_TRACE(file + " block at line " + std::to_string(b.firstLine));
            EXPECT_EQ(Detect(b.lines), ident);
            ASSERT_GT(FItems.Count(), 0);
            for (int i = 0; i < FItems.Count(); ++i)
                EXPECT_FALSE(FItems[i].FileName().empty()) << FItems[i].Data;
            if (ident == "VMS")
                CheckVMSEntries(b.lines, FItems);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 15); // VMS 10, Connect:Enterprise 3, LISTF 1, With POSIX 1
}

// With their header line the entry lines of those samples are recognised.
TEST_F(ListingTest, HeaderlessSamplesWithTheirHeader)
{
    TIdStrings os9 = ReadSampleBlocks("MicroWare_OS_9.txt")[0].lines;
    os9.insert(os9.begin(), {"                           Directory of /h0/FTP  10:22:01",
                             " Owner    Last modified  Attributes Sector Bytecount Name",
                             "-------   -------------  ---------- ------ --------- ----"});
    EXPECT_EQ(Detect(os9), "MicroWare OS-9");
    ASSERT_EQ(FItems.Count(), 1);
    EXPECT_EQ(FItems[0].FileName(), "51-OS-9 dir");
    EXPECT_EQ(FItems[0].ItemType, ditDirectory);
    EXPECT_EQ(FItems[0].Size, 85920);
    EXPECT_EQ(IdFormatDateTime(FItems[0].ModifiedDate), "2007-03-29 10:26:00.000");

    for (const SampleBlock& b : ReadSampleBlocks("Wind_River_VxWorks.txt")) {
        TIdStrings vx = b.lines;
        vx.insert(vx.begin(),
                  {"  size          date       time       name", "--------       ------     ------    --------"});
        vx.push_back("value = 0 = 0x0");
        EXPECT_EQ(Detect(vx), "Wind River VxWorks");
        ASSERT_EQ(FItems.Count(), 1);
        EXPECT_EQ(FItems[0].ItemType, ditDirectory);
        EXPECT_EQ(FItems[0].Size, 2048);
        EXPECT_EQ(IdFormatDateTime(FItems[0].ModifiedDate), "1998-02-28 05:23:30.000");
    }
}

} // namespace
