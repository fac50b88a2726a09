/*
 * Checks the listing items on their own, without a parser: their starting values, how the local
 * name follows the file name, copying between item types, the collection, the DOS attributes, and
 * the date functions. The last test compares the conversion to local time with the C library's.
 * Tests that pin the clock or change TZ alter state of the whole process and put it back before
 * they end.
 */
#include "ListingTestSupport.h"

#include "IdException.h"
#include "IdFTPListItemClasses.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

TEST(ListItem, StartsWithTheDefaults)
{
    TIdFTPListItem item;
    EXPECT_EQ(item.FileName(), "");
    EXPECT_EQ(item.Size, 0);
    EXPECT_TRUE(item.SizeAvail);
    EXPECT_TRUE(item.ModifiedAvail);
    EXPECT_EQ(item.ModifiedDate, 0.0);
    EXPECT_EQ(item.ItemType, ditFile);
}

TEST(ListItem, FileNameSetsTheLocalNameWhileItFollows)
{
    TIdFTPListItem upper;
    // A name without any letter a-z gets a lower-case local name; a single lower-case letter, as
    // in "Readme", leaves it as it is.
    upper.SetFileName("README");
    EXPECT_EQ(upper.LocalFileName(), "readme");
    TIdFTPListItem mixed;
    mixed.SetFileName("Readme");
    EXPECT_EQ(mixed.LocalFileName(), "Readme");
    TIdFTPListItem digits;
    // The two bytes of the "Ä" stay unchanged: lowering touches A-Z only.
    digits.SetFileName("A1-\xC3\x84.TXT"); // only a-z count as lower case
    EXPECT_EQ(digits.LocalFileName(), "a1-\xC3\x84.txt");

    // The local name followed the old name's rule, not its text: it stops following.
    upper.SetFileName("OTHER");
    EXPECT_EQ(upper.LocalFileName(), "readme");
    // "abc" gives a local name equal to the file name, so it goes on following, and "XYZ" then
    // yields "xyz". With "README" the two differed after the first call, which ended the
    // following.
    TIdFTPListItem same;
    same.SetFileName("abc");
    same.SetFileName("XYZ");
    EXPECT_EQ(same.LocalFileName(), "xyz");
    TIdFTPListItem explicitLocal;
    explicitLocal.SetLocalFileName("mine");
    explicitLocal.SetFileName("theirs");
    EXPECT_EQ(explicitLocal.LocalFileName(), "mine");
}

TEST(ListItem, AssignCopiesEveryField)
{
    TIdUnixFTPListItem src;
    src.Data = "raw";
    src.SetFileName("f");
    src.SetLocalFileName("local");
    src.Size = 7;
    src.SizeAvail = false;
    src.ModifiedDate = 3;
    src.ModifiedDateGMT = 2;
    src.ModifiedAvail = false;
    src.ItemType = ditSymbolicLink;
    src.PermissionDisplay = "lrwxrwxrwx";
    src.OwnerName = "o";
    src.GroupName = "g";
    src.LinkedItemName = "t";
    src.Inode = 5;

    TIdUnixFTPListItem dst;
    dst.Assign(src);
    EXPECT_EQ(dst.Data, "raw");
    EXPECT_EQ(dst.FileName(), "f");
    EXPECT_EQ(dst.LocalFileName(), "local");
    EXPECT_EQ(dst.Size, 7);
    EXPECT_FALSE(dst.SizeAvail);
    EXPECT_EQ(dst.ModifiedDate, 3);
    EXPECT_EQ(dst.ModifiedDateGMT, 2);
    EXPECT_FALSE(dst.ModifiedAvail);
    EXPECT_EQ(dst.ItemType, ditSymbolicLink);
    EXPECT_EQ(dst.PermissionDisplay, "lrwxrwxrwx");
    EXPECT_EQ(dst.OwnerName, "o");
    EXPECT_EQ(dst.GroupName, "g");
    EXPECT_EQ(dst.LinkedItemName, "t");
    EXPECT_EQ(dst.Inode, 5);

    // Into a plain item: the common fields.
    TIdFTPListItem plain;
    plain.Assign(src);
    EXPECT_EQ(plain.FileName(), "f");
    EXPECT_EQ(plain.ItemType, ditSymbolicLink);
    // From a plain item into a richer one: its own fields stay.
    TIdOwnerFTPListItem owned;
    owned.OwnerName = "keep";
    owned.Assign(plain);
    EXPECT_EQ(owned.OwnerName, "keep");
    EXPECT_EQ(owned.Data, "raw");
}

TEST(ListItems, CollectionOperations)
{
    TIdFTPListItems items;
    TIdFTPListItem& a = items.Add();
    auto& b = items.AddItem<TIdOwnerFTPListItem>();
    a.SetFileName("a");
    EXPECT_EQ(items.Count(), 2);
    // Items are found by their address, not by their contents, so an item outside the collection
    // gives -1.
    EXPECT_EQ(items.IndexOf(&b), 1);
    TIdFTPListItem other;
    EXPECT_EQ(items.IndexOf(&other), -1);
    other.SetFileName("z");
    // Replaces what is at index 1; the count stays at 2, so index 2 is the first invalid one and
    // throws.
    items.SetItems(1, other);
    EXPECT_EQ(items[1].FileName(), "z");
    EXPECT_THROW(items.Items(2), EIdException);
    items.Delete(0);
    EXPECT_EQ(items[0].FileName(), "z");
    // Naming the directory also empties the collection, so a caller has to set the name before
    // adding items.
    items.SetDirectoryName("/pub");
    EXPECT_EQ(items.DirectoryName(), "/pub");
    EXPECT_EQ(items.Count(), 0);
}

TEST(ListItems, MinimalItemsHaveNoSizeOrDate)
{
    TIdMinimalFTPListItem item;
    EXPECT_FALSE(item.SizeAvail);
    EXPECT_FALSE(item.ModifiedAvail);
}

TEST(DOSAttributes, LettersAndText)
{
    TIdDOSAttributes attr;
    // Letters count in either case and the hyphen is passed over, so this sets two attributes.
    EXPECT_TRUE(attr.AddAttribute("ra-W"));
    EXPECT_EQ(attr.FileAttributes, TIdDOSAttributes::ReadOnly | TIdDOSAttributes::Archive);
    EXPECT_FALSE(attr.AddAttribute("RX")); // an unknown letter spoils the whole text
    EXPECT_EQ(attr.FileAttributes, TIdDOSAttributes::ReadOnly | TIdDOSAttributes::Archive);
    EXPECT_TRUE(attr.AddAttribute("SH"));
    // Six fixed places, with a blank for each attribute that is not set. Letters appear in the
    // order of the places, not in the order they were added.
    EXPECT_EQ(attr.GetAsString(), "RHS A ");
    EXPECT_EQ(TIdDOSAttributes().GetAsString(), "      ");
}

TEST(DateTime, EncodeDecodeAndClock)
{
    // Day 0 of the date type; a date is the number of days since then, with the time of day as the
    // fraction.
    EXPECT_EQ(IdEncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(IdEncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(IdFormatDateTime(At(2024, 2, 29, 23, 59, 59, 999)), "2024-02-29 23:59:59.999");
    // 2023 is no leap year, so the 29th is refused here though it is accepted for 2024 above.
    EXPECT_THROW(IdEncodeDate(2023, 2, 29), EIdException);
    EXPECT_THROW(IdEncodeTime(24, 0, 0, 0), EIdException);
    TDateTime t;
    EXPECT_TRUE(IdTryParseDateTime("2024-06-15 12:34:56", t));
    EXPECT_EQ(IdFormatDateTime(t), "2024-06-15 12:34:56.000");
    EXPECT_FALSE(IdTryParseDateTime("2024-13-15 12:34:56", t));
    EXPECT_FALSE(IdTryParseDateTime("2024-06-15 12:34:56x", t));
    {
        // The clock stands still as long as this object lives; the end of the block releases it.
        TIdFixedNow pin(At(2001, 2, 3));
        EXPECT_EQ(IdNow(), At(2001, 2, 3));
    }
    EXPECT_GT(IdNow(), At(2020, 1, 1)); // back on the system clock
    EXPECT_EQ(IdUnixToDateTime(0), IdEncodeDate(1970, 1, 1));
}

} // namespace

// The local time of a UTC moment, hour by hour remembered, still follows every switch of
// the zone: around a daylight-saving switch and around an offset change that is not on a
// quarter hour (Liberia, 1972).
TEST(DateTime, LocalTimeFollowsTheZoneAcrossSwitches)
{
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    const struct {
        const char* zone;
        long long from; // UTC seconds; the two hours from here are walked second by second
    } cases[] = {{"Europe/Berlin", 1774746000 - 3600},  // 2026-03-29 01:00 UTC, summer time begins
                 {"Europe/Berlin", 1792890000 - 3600},  // 2026-10-25 01:00 UTC, it ends
                 {"Africa/Monrovia", 63593070 - 3600}}; // 1972-01-07 00:44:30 UTC, -0:44:30 to 0:00
    for (const auto& c : cases) {
        // Without the zone's file the C library would not know the switches, so the case is
        // skipped.
        if (!std::filesystem::exists(std::string("/usr/share/zoneinfo/") + c.zone))
            continue;
        setenv("TZ", c.zone, 1);
        // localtime_r need not look at TZ itself; tzset makes the new zone take effect.
        tzset();
        // Starts an hour before the switch and ends an hour after it.
        for (long long t = c.from; t < c.from + 7200; ++t) {
            std::time_t tt = static_cast<std::time_t>(t);
            std::tm tm{};
            ASSERT_TRUE(localtime_r(&tt, &tm));
            // Local time is the UTC moment moved by the offset valid at that second. In the first
            // case 00:59:59 UTC becomes 01:59:59, and the next second, with 7200 instead of 3600,
            // becomes 03:00:00.
            const TDateTime expected = IdUnixToDateTime(t + tm.tm_gmtoff);
            // Compared as whole seconds, since the dates are fractions of a day and may differ in
            // their last bits.
            ASSERT_EQ(IdDateTimeToUnix(IdUTCToLocal(IdUnixToDateTime(t))), IdDateTimeToUnix(expected))
                << c.zone << " at " << t;
        }
    }
    // A variable that was not set must be removed again; setting it to the saved text would not be
    // the same to the C library.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
