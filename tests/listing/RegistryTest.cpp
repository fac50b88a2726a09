/*
 * Exercises the shared table of listing parsers: its order, adding and removing entries, lookup by
 * name, and detection for name-only, fact and unknown listings. Detection and parsing run through
 * the free functions, which consult the table, or straight on one parser reference. Two small
 * parsers declared here give the header base classes something to drive. Because the table
 * outlives a single test, the tests use a fixture that puts the default one back afterwards.
 * FItems receives the parsed items that the assertions then read.
 */
#include "ListingTestSupport.h"

#include "IdFTPLPUnix.h"
#include "IdFTPLPWindowsNT.h"
#include "IdFTPListErrors.h"

namespace {

// A header format as the family files will write them.
class TestHeaderParser : public TIdFTPListBaseHeader {
public:
    // CheckListing returns this text when the parser is chosen, so the header test below compares
    // against it.
    static std::string GetIdent() { return "Test Header"; }
    // Compares the start of the line, so further column titles after "Name Size" would still count
    // as this header.
    static bool IsHeader(const std::string& line) { return line.starts_with("Name Size"); }
    // The prefix leaves the number free: "Total of 1" matches, and the header test expects no item
    // for it.
    static bool IsFooter(const std::string& line) { return line.starts_with("Total of"); }
    // Takes the first column as the name and leaves the remainder in Data; "a 1" gives the name
    // "a". It accepts whatever it is handed, so keeping headers, rules and footers out of the
    // items is up to the base class.
    static bool ParseLine(TIdFTPListItem& item, const std::string&)
    {
        std::string rest = item.Data;
        item.SetFileName(IdFetchColumn(rest));
        item.Data = rest;
        return true;
    }
};

// Has no ParseLine, since the test asks it to detect a listing but not to read one.
class TestHeaderOptParser : public TIdFTPListBaseHeaderOpt {
public:
    static std::string GetIdent() { return "Test Opt"; }
    // Needs the whole line to match, so "alt x" can be accepted only through CheckListingAlt.
    static bool IsHeader(const std::string& line) { return line == "HEADER"; }
    static bool CheckListingAlt(const TIdListingLines& lines, const std::string&, bool)
    {
        // The empty check has to come first, because lines[0] needs at least one line.
        return !lines.empty() && lines[0].starts_with("alt");
    }
};

// Restores the standard table after tests that change the registry.
class RegistryTest : public ListingTest {
protected:
    // Runs after a failed ASSERT as well, so a test that stops halfway does not hand its changed
    // table to the next one.
    void TearDown() override
    {
        IdSetFTPListParsers(IdDefaultFTPListParsers());
        ListingTest::TearDown();
    }
};

TEST_F(RegistryTest, StandardOrder)
{
    TIdStrings idents;
    for (TIdFTPListParserRef cls : GParserList())
        idents.push_back(cls->GetIdent());
    // The 58 identifiers in detection order; names only and facts come first.
    // clang-format off
    const TIdStrings detailed = {
        "AS400", "Bull GCOS7", "Bull GCOS8", "NetManage Chameleon/Newt", "Cisco IOS", "Distinct TCP/IP", "EPLF",
        "Novell Netware", "Hellsoft", "IE-FTPListStyleLong", "IE-FTPListStyleShort", "IE-FTPListStyleFileName",
        "IE-FTPListStyleLibrary", "KA9Q", "MicroWare OS-9", "LISTF", "With POSIX", "MUSIC/SP", "MVS",
        "MVS:  Partitioned Data Set", "MVS:  JES Queue Interface 1", "MVS:  JES Queue Interface 2",
        "NCSA for MS-DOS (CU/TCP)", "NCSA for MACOS", "Novell Netware Print Services for Unix:  DOS Namespace",
        "Novell Netware Print Services for Unix:  NFS Namespace", "OS/2", "PC-NFSD", "PC/TCP ftpsrv.exe",
        "Connect:Express for OS/390", "CONNECT:Enterprise for UNIX", "CONNECT:Enterprise for UNIX$$",
        "CONNECT:Enterprise for UNIX ROOT", "Stratus VOS", "SuperTCP", "Tandem NonStop Guardian", "TOPS20", "TSX+",
        "Unisys Clearpath", "Unix", "Unitree", "VM Virtual Reader", "VM/BFS", "VM/CMS", "VMS", "VSE:  Library",
        "VSE:  PowerQueue", "VSE:  Root Directory", "VSE:  Sublibrary", "VSE:  VSAM Catalog", "VSE:  VTOC",
        "Wind River VxWorks", "WfFTP", "Windows NT", "WinQVT/NET", "Xercom Micro RTOS"};
    // clang-format on
    TIdStrings all = {"NLST", "MLST"};
    // The two leading entries are kept apart from detailed because EnumFTPListParsers is expected
    // to leave them out. One list can then serve both comparisons.
    all.insert(all.end(), detailed.begin(), detailed.end());
    EXPECT_EQ(idents, all);
    TIdStrings listed;
    EnumFTPListParsers(listed);
    EXPECT_EQ(listed, detailed);
    // These 56 and the two entries before them make up the 58 of the whole table.
    EXPECT_EQ(listed.size(), 56u);
}

TEST_F(RegistryTest, NameListsTakeEverythingWithoutDetails)
{
    // The first line is a complete Unix entry on purpose: with details off it has to be kept whole
    // as a name, not split into columns.
    const TIdStrings lines = {"-rw-r--r-- 1 u g 1 Jan  1  2001 a", "", "b c"};
    std::string format;
    TIdFTPListParserRef cls = nullptr;
    EXPECT_TRUE(CheckListParseCapa(lines, FItems, format, cls, "UNIX Type: L8", false));
    EXPECT_EQ(format, "NLST");
    EXPECT_EQ(cls, QF_LIST_PARSER(TIdFTPLPNList));
    // Three lines give two items, as the empty one makes none.
    ASSERT_EQ(FItems.Count(), 2);
    EXPECT_EQ(FItems[0].FileName(), lines[0]);
    EXPECT_EQ(FItems[0].ItemType, ditFile);
    // A bare name says nothing about size or date, so both must be flagged as unavailable.
    EXPECT_FALSE(FItems[0].SizeAvail);
    EXPECT_FALSE(FItems[0].ModifiedAvail);
    EXPECT_EQ(FItems[1].FileName(), "b c");
}

TEST_F(RegistryTest, UnrecognisedListingIsEmpty)
{
    // Leaves an item, a format text and a parser from "before". Failed detection has to clear all
    // three, not just return false.
    FItems.Add();
    std::string format = "stale";
    TIdFTPListParserRef cls = QF_LIST_PARSER(TIdFTPLPUnix);
    EXPECT_FALSE(CheckListParseCapa({"what is this", "no idea"}, FItems, format, cls, "", true));
    EXPECT_EQ(format, "");
    EXPECT_EQ(cls, nullptr);
    EXPECT_EQ(FItems.Count(), 0);
    EXPECT_EQ(CheckListing({"what is this"}), "");
    EXPECT_EQ(CheckListing({"-rw-r--r-- 1 u g 1 Jan  1  2001 a"}), "Unix");
}

TEST_F(RegistryTest, NoDetailedParserRegistered)
{
    // Leave only the name-list and fact parsers.
    const TIdFTPListParserList all = GParserList();
    // Walks the copy because unregistering changes the table, and a container must not shrink
    // under its own range loop.
    for (TIdFTPListParserRef cls : all) {
        const std::string ident = cls->GetIdent();
        if (ident != "NLST" && ident != "MLST")
            UnregisterFTPListParser(cls);
    }
    std::string format;
    TIdFTPListParserRef cls = nullptr;
    // Caught by hand so that the message can be compared; ADD_FAILURE covers the case where the
    // call returns normally.
    try {
        CheckListParseCapa({"x"}, FItems, format, cls, "", true);
        ADD_FAILURE() << "no error";
    } catch (const EIdFTPListParseError& e) {
        EXPECT_EQ(e.Message, "No FTP list parsers have been registered.");
    }
    // Name lists still work.
    EXPECT_TRUE(CheckListParseCapa({"x"}, FItems, format, cls, "", false));
    EXPECT_EQ(FItems.Count(), 1);
}

TEST_F(RegistryTest, RegisterAppendsAndUnregisterRemovesTheFirst)
{
    const TIdFTPListParserRef unix = QF_LIST_PARSER(TIdFTPLPUnix);
    // Unix is in the default table already. Registering does not look for duplicates, so the count
    // goes from 1 to 2.
    RegisterFTPListParser(unix);
    EXPECT_EQ(std::count(GParserList().begin(), GParserList().end(), unix), 2);
    UnregisterFTPListParser(unix);
    ASSERT_EQ(std::count(GParserList().begin(), GParserList().end(), unix), 1);
    EXPECT_EQ(GParserList().back(), unix); // the earlier one went
    UnregisterFTPListParser(unix);
    EXPECT_EQ(std::count(GParserList().begin(), GParserList().end(), unix), 0);
}

TEST_F(RegistryTest, ParseByName)
{
    // Gives the unknown format name something to clear: the call reports true, yet the list must
    // end up empty.
    FItems.Add();
    EXPECT_TRUE(ParseListing({"x"}, FItems, "No Such Format"));
    EXPECT_EQ(FItems.Count(), 0);
    EXPECT_TRUE(ParseListing({"type=file; x"}, FItems, "MLST"));
    EXPECT_EQ(FItems.Count(), 1);
    EXPECT_TRUE(ParseListing({"type=file; x"}, FItems, "mlst")); // letter case counts
    // Zero shows that "mlst" was treated like an unknown name: the call still returned true, but
    // the item from the call before is gone.
    EXPECT_EQ(FItems.Count(), 0);
    std::string format;
    // Unlike ParseListing, CheckListParse gets no format name; it detects the format and hands the
    // name back.
    EXPECT_TRUE(CheckListParse({"type=dir; d"}, FItems, format, true));
    EXPECT_EQ(format, "MLST");
    EXPECT_EQ(FItems[0].ItemType, ditDirectory);
    EXPECT_TRUE(CheckListParse({"-rw-r--r-- 1 u g 1 Jan  1  2001 a"}, FItems, format));
    EXPECT_EQ(format, "Unix");
}

TEST_F(RegistryTest, HeaderBaseSkipsHeadersRulesAndFooters)
{
    const TIdFTPListParserRef cls = QF_LIST_PARSER(TestHeaderParser);
    RegisterFTPListParser(cls);
    // Blank lines, the header, the rules "---- ----" and "+-+" and the footer make no items, which
    // leaves "a 1" and "b 2". The second stands after the footer, so a footer is skipped and does
    // not end the listing.
    const TIdStrings lines = {"", "Name Size", "---- ----", "a 1", "  ", "Total of 1", "b 2", "+-+"};
    EXPECT_TRUE(cls->CheckListing(*cls, lines, "", true));
    // The order counts: an ordinary line ahead of the header rules the format out.
    EXPECT_FALSE(cls->CheckListing(*cls, {"a 1", "Name Size"}, "", true));
    // Blank lines and rules are passed over, but without a header they prove nothing.
    EXPECT_FALSE(cls->CheckListing(*cls, {" ", "---"}, "", true));
    // The test parser sits at the end of the table, so this also shows that no standard format
    // claims these lines.
    EXPECT_EQ(CheckListing(lines), "Test Header");
    std::string format;
    TIdFTPListParserRef chosen = nullptr;
    ASSERT_TRUE(CheckListParseCapa(lines, FItems, format, chosen, "", true));
    ASSERT_EQ(FItems.Count(), 2);
    EXPECT_EQ(FItems[0].FileName(), "a");
    EXPECT_EQ(FItems[1].FileName(), "b");

    // Not registered: the calls go straight to the parser. They cover a header, the alternative
    // check, and neither of the two.
    const TIdFTPListParserRef opt = QF_LIST_PARSER(TestHeaderOptParser);
    EXPECT_TRUE(opt->CheckListing(*opt, {"HEADER", "x"}, "", true));
    EXPECT_TRUE(opt->CheckListing(*opt, {"alt x"}, "", true));
    EXPECT_FALSE(opt->CheckListing(*opt, {"x"}, "", true));
}

TEST_F(RegistryTest, DefaultParseKeepsLinesItCannotRead)
{
    // The plain base parses nothing but still makes one item per non-empty line.
    const TIdFTPListParserRef base = QF_LIST_PARSER(TIdFTPListBase);
    EXPECT_TRUE(base->ParseListing(*base, {"a", "", "b"}, FItems));
    ASSERT_EQ(FItems.Count(), 2);
    // The unread text stays in Data while the name stays empty, so nothing of the line is lost.
    EXPECT_EQ(FItems[1].Data, "b");
    EXPECT_EQ(FItems[1].FileName(), "");
    // The attribute letters are accepted in upper case; the same letters in lower case are
    // refused.
    EXPECT_TRUE(TIdFTPLPBaseDos::IsValidAttr("RASH"));
    EXPECT_FALSE(TIdFTPLPBaseDos::IsValidAttr("rash"));
}

} // namespace
