/*
 * Feeds single MLST lines, made of facts, a blank and a name, to the parser registered as "MLST"
 * and checks the fields of the resulting item: type, size, dates, permissions, link target and
 * name. Text lines go straight to the parser, while raw bytes pass through IdDecodeListing first.
 * Both routes return a reference into the fixture's FItems, which the next parse clears, so finish
 * the checks on one item before parsing another line.
 */
#include "ListingTestSupport.h"

#include "IdFTPLPMList.h"
#include "IdFTPListErrors.h"
#include "IdFTPListing.h"

namespace {

class MlstTest : public ListingTest {
protected:
    // The cast to a reference throws std::bad_cast if the parser made another item class, so a
    // test cannot go on with the wrong type.
    TIdMLSTFTPListItem& One(const std::string& line)
    {
        TIdFTPListItems& items = ParseWith("MLST", {line});
        EXPECT_EQ(items.Count(), 1);
        return dynamic_cast<TIdMLSTFTPListItem&>(items[0]);
    }
    // As the engine stores MLSD lines: one byte per character.
    TIdMLSTFTPListItem& FromBytes(const std::string& bytes)
    {
        // Decoding as MLSD leaves the bytes of the name for the parser, which can then apply the
        // charset fact of that very line.
        const TIdFTPListResult raw = IdDecodeListing(bytes, true, TIdFTPListKind::MLSD);
        TIdFTPListItems& items = ParseWith("MLST", raw.Lines);
        EXPECT_EQ(items.Count(), 1);
        return dynamic_cast<TIdMLSTFTPListItem&>(items[0]);
    }
};

TEST_F(MlstTest, DirectoryWithModifyAndPerm)
{
    auto& item = One("type=dir;modify=20240222191300;perm=flcdmpe; htdocs");
    EXPECT_EQ(item.ItemType, ditDirectory);
    EXPECT_EQ(item.FileName(), "htdocs");
    EXPECT_EQ(IdFormatDateTime(item.ModifiedDateGMT), "2024-02-22 19:13:00.000");
    // The modify fact is UTC. The local date is compared through IdUTCToLocal and not with a
    // literal, so the test holds in every time zone.
    EXPECT_EQ(item.ModifiedDate, IdUTCToLocal(item.ModifiedDateGMT));
    EXPECT_TRUE(item.ModifiedAvail);
    EXPECT_FALSE(item.SizeAvail);
    // A perm fact is displayed exactly as it was sent.
    EXPECT_EQ(item.PermissionDisplay, "flcdmpe");
    EXPECT_EQ(item.MLSTPermissions, "flcdmpe");
}

TEST_F(MlstTest, FactNamesIgnoreCaseAndNamesKeepBlanks)
{
    auto& item = One("Type=file;Size=1024; a b.txt");
    EXPECT_EQ(item.ItemType, ditFile);
    EXPECT_EQ(item.FileName(), "a b.txt");
    EXPECT_EQ(item.Size, 1024);
    EXPECT_TRUE(item.SizeAvail);
    EXPECT_FALSE(item.ModifiedAvail);
    // The local name is the name itself, capitals and all.
    EXPECT_EQ(One("type=file; README").LocalFileName(), "README");
    // Only the first blank after the facts is a separator; the tab and the blank behind it already
    // belong to the name.
    EXPECT_EQ(One("Type=file; \t lead").FileName(), "\t lead");
    // Without a separating blank the whole line is facts: the item is still made, but its name is
    // empty.
    EXPECT_EQ(One("type=file;size=7").FileName(), "");
}

TEST_F(MlstTest, TheFirstFactOfANameCounts)
{
    // Fact names ignore case, so SIZE=7 repeats size=5 and is dropped.
    EXPECT_EQ(One("size=5;SIZE=7; f").Size, 5);
    EXPECT_EQ(One("TYPE=dir;type=file; d").ItemType, ditDirectory);
    // A first "size" without a value leaves the size unavailable, whatever follows.
    auto& empty = One("size;size=3;x=1;=2;;unknown.fact=4; f");
    // The unknown, nameless and empty facts in this line are skipped and do not disturb the name.
    EXPECT_FALSE(empty.SizeAvail);
    EXPECT_EQ(empty.FileName(), "f");
    EXPECT_FALSE(One("modify=20240101240000; f").ModifiedAvail); // hour 24
}

TEST_F(MlstTest, Types)
{
    // A symbolic link's target is what follows the colon after slink, and it stays empty without
    // one. Device numbers as in blk-11/108 do not affect the type. An unknown kind such as
    // symlink, or no type fact at all, ends as a plain file.
    struct {
        const char* line;
        TIdDirItemType type;
        const char* target;
    } cases[] = {
        {"type=OS.unix=slink:/srv/data;size=8; data", ditSymbolicLink, "/srv/data"},
        {"type=OS.unix=slink; s", ditSymbolicLink, ""},
        {"type=OS.unix=socket; s", ditSocket, ""},
        {"type=OS.unix=blk; s", ditBlockDev, ""},
        {"type=OS.unix=blk-11/108; s", ditBlockDev, ""},
        {"type=OS.unix=chr-13/29; s", ditCharDev, ""},
        {"type=OS.unix=fifo; s", ditFIFO, ""},
        {"type=cdir; /iana", ditDirectory, ""},
        {"Type=PDIR; ..", ditDirectory, ""},
        {"type=OS.UNIX=symlink; s", ditFile, ""},
        {"size=1; s", ditFile, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto& item = One(c.line);
        EXPECT_EQ(item.ItemType, c.type);
        EXPECT_EQ(item.LinkedItemName, c.target);
    }
}

TEST_F(MlstTest, SizeAndSizd)
{
    // sizd gives the size of a directory only; on a file it leaves the size unavailable.
    auto& dir = One("type=dir;sizd=4096; logs");
    EXPECT_TRUE(dir.SizeAvail);
    EXPECT_EQ(dir.Size, 4096);
    EXPECT_FALSE(One("type=file;sizd=4096; x").SizeAvail);
    // A size fact that is present but not a number still marks the size as available, with the
    // value 0.
    auto& bad = One("type=file;size=12x; x");
    EXPECT_TRUE(bad.SizeAvail);
    EXPECT_EQ(bad.Size, 0);
}

TEST_F(MlstTest, UnixModeWhenNoPerm)
{
    // The first letter comes from the type fact, the rest from the octal mode. In 4755 the leading
    // 4 turns the owner's x into s; in 3770 the leading 3 is 2 + 1, giving s for the group and t
    // at the end.
    EXPECT_EQ(One("type=file;UNIX.mode=0644; a").PermissionDisplay, "-rw-r--r--");
    EXPECT_EQ(One("type=dir;unix.mode=4755; a").PermissionDisplay, "drwsr-xr-x");
    EXPECT_EQ(One("type=dir;unix.mode=3770; a").PermissionDisplay, "drwxrws--t");
    EXPECT_EQ(One("type=OS.unix=slink:x;unix.mode=777; a").PermissionDisplay, "lrwxrwxrwx");
    // A perm fact with a value wins over the mode, an empty one counts as missing, and a mode that
    // is not octal gives no text.
    EXPECT_EQ(One("type=file;perm=r;UNIX.mode=0644; a").PermissionDisplay, "r");
    EXPECT_EQ(One("type=file;perm=;UNIX.mode=0600; a").PermissionDisplay, "-rw-------");
    EXPECT_EQ(One("type=file;UNIX.mode=rw; a").PermissionDisplay, "");
    // The mode is kept beside a perm fact, for whoever needs Unix bits.
    const struct {
        const char* line;
        bool avail;
        int mode;
        const char* text;
    } modes[] = {{"type=file;perm=adfrw;UNIX.mode=0644; a", true, 0644, "-rw-r--r--"},
                 {"type=dir;perm=flcdmpe;unix.mode=2775; d", true, 02775, "drwxrwsr-x"},
                 {"type=file;UNIX.mode=7; a", true, 07, "-------rwx"},
                 {"type=file;perm=r; a", false, 0, ""},
                 {"type=file;UNIX.mode=0x1ff; a", false, 0, ""}};
    // The expected modes are octal literals: the text "2775" must become 02775, which is 1533 in
    // decimal. A short mode is filled from the left, so 7 sets bits for others only.
    for (const auto& m : modes) {
        const TIdMLSTFTPListItem& item = One(m.line);
        EXPECT_EQ(item.UnixModeAvail, m.avail) << m.line;
        EXPECT_EQ(item.UnixMode, m.mode) << m.line;
        EXPECT_EQ(IdMLSTUnixPermText(item), m.text) << m.line;
    }
}

// pyftpdlib writes the mode as Python prints an octal number.
TEST_F(MlstTest, UnixModeWithPythonOctalPrefix)
{
    // The prefix may have either case but must be followed by octal digits and may occur once, so
    // "0o" and "0o0o7" leave the mode unavailable.
    const struct {
        const char* line;
        bool avail;
        int mode;
        const char* text;
    } modes[] = {{"type=file;perm=radfwMT;unix.mode=0o644; a", true, 0644, "-rw-r--r--"},
                 {"type=dir;unix.mode=0O2775; d", true, 02775, "drwxrwsr-x"},
                 {"type=file;unix.mode=0o; a", false, 0, ""},
                 {"type=file;unix.mode=0o0o7; a", false, 0, ""}};
    for (const auto& m : modes) {
        const TIdMLSTFTPListItem& item = One(m.line);
        EXPECT_EQ(item.UnixModeAvail, m.avail) << m.line;
        EXPECT_EQ(item.UnixMode, m.mode) << m.line;
        EXPECT_EQ(IdMLSTUnixPermText(item), m.text) << m.line;
    }
    EXPECT_EQ(One("type=file;unix.mode=0o600; a").PermissionDisplay, "-rw-------");
}

TEST_F(MlstTest, ModeToText)
{
    // The text has nine characters and no type letter, unlike PermissionDisplay.
    EXPECT_EQ(IdModeToPermText(0), "---------");
    EXPECT_EQ(IdModeToPermText(07777), "rwsrwsrwt");
    // s and t whether or not the execute bit is set.
    EXPECT_EQ(IdModeToPermText(07000), "--s--s--t");
    // A different single bit in each group shows that the groups are not swapped: 4 is r--, 2 is
    // -w- and 1 is --x.
    EXPECT_EQ(IdModeToPermText(0421), "r---w---x");
}

TEST_F(MlstTest, TimesUniqueAndWindowsAttributes)
{
    auto& item = One("type=file;modify=20240101000000.5;create=19990219183438;windows.lastaccesstime=20200102030405;"
                     "unique=802U1066013B;win32.ea=0x20; f");
    EXPECT_EQ(IdFormatDateTime(item.ModifiedDateGMT), "2024-01-01 00:00:00.005");
    EXPECT_EQ(IdFormatDateTime(item.CreationDateGMT), "1999-02-19 18:34:38.000");
    EXPECT_EQ(item.CreationDate, IdUTCToLocal(item.CreationDateGMT));
    EXPECT_EQ(IdFormatDateTime(item.LastAccessDateGMT), "2020-01-02 03:04:05.000");
    EXPECT_EQ(item.UniqueID, "802U1066013B");
    EXPECT_EQ(item.WinAttribs.Value, 0x20u);
    // The attribute value needs its 0x prefix; without it, or with digits that are not
    // hexadecimal, the value stays 0.
    EXPECT_EQ(One("win32.ea=20; f").WinAttribs.Value, 0u);
    EXPECT_EQ(One("win32.ea=0xZZ; f").WinAttribs.Value, 0u);
    // Finer fractions than milliseconds keep their milliseconds.
    EXPECT_EQ(IdFormatDateTime(One("modify=20240101000000.123456; f").ModifiedDateGMT), "2024-01-01 00:00:00.123");
    EXPECT_FALSE(One("modify=; f").ModifiedAvail);
}

TEST_F(MlstTest, ImpossibleTimeLeavesTheDateUnavailable)
{
    // All three lines go through one parse, which shows that a bad date costs neither its own line
    // nor the others. Month 13 and a bare year fail, and month 99 in create does not spoil the
    // valid modify beside it.
    TIdFTPListItems& items = ParseWith("MLST", {"modify=20241301000000;size=3; f", "modify=2024; g",
                                                "type=file;create=20249999000000;modify=20240101000000; h"});
    // ASSERT stops the test here on a wrong count, before the items are indexed.
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items[0].FileName(), "f");
    EXPECT_FALSE(items[0].ModifiedAvail);
    EXPECT_EQ(items[0].Size, 3);
    EXPECT_EQ(items[1].FileName(), "g");
    EXPECT_FALSE(items[1].ModifiedAvail);
    EXPECT_TRUE(items[2].ModifiedAvail);
    EXPECT_EQ(IdFormatDateTime(items[2].ModifiedDateGMT), "2024-01-01 00:00:00.000");
}

TEST_F(MlstTest, NamesAreDecodedWithTheirCharset)
{
    // FileName is UTF-8 whatever the server sent: the single ISO-8859-1 byte E9 becomes the two
    // bytes C3 A9.
    EXPECT_EQ(FromBytes("type=file; caf\xC3\xA9").FileName(), "caf\xC3\xA9");
    EXPECT_EQ(FromBytes("type=file;charset=ISO-8859-1; caf\xE9").FileName(), "caf\xC3\xA9");
    // Six Shift_JIS bytes are three characters, which take nine bytes in UTF-8.
    EXPECT_EQ(FromBytes("type=file;charset=Shift_JIS; \x83\x65\x83\x58\x83\x67").FileName(),
              "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
    // Not UTF-8, or an unknown character set: one character per byte.
    EXPECT_EQ(FromBytes("type=file; caf\xE9").FileName(), "caf\xC3\xA9");
    EXPECT_EQ(FromBytes("type=file;charset=x-no-such-set; caf\xE9").FileName(), "caf\xC3\xA9");
    // Text that was decoded already stays as it is.
    EXPECT_EQ(One("type=file; \xE6\x97\xA5\xE6\x9C\xAC").FileName(), "\xE6\x97\xA5\xE6\x9C\xAC");
}

} // namespace
