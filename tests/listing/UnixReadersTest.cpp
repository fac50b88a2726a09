// The Unix parser reads the common line shape in one pass and every other shape with its
// general reader: for each line the one pass takes, both must fill the item alike.
#include "ListingTestSupport.h"

#include "IdException.h"
#include "IdFTPLPUnix.h"
#include "IdFTPListing.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::vector<std::string> SplitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    const TIdListingLines split = IdSplitListingLines(bytes);
    for (size_t i = 0; i < split.size(); ++i)
        lines.push_back(split[i]);
    return lines;
}

// Every line of the sample listings and of the fuzz corpus.
std::vector<std::string> SampleLines()
{
    std::vector<std::string> lines;
    for (const char* file : {"Unix.txt", "MLSD.txt", "Windows_NT.txt"})
        for (const SampleBlock& block : ReadSampleBlocks(file))
            for (const std::string& line : block.lines)
                lines.push_back(line);
    const std::filesystem::path corpus = std::filesystem::path(QF_SOURCE_DIR) / "tests/fuzz/corpus/fuzz_listing";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!bytes.empty())
            for (const std::string& line : SplitLines(bytes.substr(1))) // the first byte holds options
                lines.push_back(line);
    }
    return lines;
}

// Lines near the edges of the one-pass reader: every month spelling, impossible days,
// odd times and years, links, type markers, names with blanks.
std::vector<std::string> EdgeLines()
{
    std::vector<std::string> lines;
    const char* perms[] = {"-rw-r--r--", "drwxr-xr-x", "lrwxrwxrwx", "crw-rw-rw-", "-rwsr-S--T", "Drwx------"};
    const char* months[] = {"Jan", "feb", "MAR", "Apr", "May", "Jun", "Jul", "Aug",
                            "Sep", "Oct", "Nov", "Dec", "Foo", "Mär", "Sept"};
    const char* lasts[] = {"10:42", "00:00", "23:59", "24:00", "9:05", "12:5",
                           "2019",  "1970",  "0000",  "99999", "1:2:3"};
    const char* names[] = {"file.txt", "a b  c", "dir/", "run*", "link -> target", "up -> ../x/", "-> x", "."};
    const char* links[] = {"1", "0", "12", "0123", "4294967296"};
    const char* sizes[] = {"0", "4096", "999999999999999999", "9999999999999999999", "12,"};
    int k = 0;
    char line[256];
    for (const char* perm : perms)
        for (const char* month : months)
            for (int day : {0, 1, 15, 29, 30, 31, 32})
                for (const char* last : lasts) {
                    ++k;
                    std::snprintf(line, sizeof line, "%s %4s user grp %12s %s %2d %5s %s", perm, links[k % 5],
                                  sizes[k % 5], month, day, last, names[k % 8]);
                    lines.push_back(line);
                }
    return lines;
}

void ExpectSameItem(const TIdUnixFTPListItem& plain, const TIdUnixFTPListItem& general, const std::string& where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(plain.ItemType, general.ItemType);
    EXPECT_EQ(plain.FileName(), general.FileName());
    EXPECT_EQ(plain.LocalFileName(), general.LocalFileName());
    EXPECT_EQ(plain.Size, general.Size);
    EXPECT_EQ(plain.SizeAvail, general.SizeAvail);
    EXPECT_EQ(plain.ModifiedAvail, general.ModifiedAvail);
    EXPECT_EQ(IdFormatDateTime(plain.ModifiedDate), IdFormatDateTime(general.ModifiedDate));
    EXPECT_EQ(plain.ModifiedDateGMT, general.ModifiedDateGMT);
    EXPECT_EQ(plain.PermissionDisplay, general.PermissionDisplay);
    EXPECT_EQ(plain.OwnerPermissions, general.OwnerPermissions);
    EXPECT_EQ(plain.GroupPermissions, general.GroupPermissions);
    EXPECT_EQ(plain.OtherPermissions, general.OtherPermissions);
    EXPECT_EQ(plain.OwnerName, general.OwnerName);
    EXPECT_EQ(plain.GroupName, general.GroupName);
    EXPECT_EQ(plain.LinkCount, general.LinkCount);
    EXPECT_EQ(plain.LinkedItemName, general.LinkedItemName);
    EXPECT_EQ(plain.BlockCount, general.BlockCount);
    EXPECT_EQ(plain.Inode, general.Inode);
    EXPECT_EQ(plain.Data, general.Data);
}

class UnixReaders : public ListingTest {};

TEST_F(UnixReaders, OnePassAndGeneralReaderAgree)
{
    std::vector<std::string> lines = SampleLines();
    const size_t samples = lines.size();
    for (std::string& line : EdgeLines())
        lines.push_back(std::move(line));
    size_t taken = 0, takenSamples = 0;
    // Year guessing depends on "now": around the turn of the year and on a leap day too.
    for (const TDateTime now :
         {At(2024, 6, 15, 12, 0, 0), At(2024, 1, 1, 0, 30, 0), At(2023, 12, 31, 23, 0, 0), At(2024, 2, 29, 12, 0, 0)}) {
        Pin(now);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string path = i % 7 == 0 ? "sub" : "";
            TIdUnixFTPListItem plain, general;
            plain.Data = lines[i];
            general.Data = lines[i];
            bool read = false;
            std::string plainError, generalError;
            try {
                read = TIdFTPLPUnix::ParsePlainLine(plain, path);
            } catch (const EIdException& e) {
                plainError = e.ClassName();
            }
            const std::string where = "line \"" + lines[i] + "\" now " + IdFormatDateTime(now);
            if (!read && plainError.empty()) {
                // Not taken: the item is as it was.
                ExpectSameItem(plain, general, where);
                continue;
            }
            ++taken;
            takenSamples += i < samples;
            try {
                EXPECT_TRUE(TIdFTPLPUnix::ParseGeneralLine(general, path)) << where;
            } catch (const EIdException& e) {
                generalError = e.ClassName();
            }
            EXPECT_EQ(plainError, generalError) << where;
            ExpectSameItem(plain, general, where);
        }
    }
    // The comparison means something only where the one pass reads many lines.
    EXPECT_GT(takenSamples, 40u);
    EXPECT_GT(taken, 2000u);
}

} // namespace
