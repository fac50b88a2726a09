/*
 * Runs the parse command in process on string streams and compares exit code, output and error
 * text. The output starts with the format identifier, empty if no parser fits, followed by one
 * tab-separated line per item: type, name, local name, size, date, permissions and link target,
 * with "-" for a missing size or date. Most tests go through RunParse; the size limit and the
 * parser list are tested by calling their functions directly.
 */
#include "ListingTestSupport.h"
#include <algorithm>

#include "IdFTPListing.h"
#include "ParseCommand.h"

#include <sstream>

namespace {

struct Result {
    int code;
    std::string out, err;
};

Result RunParse(const std::vector<std::string>& args, const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = QfRunParse(args, in, out, err);
    return {code, out.str(), err.str()};
}

// Dates without a year are completed from this moment, so "Jan  5 10:20" reads as 2024 on whatever
// day the test runs.
const std::string kNow = "2024-06-15 12:00:00";

TEST(ParseCommand, PrintsFormatThenOneLinePerItem)
{
    const Result r =
        RunParse({"--now", kNow}, "total 3\r\n"
                                  "drwxr-xr-x   2 user     staff        4096 Jan  5 10:20 src\r\n"
                                  "lrwxrwxrwx   1 root     root           11 Feb 29  2003 lib -> usr/lib/\r\n"
                                  "-rw-r--r--   1 user     staff        1234 Mar 17  2003 READ\tME\r\n");
    EXPECT_EQ(r.code, 0);
    // The "total" line makes no item. The slash ending the link target makes it a linkdir and is
    // then dropped, and 29 February 2003, which does not exist, becomes the 28th. A tab inside a
    // name is printed as a backslash and t, so the columns stay intact.
    EXPECT_EQ(r.out, "Unix\n"
                     "dir\tsrc\tsrc\t4096\t2024-01-05 10:20:00.999\tdrwxr-xr-x\t\n"
                     "linkdir\tlib\tlib\t11\t2003-02-28 00:00:00.999\tlrwxrwxrwx\tusr/lib\n"
                     "file\tREAD\\tME\tread\\tme\t1234\t2003-03-17 00:00:00.999\t-rw-r--r--\t\n");
    EXPECT_EQ(r.err, "");
}

TEST(ParseCommand, NamesOnlyAndMlsd)
{
    // Each line is one whole name here, blanks included.
    Result r = RunParse({"--names-only"}, "a b\nc\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "NLST\nfile\ta b\ta b\t-\t-\t\t\nfile\tc\tc\t-\t-\t\t\n");

    r = RunParse({"--mlsd", "--now", kNow}, "type=OS.unix=slink:/srv;perm=r; data\r\ntype=dir; d\r\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "MLST\nlink\tdata\tdata\t-\t-\tr\t/srv\ndir\td\td\t-\t-\t\t\n");
}

TEST(ParseCommand, SystemDescriptionAndUnknownListing)
{
    // A system description alone does not force a format: the identifier stays empty and the exit
    // code is still 0.
    const Result r = RunParse({"--system", "UNIX Type: L8"}, "nothing to see\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "\n");
    EXPECT_EQ(RunParse({}, "").out, "\n");
}

TEST(ParseCommand, AnUnreadableLineIsLeftOut)
{
    const Result r = RunParse({"--now", kNow}, "10-25-01  10:53AM       <DIR>          tmp\n");
    EXPECT_EQ(r.out, "Windows NT\ndir\ttmp\ttmp\t-\t2001-10-25 10:53:00.000\t\t\n");

    // The middle line ends after its time and has no name; it is skipped while its neighbours are
    // printed.
    const Result e = RunParse({"--now", kNow}, "-rw-r--r-- 1 u g 1 Jan  1  2001 a\n-rw-r--r-- 1 u g 10 Jan 5 10:20\n"
                                               "-rw-r--r-- 1 u g 1 Jan  1  2001 b\n");
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.out, "Unix\nfile\ta\ta\t1\t2001-01-01 00:00:00.999\t-rw-r--r--\t\n"
                     "file\tb\tb\t1\t2001-01-01 00:00:00.999\t-rw-r--r--\t\n");
}

// A listing whose items would take it past its limit prints the size error and no items
// (they were given back), instead of parsing again.
TEST(ParseCommand, AListingTooLargeToParsePrintsTheSizeError)
{
    // The text stops just past 512 KiB, well under the 1 MiB limit set below, so it is the items
    // that exceed it.
    std::string bytes;
    for (int i = 0; bytes.size() < 512 * 1024; ++i)
        bytes += "-rw-r--r-- 1 u g 1 Jan  1  2001 f" + std::to_string(i) + "\n";
    TIdFTPListingState state;
    state.SetMaxBytes(1024 * 1024);
    state.SetListing(IdDecodeListing(bytes, true, TIdFTPListKind::NList), "");
    std::ostringstream out;
    EXPECT_EQ(QfPrintListing(state, out), 2);
    EXPECT_EQ(out.str(), "\nerror: EIdFTPListTooLarge: Directory listing too large (more than 1 MiB).\n");
}

TEST(ParseCommand, ReadsAFile)
{
    // The input stream is empty, so the format found must come from the file.
    const std::string path = std::string(QF_SOURCE_DIR) + "/tests/listing/data/Windows_NT.txt";
    const Result r = RunParse({path}, "");
    EXPECT_EQ(r.code, 0);
    // Its comment lines give no verdict; the entry lines do.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Windows NT");
    EXPECT_EQ(RunParse({"/no/such/file"}, "").code, 1);
}

TEST(ParseCommand, BadArguments)
{
    // In turn: a missing value, an unreadable moment, two modes that exclude each other, an
    // unknown option and a second path.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--now"}, {"--now", "yesterday"}, {"--names-only", "--mlsd"}, {"--bogus"}, {"a", "b"}}) {
        const Result r = RunParse(args, "");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("usage: parse"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST(ParseCommand, ParsersListsTheDetailedFormats)
{
    std::ostringstream out;
    EXPECT_EQ(QfRunParsers(out), 0);
    // One identifier a line, in registry order: the 56 detailed formats.
    const std::string text = out.str();
    // Counting line ends also requires one after the last identifier. A newly registered detailed
    // format changes this number.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 56);
    EXPECT_EQ(text.rfind("AS400\nBull GCOS7\n", 0), 0u);
    // The line ends around the names force whole-line matches, and the neighbours fix the order.
    EXPECT_NE(text.find("\nUnisys Clearpath\nUnix\nUnitree\nVM Virtual Reader\n"), std::string::npos);
    EXPECT_NE(text.find("\nWfFTP\nWindows NT\nWinQVT/NET\nXercom Micro RTOS\n"), std::string::npos);
}

} // namespace
