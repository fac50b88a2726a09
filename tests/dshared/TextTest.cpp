/*
 * Checks the text helpers with tables of inputs and exact results: separated fields, paths,
 * replacement, size texts, shortening to a pixel width, comparison without case, and the two
 * number readers. Most are called as plain functions. The shortening tests pass in their own
 * measuring function, so results do not depend on installed fonts, and one size test changes the
 * application-wide default locale and puts it back.
 */
#include "Tz_text.h"

#include "IdText.h"

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct FieldCase {
    char sep;
    const char* s;
    int n;
    const char* field;
};

TEST(GetFieldStr, ReadsFieldsByNumber)
{
    // Fields count from 1, and a number below 1 or past the end gives an empty text. An empty
    // result therefore does not tell a missing field from an empty one: "a^^c" gives "" for field
    // 2 just as "abc" does.
    const FieldCase cases[] = {
        {'^', "1^2^3^", 3, "3"},
        {'^', "1^2^3^", 4, ""},
        {'^', "1^2^3", 3, "3"},
        {'^', "1^2^3", 4, ""},
        {'^', "a^^c", 1, "a"},
        {'^', "a^^c", 2, ""},
        {'^', "a^^c", 3, "c"},
        {'^', "^b", 1, ""},
        {'^', "^b", 2, "b"},
        {'^', "^", 1, ""},
        {'^', "", 1, ""},
        {'^', "abc", 1, "abc"},
        {'^', "abc", 2, ""},
        {'^', "abc", 0, ""},
        {'^', "a^b", 0, ""},
        {'^', "a^b", -1, ""},
        {';', "*.txt;*.doc", 2, "*.doc"},
        {'[', "Arial[Western]", 1, "Arial"},
        {'#', "1#0#x#", 2, "0"},
        {'\x01', "host\x01user\x01\x01/\x01", 4, "/"},
        {'\x01', "host\x01user\x01\x01/\x01", 5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFieldStr(c.sep, c.s, c.n), c.field) << "'" << c.s << "' field " << c.n;
}

TEST(GetFieldsCount, CountsAnUnterminatedLastField)
{
    // A separator ends a field and does not open another, so "a^b^" and "a^b" both hold two, and
    // "^" holds one empty field.
    EXPECT_EQ(GetFieldsCount('^', "a^b^"), 2);
    EXPECT_EQ(GetFieldsCount('^', "a^b"), 2);
    EXPECT_EQ(GetFieldsCount('^', ""), 0);
    EXPECT_EQ(GetFieldsCount('^', "^"), 1);
    EXPECT_EQ(GetFieldsCount('^', "^^"), 2);
    EXPECT_EQ(GetFieldsCount('^', "abc"), 1);
}

TEST(ChkPath, AddsExactlyOneSlash)
{
    // An empty path stays empty; adding the slash would turn it into the root folder.
    EXPECT_EQ(ChkPath(""), "");
    EXPECT_EQ(ChkPath("/tmp"), "/tmp/");
    EXPECT_EQ(ChkPath("/tmp/"), "/tmp/");
    EXPECT_EQ(ChkPath("/"), "/");
    EXPECT_EQ(ChkPath("C:\\data"), "C:\\data/");
}

TEST(ReplaceStr, ReplacesLeftToRightWithoutRescanning)
{
    // Inserted text is not searched again, or "a" to "aa" would never finish. In the same way
    // "aaaa" with "aa" to "a" gives "aa" and is not shrunk further to "a".
    EXPECT_EQ(ReplaceStr("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceStr("abcABCabc", "abc", "x"), "xABCx");
    EXPECT_EQ(ReplaceStr("aaaa", "aa", "a"), "aa");
    EXPECT_EQ(ReplaceStr("abab", "ab", ""), "");
    // An empty search text would match everywhere, so the input comes back unchanged.
    EXPECT_EQ(ReplaceStr("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceStr("", "a", "b"), "");
}

struct SizeCase {
    int64_t size;
    const char* text;
};

TEST(GetSizeStr, GermanLocale)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    // Below 1024 bytes the text is kb with two decimals, up to and including 1048576 it is whole
    // kb, then MB and GB with two decimals, each unit starting one byte past the round value.
    // Sizes from 1 to 5 bytes would round to 0,00 and are lifted to 0,01. Whole kb round halves to
    // the even number: 2560 is 2.5 and gives 2, while 3584 is 3.5 and gives 4.
    const SizeCase cases[] = {
        {0, "0,00 kb"},
        {1, "0,01 kb"},
        {3, "0,01 kb"},
        {5, "0,01 kb"},
        {6, "0,01 kb"},
        {512, "0,50 kb"},
        {1023, "1,00 kb"},
        {1024, "1 kb"},
        {1536, "2 kb"},
        {2560, "2 kb"},
        {3584, "4 kb"},
        {2047, "2 kb"},
        {1048576, "1024 kb"},
        {1048577, "1,00 MB"},
        {1073741824, "1024,00 MB"},
        {1073741825, "1,00 GB"},
        {5905580032LL, "5,50 GB"},
        {10000000000000LL, "9313,23 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSizeStr(c.size, de), c.text) << c.size;
}

TEST(GetSizeStr, PointLocaleKeepsTheSmallFileRule)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(GetSizeStr(0, en), "0.00 kb");
    EXPECT_EQ(GetSizeStr(3, en), "0.01 kb");
    EXPECT_EQ(GetSizeStr(1536, en), "2 kb");
    EXPECT_EQ(GetSizeStr(1073741824, en), "1024.00 MB");
}

TEST(GetSizeStr, UsesTheDefaultLocale)
{
    // A default-constructed QLocale holds the current default. It is put back at the end because
    // the default applies to the whole process and would leak into later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GetSizeStr(3), "0,01 kb");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(GetSizeStr(3), "0.01 kb");
    QLocale::setDefault(saved);
}

// Ten pixels per character, so widths are easy to follow.
int TenPerChar(const std::string& s) { return 10 * int(QString::fromUtf8(s).toUcs4().size()); }

TEST(FitStrLen, KeepsTextThatFitsAndCutsTheRest)
{
    // A text is kept when its width is at most the limit less 6. Otherwise a prefix plus "..."
    // grows until it reaches the limit less 8: for 95 that is 87, and "abcdef..." with 90 is the
    // first to get there.
    EXPECT_EQ(FitStrLen(100, TenPerChar, "abcdefghi"), "abcdefghi");    // 90 <= 94
    EXPECT_EQ(FitStrLen(96, TenPerChar, "abcdefghi"), "abcdefghi");     // 90 <= 90
    EXPECT_EQ(FitStrLen(95, TenPerChar, "abcdefghi"), "abcdef...");     // 90 > 89: cut at >= 87 px
    EXPECT_EQ(FitStrLen(100, TenPerChar, "abcdefghijk"), "abcdefg..."); // first prefix >= 92 px
    EXPECT_EQ(FitStrLen(20, TenPerChar, "abcdefghijk"), "...");         // "..." alone is already wide enough
    // Even the empty text is too wide here, since 0 is more than 0 - 6, so the dots come back
    // alone.
    EXPECT_EQ(FitStrLen(0, TenPerChar, ""), "...");
}

TEST(FitStrLen, NeverCutsInsideACharacter)
{
    // Each "ä" takes two bytes in UTF-8. A cut counted in bytes could leave half a character,
    // which fromUtf8 would show as the replacement character.
    std::string result = FitStrLen(100, TenPerChar, "ääääääääääää");
    EXPECT_EQ(result, "äääääää...");
    EXPECT_FALSE(QString::fromUtf8(result).contains(QChar::ReplacementCharacter));
}

TEST(FitStrLen, ReturnsWhatWasBuiltWhenMeasuringFails)
{
    // Measuring the full 11 characters and "..." works, and "a..." is the first text of four
    // bytes. It is returned although its own measurement threw, so the result is built before it
    // is measured.
    auto failsOnFour = [](const std::string& s) {
        if (s.size() == 4)
            throw std::runtime_error("no font");
        return 10 * int(s.size());
    };
    EXPECT_EQ(FitStrLen(100, failsOnFour, "abcdefghijk"), "a...");
    // Here the very first measurement throws, before anything has been built, so the result is
    // empty.
    auto alwaysFails = [](const std::string&) -> int { throw std::runtime_error("no font"); };
    EXPECT_EQ(FitStrLen(100, alwaysFails, "abc"), "");
}

TEST(CompareText, IgnoresCaseButNotBytes)
{
    EXPECT_EQ(Tz_CompareText("ftp.Example.ORG", "FTP.example.org"), 0);
    EXPECT_EQ(Tz_CompareText("Äpfel", "äPFEL"), 0);
    // By byte value "B" (66) comes before "a" (97), so this order holds only when case is ignored.
    EXPECT_LT(Tz_CompareText("a", "B"), 0);
    EXPECT_GT(Tz_CompareText("b", "A"), 0);
    EXPECT_LT(Tz_CompareText("ab", "abc"), 0);
    // Decoded as UTF-8 both bytes would become the same replacement character and look equal.
    EXPECT_NE(Tz_CompareText("\xff", "\xfe"), 0); // not UTF-8: compared as bytes
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \x01 escape.
    EXPECT_NE(Tz_CompareText("a\x01"
                             "b",
                             "ab\x01"),
              0); // separators count
    // A lead byte without its second byte must not equal the complete character.
    EXPECT_NE(Tz_CompareText("\xc3", "\xc3\xa4"), 0);
}

} // namespace

// The two number readers every settings value, port and row index goes through.
TEST(NumberText, SignedAndUnsignedWholeNumbers)
{
    // One sign is allowed in front of the digits. Blanks, a second sign, a fraction or a number
    // too large for 64 bits are refused, not cut or rounded.
    const struct {
        const char* text;
        bool ok;
        long long value;
    } signedCases[] = {
        {"42", true, 42}, {"-7", true, -7}, {"+5", true, 5},   {"+-5", false, 0}, {"-+5", false, 0},
        {"+", false, 0},  {"", false, 0},   {"1.5", false, 0}, {" 1", false, 0},  {"99999999999999999999", false, 0}};
    for (const auto& c : signedCases) {
        long long v = 0;
        EXPECT_EQ(IdTryStrToInt64(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }

    // This reader takes digits alone, without any sign, and refuses values above the given
    // maximum. The last case is larger than 64 bits can hold, so it must fail even with the
    // highest maximum.
    const struct {
        const char* text;
        unsigned long long max;
        bool ok;
        unsigned long long value;
    } digitCases[] = {
        {"65535", 65535, true, 65535}, {"65536", 65535, false, 0}, {"0", 65535, true, 0},
        {"0021", 65535, true, 21},     {"", 65535, false, 0},      {"-1", 65535, false, 0},
        {"+1", 65535, false, 0},       {"2a", 65535, false, 0},    {"99999999999999999999", ~0ULL, false, 0}};
    for (const auto& c : digitCases) {
        // No accepted case yields 7, so finding it after the call shows that nothing was written.
        unsigned long long v = 7;
        EXPECT_EQ(IdTryParseDigits(c.text, c.max, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 7) << c.text; // a refusal leaves the value alone
    }
}
