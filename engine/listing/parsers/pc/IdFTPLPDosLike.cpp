/*
 * Matches and reads five column layouts of DOS, Windows and OS/2 servers, one entry to a line.
 * Each layout has one reader that turns a line into a DosEntry or refuses it, and both halves of a
 * parser go through that reader: CheckListing runs it over the listing and drops the entries,
 * ParseItem runs it on item.Data and copies the entry into the item. A reader may have filled part
 * of the entry before it returns false, so the entry counts only after true. No state is kept from
 * one line to the next.
 */
#include "IdFTPLPDosLike.h"

#include <type_traits>

namespace {

constexpr size_t npos = std::string::npos;

// One entry as the DOS-like layouts show it.
struct DosEntry {
    std::string name;
    bool dir = false;
    int64_t size = -1; // -1: none shown
    int year = 0, month = 0, day = 0;
    std::string clock;
    std::string attrs;
};

bool IsDirMark(const std::string& col) { return IdUpper(col) == "<DIR>"; }

bool IsSizeOrDir(const std::string& col)
{
    // The sign is tested apart from the number check, so "11264" and "<dir>" pass while "-1" and
    // "+1" do not.
    return IsDirMark(col) || (IdIsNumber(col) && col[0] != '-' && col[0] != '+');
}

template <class Item>
void FillItem(Item& item, const DosEntry& e)
{
    item.ItemType = e.dir ? ditDirectory : ditFile;
    // A negative size means that none was shown. The item then holds 0 with SizeAvail false, so
    // Size means something only together with its flag.
    item.SizeAvail = e.size >= 0;
    item.Size = e.size >= 0 ? e.size : 0;
    TDateTime time = 0;
    // The readers test only the form of the clock. If its value cannot be converted here, the
    // entry loses its date but keeps its name and size.
    if (IdTryParseTime12(e.clock, time))
        IdSetModified(item, e.year, e.month, e.day, time);
    else
        item.ModifiedAvail = false;
    // Compiled only for items built on the DOS item. The SuperTCP and WinQVT/NET items derive
    // straight from TIdFTPListItem and leave this branch out at compile time.
    if constexpr (std::is_base_of_v<TIdDOSBaseFTPListItem, Item>) {
        item.Attributes.AddAttribute(e.attrs);
        if (e.dir)
            item.Attributes.FileAttributes |= TIdDOSAttributes::Directory;
    }
    item.SetFileName(e.name);
}

// A line that does not have the layout keeps what can be told: its first column as the name.
bool FillUnknown(TIdFTPListItem& item, const std::string& name)
{
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    item.SetFileName(name);
    return false;
}

// ---- Chameleon/Newt: "INSTALL  <DIR>  Nov 16 1994 17:17", "CMT.CSV  0  Jul 06 1995 14:56  RHA"

bool ReadChameleon(const std::string& line, DosEntry& e)
{
    const TIdStrings c = IdSplitColumns(line);
    // Six columns without attributes, seven with them. Twelve characters is the longest 8.3 name
    // (8 + 1 + 3), and a name with a blank in it would shift the columns after it.
    if (c.size() < 6 || c.size() > 7 || c[0].size() > 12 || !IsSizeOrDir(c[1]))
        return false;
    e.month = IdMonthOfName(c[2]);
    if (e.month == 0 || !IdIsNumber(c[3]) || !IdIsNumber(c[4]) || c[4].size() != 4 || !IdIsClockText(c[5], true))
        return false;
    e.day = static_cast<int>(IdNumberOr(c[3], 0));
    if (e.day < 1 || e.day > 31)
        return false;
    if (c.size() == 7) {
        if (!TIdFTPLPBaseDos::IsValidAttr(c[6]))
            return false;
        e.attrs = c[6];
    }
    e.name = c[0];
    e.dir = IsDirMark(c[1]);
    // "<DIR>" stands in the size column, so a directory has no size here and ends with SizeAvail
    // false.
    e.size = e.dir ? -1 : IdNumberOr(c[1], 0);
    e.year = static_cast<int>(IdNumberOr(c[4], 0));
    e.clock = c[5];
    return true;
}

// ---- Distinct TCP/IP: "-wa---  12345 Jan 16,1995  18:53  readme.txt", "d  0 Jan 16,1995  18:53  sub"

bool IsDistinctAttr(const std::string& col)
{
    // Lower case only, in any order. The first character alone decides between file and directory.
    return !col.empty() && (col[0] == '-' || col[0] == 'd') && col.find_first_not_of("wash-d") == npos;
}

bool ReadDistinct(const std::string& line, DosEntry& e)
{
    const TIdStrings c = IdSplitColumns(line);
    if (c.size() < 6 || !IsDistinctAttr(c[0]) || !IdIsNumber(c[1]) || c[1][0] == '-')
        return false;
    e.month = IdMonthOfName(c[2]);
    // Day and year share one column: "16,1995" is cut at the comma into 16 and 1995.
    const size_t comma = c[3].find(',');
    if (e.month == 0 || comma == npos || !IdIsNumber(c[3].substr(0, comma)) || !IdIsNumber(c[3].substr(comma + 1)) ||
        !IdIsClockText(c[4], true))
        return false;
    e.day = static_cast<int>(IdNumberOr(c[3].substr(0, comma), 0));
    e.year = IdCompleteYear(static_cast<int>(IdNumberOr(c[3].substr(comma + 1), 0)));
    if (e.day < 1 || e.day > 31)
        return false;
    // Taken from the line itself rather than from the split columns, so that a name with blanks
    // stays whole.
    e.name = IdTextAfterColumns(line, 5);
    e.dir = c[0][0] == 'd';
    // This layout shows a number for directories too, so they keep a size, unlike those marked
    // with "<DIR>".
    e.size = IdNumberOr(c[1], 0);
    e.clock = c[4];
    // Letters other than the type: w writable, a archive, s system, h hidden.
    const std::string letters = IdUpper(c[0].substr(1));
    // DOS attributes name the read-only state where this layout names the writable one, so a
    // missing W turns into R: "-wa---" gives "WA---", and "--a---" gives "R-A---".
    e.attrs = letters.find('W') == npos ? "R" + letters : letters;
    return !e.name.empty();
}

// ---- OS/2: "     0 RHS   DIR      04-11-95   16:26  ATTACH"

bool ReadOS2(const std::string& line, DosEntry& e)
{
    const TIdStrings c = IdSplitColumns(line);
    if (c.size() < 4 || !IdIsNumber(c[0]) || c[0][0] == '-' || c[0][0] == '+')
        return false;
    // Attributes and DIR may come in either order or be absent. The loop stops at the first column
    // that is neither, which then has to be the date: for "0 RHS DIR 04-11-95 16:26 ATTACH" that
    // is i = 3.
    size_t i = 1;
    for (; i < c.size(); ++i) {
        if (c[i] == "DIR")
            e.dir = true;
        else if (TIdFTPLPBaseDos::IsValidAttr(c[i]))
            e.attrs += c[i];
        else
            break;
    }
    // The count comes first because it proves that date, clock and at least one name column exist
    // before c[i] and c[i + 1] are read.
    if (i + 2 >= c.size() || c[i].find('-') == npos || !IdReadMonthDayYear(c[i], "-", e.year, e.month, e.day) ||
        !IdIsClockText(c[i + 1], true))
        return false;
    e.size = IdNumberOr(c[0], 0);
    e.clock = c[i + 1];
    e.name = IdTextAfterColumns(line, i + 2);
    return !e.name.empty();
}

// ---- SuperTCP: "DESIGN1.DOC  11264  05-11-95  14:20", "CMT  <DIR>  11/21/94  10:17"

bool ReadSuperTCP(const std::string& line, DosEntry& e)
{
    const TIdStrings c = IdSplitColumns(line);
    // A file line of WinQVT/NET has the same four columns in the same order, so a listing without
    // directories may suit both readers.
    if (c.size() != 4 || !IsSizeOrDir(c[1]) || !IdReadMonthDayYear(c[2], "-/", e.year, e.month, e.day) ||
        !IdIsClockText(c[3], true))
        return false;
    e.name = c[0];
    e.dir = IsDirMark(c[1]);
    e.size = e.dir ? -1 : IdNumberOr(c[1], 0);
    e.clock = c[3];
    return true;
}

// ---- WinQVT/NET: "QVTNET.EXE  348160  09-24-1997  08:32", "DOCS/  09-24-1997  08:32"

bool ReadWinQVNet(const std::string& line, DosEntry& e)
{
    const TIdStrings c = IdSplitColumns(line);
    if (c.size() < 3 || c.size() > 4)
        return false;
    // Date and clock are found from the end: d is 1 without a size column and 2 with one.
    const size_t d = c.size() - 2;
    if (!IdReadMonthDayYear(c[d], "-", e.year, e.month, e.day) || !IdIsClockText(c[d + 1], true))
        return false;
    if (c.size() == 4) {
        if (!IdIsNumber(c[1]) || c[1][0] == '-' || c[1][0] == '+')
            return false;
        e.size = IdNumberOr(c[1], 0);
    }
    e.name = c[0];
    // A lone "/" does not count as a directory, since cutting the mark off would leave an empty
    // name.
    e.dir = e.name.size() > 1 && e.name.ends_with('/');
    if (e.dir)
        e.name.pop_back();
    else if (c.size() == 3)
        return false; // only a directory goes without a size
    e.clock = c[d + 1];
    return true;
}

using Reader = bool (*)(const std::string&, DosEntry&);

bool AllLinesRead(const TIdListingLines& lines, Reader read)
{
    return IdAllLinesPass(lines, [read](const std::string& line) {
        // The entry must be new for each line: ReadOS2 appends to attrs and sets dir without
        // clearing either first.
        DosEntry e;
        return read(line, e);
    });
}

template <class Item>
bool ParseWith(Item& item, Reader read)
{
    // Serves the layouts whose name comes first, which is why the first column is the fallback
    // name.
    DosEntry e;
    if (!read(item.Data, e))
        return FillUnknown(item, IdPeekColumn(item.Data));
    FillItem(item, e);
    return true;
}

} // namespace

bool TIdFTPLPChameleonNewt::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                         bool)
{
    return AllLinesRead(lines, &ReadChameleon);
}

bool TIdFTPLPChameleonNewt::ParseItem(TIdChameleonNewtFTPListItem& item, const std::string&)
{
    return ParseWith(item, &ReadChameleon);
}

bool TIdFTPLPDistinctTCPIP::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                         bool)
{
    return AllLinesRead(lines, &ReadDistinct);
}

bool TIdFTPLPDistinctTCPIP::ParseItem(TIdDistinctTCPIPFTPListItem& item, const std::string&)
{
    DosEntry e;
    if (!ReadDistinct(item.Data, e)) {
        // The name is the last thing on the line.
        const TIdStrings c = IdSplitColumns(item.Data);
        return FillUnknown(item, c.empty() ? std::string() : c.back());
    }
    FillItem(item, e);
    return true;
}

bool TIdFTPLPOS2::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    return AllLinesRead(lines, &ReadOS2);
}

bool TIdFTPLPOS2::ParseItem(TIdOS2FTPListItem& item, const std::string&)
{
    DosEntry e;
    if (!ReadOS2(item.Data, e)) {
        // The name ends the line in this layout, so the last column is the fallback. The empty
        // test must precede back(), which is undefined on an empty list.
        const TIdStrings c = IdSplitColumns(item.Data);
        return FillUnknown(item, c.empty() ? std::string() : c.back());
    }
    FillItem(item, e);
    return true;
}

bool TIdFTPLPSuperTCP::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                    bool)
{
    return AllLinesRead(lines, &ReadSuperTCP);
}

bool TIdFTPLPSuperTCP::ParseItem(TIdSuperTCPFTPListItem& item, const std::string&)
{
    return ParseWith(item, &ReadSuperTCP);
}

bool TIdFTPLPWinQVNet::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                    bool)
{
    return AllLinesRead(lines, &ReadWinQVNet);
}

bool TIdFTPLPWinQVNet::ParseItem(TIdWinQVNetFTPListItem& item, const std::string&)
{
    return ParseWith(item, &ReadWinQVNet);
}
