/*
 * Pins down how host profiles reach the disk and come back: seven fields are joined to a record,
 * KRYPT scrambles the record, and the hosts file holds one scrambled line per record. KRYPT moves
 * a byte down by one under an odd key byte and up by one under an even one, then reverses the
 * text; UNKRYPT undoes both. Expected file contents are mostly built with Key, so they hold only
 * while the settings name no other scramble key.
 */
#include "TzTestEnv.h"

#include "Tz_hosts.h"
#include "Tz_ini.h"
#include "Tz_text.h"

#include <QDir>

namespace {

const std::string Key = TzDefaultScrambleKey; // Q M W odd, R T even, K odd, V B even, 7 odd

TEST(Krypt, ShiftsByKeyParityAndReverses)
{
    EXPECT_EQ(KRYPT("A", Key), "@");                   // 'Q' is odd: -1
    EXPECT_EQ(KRYPT("AB", Key), "A@");                 // the second byte ('M', odd) comes first
    // The first three bytes go down by one, d goes up to e, and the reversal puts that e in front.
    EXPECT_EQ(KRYPT("abcd", Key), "eba`");             // 'R' is even: +1
    EXPECT_EQ(KRYPT("aaaaaaaaaa", Key), "``bb`bb```"); // the tenth byte uses 'Q' again
    EXPECT_EQ(KRYPT(" ", Key), "\x1f");                // space under an odd key byte
    EXPECT_EQ(UNKRYPT("\x1f", Key), " ");
    EXPECT_EQ(KRYPT("a\x01\x7f", Key), std::string("\x7e\x01`", 3)); // bytes below 32 pass unchanged
}

TEST(Krypt, EmptyKeyChangesNothing)
{
    const std::string t = std::string("Hallo \x01\xff\x1f", 9);
    EXPECT_EQ(KRYPT(t, ""), t);
    EXPECT_EQ(UNKRYPT(t, ""), t);
}

// KRYPT leaves 31 alone because it is below 32, but it also turns a space into 31 under an odd key
// byte. UNKRYPT cannot tell the two apart and returns a space, so a plain 31 is lost.
TEST(Krypt, RoundTripForEveryByteExcept31And255)
{
    std::string all;
    for (int b = 0; b < 255; ++b)
        if (b != 31)
            all += char(b);
    // A (65, odd) shifts down throughout and B (66, even) shifts up; the last key starts with
    // bytes above 127, whose parity must count too: 0xc3 is odd, 0xa4 even.
    for (const std::string& key : {Key, std::string("A"), std::string("B"), std::string("\xc3\xa4z")}) {
        EXPECT_EQ(UNKRYPT(KRYPT(all, key), key), all) << key;
        EXPECT_EQ(KRYPT(all, key).size(), all.size());
    }
    // The byte that gets lost stands under an odd key byte in each case: Q for the first two
    // texts, W for the third.
    for (const char* odd : {"\xff", "\x1f", "ab\xff"})
        EXPECT_NE(UNKRYPT(KRYPT(odd, Key), Key), odd);
}

TEST(HostProfile, SevenFieldsSeparatedByCharacterOne)
{
    TzHostProfile p{"ftp.example.org", "anna", "geheim", "/pub", "/home/anna", "*.txt", "*"};
    const std::string record = p.ToRecord();
    // The literal is split after \x01 because the a of anna would otherwise be read as another hex
    // digit.
    EXPECT_EQ(record, "ftp.example.org\x01"
                      "anna\x01geheim\x01/pub\x01/home/anna\x01*.txt\x01*");
    EXPECT_EQ(GetFieldsCount(TzSepRecord, record), 7);
    EXPECT_EQ(TzHostProfile::FromRecord(record), p);
    // A short record is accepted; the fields past its end come out empty.
    EXPECT_EQ(TzHostProfile::FromRecord("host\x01user"), (TzHostProfile{"host", "user", "", "", "", "", ""}));
}

using TzHosts = TzTempEnv;

TEST_F(TzHosts, StoredLineHasTheRecordsLengthAndReadsBack)
{
    const std::string record = TzHostProfile{"h", "u", "", "", "", "", ""}.ToRecord();
    // Two letters and six separators: an empty field still costs its separator.
    ASSERT_EQ(record.size(), 8u);
    ASSERT_TRUE(Tz_SaveHostRecords({record}));
    EXPECT_EQ(Tz_HostsFilePath(), MyProgDataPath + "lbHosts.dat");
    // Under odd key bytes h becomes g and u becomes t, while the separators stay 1. The reversal
    // brings the five trailing separators to the front, and the line feed makes nine bytes.
    EXPECT_EQ(ReadAll(Tz_HostsFilePath()), std::string("\x01\x01\x01\x01\x01t\x01g\n", 9));
    EXPECT_EQ(Mode(Tz_HostsFilePath()), 0600u);

    std::vector<std::string> loaded;
    ASSERT_TRUE(Tz_LoadHostRecords(loaded));
    EXPECT_EQ(loaded, std::vector<std::string>{record});
}

TEST_F(TzHosts, SavedSortedWithoutCaseDuplicatesAndNeverInPlainText)
{
    const std::vector<std::string> records = {
        TzHostProfile{"zeta.example", "z", "Pa55wort", "/", "", "", ""}.ToRecord(),
        TzHostProfile{"Alpha.example", "a", "Kennwort", "/", "", "", ""}.ToRecord(),
        TzHostProfile{"ALPHA.EXAMPLE", "A", "KENNWORT", "/", "", "", ""}.ToRecord(),
        TzHostProfile{"mü.example", "m", "größer", "/", "", "", ""}.ToRecord(),
    };
    ASSERT_TRUE(Tz_SaveHostRecords(records));
    const std::string bytes = ReadAll(Tz_HostsFilePath());
    // records[2] equals records[1] but for case, over the whole record, so it drops out and the
    // one given first stays. The order is Alpha, mü, zeta.
    EXPECT_EQ(bytes, KRYPT(records[1], Key) + "\n" + KRYPT(records[3], Key) + "\n" + KRYPT(records[0], Key) + "\n");
    for (const char* secret : {"Pa55wort", "Kennwort", "example", "größer"})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

    std::vector<std::string> loaded;
    ASSERT_TRUE(Tz_LoadHostRecords(loaded));
    EXPECT_EQ(loaded, (std::vector<std::string>{records[1], records[3], records[0]}));
}

TEST_F(TzHosts, LoadingAcceptsEveryLineEnding)
{
    const std::string a = "a\x01u1", b = "B\x01u2", c = "c\x01u3", d = "D\x01u4";
    // Written in falling order with CRLF, a lone CR, LF and no ending after the last line. The
    // expected list rises, so loading sorts as well, with B between a and c whatever its case.
    const std::string file = KRYPT(d, Key) + "\r\n" + KRYPT(c, Key) + "\r" + KRYPT(b, Key) + "\n" + KRYPT(a, Key);
    ASSERT_TRUE(Tz_WriteFileAtomic(Tz_HostsFilePath(), file));
    std::vector<std::string> loaded;
    ASSERT_TRUE(Tz_LoadHostRecords(loaded));
    EXPECT_EQ(loaded, (std::vector<std::string>{a, b, c, d}));
}

TEST_F(TzHosts, MissingFileLeavesTheListAlone)
{
    std::vector<std::string> list = {"kept"};
    EXPECT_FALSE(Tz_LoadHostRecords(list));
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
    // An empty file is a successful load of no records, so here the list is cleared.
    ASSERT_TRUE(Tz_WriteFileAtomic(Tz_HostsFilePath(), ""));
    EXPECT_TRUE(Tz_LoadHostRecords(list));
    EXPECT_TRUE(list.empty());
}

// KRYPT passes bytes below 32 unchanged, so a line feed in a record would reach the file as it is
// and split the record in two on loading. One such record refuses the whole save, including the
// good record before it.
TEST_F(TzHosts, ARecordWithALineBreakIsRefusedAndTheFileKept)
{
    ASSERT_TRUE(Tz_SaveHostRecords({"old\x01u"}));
    const std::string before = ReadAll(Tz_HostsFilePath());
    std::string error;
    EXPECT_FALSE(Tz_SaveHostRecords({"new\x01u", "two\nlines\x01u"}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(Tz_HostsFilePath()), before);
}

TEST_F(TzHosts, ScrambleKeyComesFromTheSettings)
{
    EXPECT_EQ(Tz_ScrambleKey(), "QMWRTKVB7");
    EXPECT_FALSE(Exists(AppIniName)); // the default is not written

    ASSERT_TRUE(SaveIniStr("Optionen", "ScrambleKey", "B"));
    EXPECT_EQ(Tz_ScrambleKey(), "B");
    ASSERT_TRUE(Tz_SaveHostRecords({"ab"}));
    EXPECT_EQ(ReadAll(Tz_HostsFilePath()), "cb\n"); // 'B' is even: +1

    // An empty key would store the profiles readable: keep the built-in one.
    ASSERT_TRUE(SaveIniStr("Optionen", "ScrambleKey", ""));
    EXPECT_EQ(Tz_ScrambleKey(), "QMWRTKVB7");
}

TEST_F(TzHosts, ProxyPasswordIsStoredScrambled)
{
    ASSERT_TRUE(SaveIniKryptStr("Optionen", "ProxyPassword", "geheim 123"));
    EXPECT_EQ(ReadAll(AppIniName).find("geheim"), std::string::npos);
    // GetIniStr returns the stored text as it stands; GetIniKryptStr is the one that unscrambles.
    EXPECT_EQ(GetIniStr("Optionen", "ProxyPassword", ""), KRYPT("geheim 123", Key));
    EXPECT_EQ(GetIniKryptStr("Optionen", "ProxyPassword", ""), "geheim 123");
    // The default comes back as passed, without being unscrambled.
    EXPECT_EQ(GetIniKryptStr("Optionen", "Missing", "dflt"), "dflt");
    ASSERT_TRUE(SaveIniKryptStr("Optionen", "ProxyPassword", ""));
    // An empty value that is present wins over the default, unlike the missing key above.
    EXPECT_EQ(GetIniKryptStr("Optionen", "ProxyPassword", "dflt"), "");
}

} // namespace
