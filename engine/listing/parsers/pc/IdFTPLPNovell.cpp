/*
 * Recognises and reads four NetWare listing layouts. NetWare and HellSoft judge a listing by its
 * first entry and share one lenient ParseItem, which fills in what it finds. The two Print
 * Services layouts check the front of a line and leave the rest to ReadPSUTail, which has two
 * uses: with a null item it only tells whether a tail starts at this point, with a real item it
 * also fills in size, date and name. Their ParseItem therefore runs the shape test first and fills
 * the item only after it has passed.
 */
#include "IdFTPLPNovell.h"

#include <cmath>

namespace {

constexpr size_t npos = std::string::npos;

// The length bounds help to tell the layouts apart: NetWare asks for exactly 8, as in "R----F--",
// while HellSoft takes 7 or 8, as in "RWCEMFA".
bool IsRightsText(const std::string& rights, size_t minLen, size_t maxLen)
{
    return rights.size() >= minLen && rights.size() <= maxLen && rights.find_first_not_of("RWCEAFMS-") == npos;
}

// The text between the first "[" and the first "]" when they stand in that order.
bool BracketedRights(const std::string& line, std::string& rights, size_t& close)
{
    const size_t open = line.find('[');
    // Written even when the result is false, so a caller may use close only after true.
    close = line.find(']');
    if (open == npos || close == npos || open > close)
        return false;
    rights = line.substr(open + 1, close - open - 1);
    return true;
}

// The words after the rights, as the column rules take them: a blank right after
// "] " means a link count follows, which is dropped.
TIdStrings NetwareWords(const std::string& line)
{
    // After "]  1 admin 512" the extra blank and "1 " go and the words start at "admin"; after "]
    // admin 512" nothing is dropped. Without "] " the whole line is split.
    const size_t at = line.find("] ");
    std::string rest = at == npos ? line : line.substr(at + 2);
    if (rest.starts_with(' ')) {
        rest.erase(0, 1);
        const size_t blank = rest.find(' ');
        rest.erase(0, blank == npos ? rest.size() : blank + 1);
    }
    return IdSplitColumns(rest);
}

// owner, size, month, day, then a time, or a year and a time ("Feb  3 93 12:00").
bool NetwareDateWithTime(const TIdStrings& w)
{
    // The count guards the indexes. With a clock right after the day six words are enough, the
    // last being the name; "Feb  3 93 12:00" puts the clock at w[5] and so needs a seventh.
    if (w.size() < 6 || !IdIsNumber(w[1]) || IdMonthOfName(w[2]) == 0 || !IdIsNumber(w[3]))
        return false;
    if (IdIsClockText(w[4], false))
        return true;
    return w.size() >= 7 && IdIsNumber(w[4]) && IdIsClockText(w[5], false);
}

void CurrentDate(int& year, int& month, int& day)
{
    const TIdDateTimeParts now = IdDecodeDateTime(IdNow());
    year = now.Year;
    month = now.Month;
    day = now.Day;
}

// Gives the fallback name for a Print Services line that does not fit; a line without columns
// gives an empty one.
std::string LastColumn(const std::string& line)
{
    const TIdStrings cols = IdSplitColumns(line);
    return cols.empty() ? std::string() : cols.back();
}

void ReadHourMinute(const std::string& text, int& hour, int& minute)
{
    // Each fetch takes its part off rest, so the hour must be read before the minute. "18:53:07"
    // gives 18 and 53, and a part that is no number counts as 0.
    std::string rest = text;
    hour = static_cast<int>(IdNumberOr(IdFetchTo(rest, ":"), 0));
    minute = static_cast<int>(IdNumberOr(IdFetchTo(rest, ":"), 0));
}

// The Print Services tail: size, "Mon", "DD,", an optional year, a clock with AM or PM
// (glued or in a column of its own), then the name. Fills the item when one is given.
bool ReadPSUTail(const std::string& text, TIdFTPListItem* item)
{
    // For "1,024 Jan 16, 1999  6:53 PM  read me.txt" the fetches take the size, the month, "16,",
    // the year and the clock in turn, and what is left in rest is the name with its blanks.
    std::string rest = text;
    const int64_t size = IdSizeWithCommas(IdFetchColumn(rest));
    const int month = IdMonthOfName(IdFetchColumn(rest));
    std::string dayText = IdFetchColumn(rest);
    if (size < 0 || month == 0 || !dayText.ends_with(','))
        return false;
    dayText.pop_back();
    if (!IdIsNumber(dayText))
        return false;
    int year, curMonth, curDay;
    CurrentDate(year, curMonth, curDay);
    // The year is taken off only if the next column is a number. With "6:53" there, the column
    // stays for the clock and the current year is used.
    if (IdIsNumber(IdPeekColumn(rest)))
        year = IdCompleteYear(static_cast<int>(IdNumberOr(IdFetchColumn(rest), year)));
    std::string clock = IdFetchColumn(rest);
    const std::string marker = IdUpper(IdPeekColumn(rest));
    // Joining the marker brings both spellings to one form: "6:53 PM" and "6:53PM" go on as
    // "6:53PM".
    if (marker == "AM" || marker == "PM")
        clock += IdFetchColumn(rest);
    const std::string upper = IdUpper(clock);
    // A clock without AM or PM, such as "18:53", is refused, and so is a tail without a name.
    if (!IdIsClockText(clock, true) || !(upper.ends_with("AM") || upper.ends_with("PM")) || rest.empty())
        return false;
    // The item is touched only after the last check, so a false result leaves it as it was.
    if (item) {
        TDateTime time = 0;
        item->Size = size;
        if (IdTryParseTime12(clock, time))
            IdSetModified(*item, year, month, static_cast<int>(IdNumberOr(dayText, 1)), time);
        else
            item->ModifiedAvail = false;
        item->SetFileName(rest);
    }
    return true;
}

// "[rights]" after a type character (and an optional blank), then an optional owner.
bool PSUDosShape(const std::string& line, std::string& rights, std::string& owner, std::string& tail)
{
    size_t close;
    if (line.empty() || std::string("dD-").find(line[0]) == npos || !BracketedRights(line, rights, close))
        return false;
    // The first character is d, D or "-", so "[" stands at 1 or later and the length cannot wrap.
    const std::string lead = IdTrim(line.substr(1, line.find('[') - 1));
    if (!lead.empty())
        return false;
    tail = IdTrimLeft(line.substr(close + 1));
    // Tried without an owner first. In "admin 1,024 Jan 16, ..." the word "admin" is no size, so
    // it is taken off as the owner and the remainder tried again. When the first try passes, owner
    // is left untouched.
    if (ReadPSUTail(tail, nullptr))
        return true;
    std::string rest = tail;
    owner = IdFetchColumn(rest);
    tail = rest;
    return ReadPSUTail(tail, nullptr);
}

bool IsNFSPerm(const std::string& col)
{
    // Ten characters are the type and three groups of three. ParseItem cuts the column at fixed
    // positions and depends on this length.
    if (col.size() != 10 || (col[0] != 'd' && col[0] != '-'))
        return false;
    return IdUpper(col.substr(1)).find_first_not_of("TSRWX-") == npos;
}

// Permissions, then up to three columns (link count, owner, group) before the tail.
bool PSUNfsShape(const std::string& line, TIdStrings& middle, std::string& tail)
{
    std::string rest = line;
    if (!IsNFSPerm(IdFetchColumn(rest)))
        return false;
    middle.clear();
    // Four tries, with zero to three columns taken off. In "1 admin staff 1,024 Jan 16, ..." the
    // "1" could be a size, but "admin" is no month, so the tail is found on the fourth try. The
    // contents of middle count only after true.
    for (int i = 0; i <= 3; ++i) {
        if (ReadPSUTail(rest, nullptr)) {
            tail = rest;
            return true;
        }
        if (rest.empty())
            return false;
        middle.push_back(IdFetchColumn(rest));
    }
    return false;
}

} // namespace

// ---- Novell Netware ----

bool TIdFTPLPNovellNetware::CheckFirstEntry(const TIdListingLines& lines, bool (*lineTest)(const std::string&))
{
    if (lines.empty())
        return false;
    if (lineTest(lines[0]))
        return true;
    return IdIsTotalLine(lines[0]) && lines.size() > 1 && lineTest(lines[1]);
}

bool TIdFTPLPNovellNetware::IsNetwareLine(const std::string& line)
{
    std::string rights;
    size_t close;
    // A blank is accepted as the type character here, which HellSoft and Print Services lines do
    // not allow.
    if (line.empty() || std::string("dD- ").find(line[0]) == npos || !BracketedRights(line, rights, close))
        return false;
    if (!IdTrim(line.substr(1, line.find('[') - 1)).empty() || !IsRightsText(rights, 8, 8))
        return false;
    // Eight columns at least: type, rights, owner, size, month, day, time, name.
    return IdSplitColumns(line).size() >= 8 && NetwareDateWithTime(NetwareWords(line));
}

bool TIdFTPLPNovellNetware::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                         bool)
{
    return CheckFirstEntry(lines, &IsNetwareLine);
}

bool TIdFTPLPNovellNetware::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                         TIdFTPListItems& items)
{
    // The total lines have to go before the base sees the listing, because ParseItem refuses
    // nothing and would make an entry of them.
    TIdStrings entries;
    for (const std::string& line : lines)
        if (!IdIsTotalLine(line))
            entries.push_back(line);
    return TIdFTPListBase::ParseListing(self, entries, items);
}

bool TIdFTPLPNovellNetware::ParseItem(TIdNovellBaseFTPListItem& item, const std::string&)
{
    const std::string& line = item.Data;
    item.ItemType = !line.empty() && (line[0] == 'd' || line[0] == 'D') ? ditDirectory : ditFile;

    std::string rights;
    size_t close;
    rights = BracketedRights(line, rights, close) ? IdTrim(rights) : std::string();
    // A line without a bracket pair shows "[]" here and leaves the rights empty.
    item.PermissionDisplay = "[" + rights + "]";
    item.NovellPermissions = rights;

    const TIdStrings w = NetwareWords(line);
    // With too few words for a date, only the type and the rights are set; the result is still
    // true.
    if (w.size() < 5)
        return true;
    item.OwnerName = w[0];
    item.Size = IdNumberOr(w[1], 0);
    int year, month, day;
    CurrentDate(year, month, day);
    // An unknown month name keeps the current month, just as an unreadable day keeps the current
    // day.
    if (const int m = IdMonthOfName(w[2]))
        month = m;
    day = static_cast<int>(IdNumberOr(w[3], day));

    int hour = 0, minute = 0;
    size_t nameAt;
    // Without a colon this word is the year: "1999" is used as it is, "93" goes through
    // IdCompleteYear. A clock may follow; if none does, the time stays 0:00 and the name starts at
    // w[5].
    if (w[4].find(':') == npos) {
        year = static_cast<int>(IdNumberOr(w[4], year));
        if (year < 1000)
            year = IdCompleteYear(year);
        nameAt = 5;
        if (w.size() >= 6 && w[5].find(':') != npos) {
            ReadHourMinute(w[5], hour, minute);
            nameAt = 6;
        }
    } else {
        ReadHourMinute(w[4], hour, minute);
        nameAt = 5;
        // No year: the latest such day that is not after tomorrow.
        TDateTime date;
        // Read on 10 January, "Dec 20" would lie ahead in the current year and so goes to the year
        // before, while "Jan 11" stays.
        if (IdTryEncodeDate(year, month, day, date) && date > std::round(IdNow() + 1))
            --year;
    }
    TDateTime time = 0;
    if (IdTryEncodeTime(hour, minute, 0, 0, time))
        IdSetModified(item, year, month, day, time);
    else
        item.ModifiedAvail = false;

    std::string name;
    // nameAt is the first word after date and clock; if no words are left, the name is empty.
    for (size_t i = nameAt; i < w.size(); ++i)
        name += (name.empty() ? "" : " ") + w[i];
    item.SetFileName(name);
    item.SetLocalFileName(name);
    return true;
}

// ---- HellSoft ----

bool TIdFTPLPHellSoft::IsHellSoftLine(const std::string& line)
{
    std::string rights;
    size_t close;
    if (line.empty() || std::string("dD-").find(line[0]) == npos || !BracketedRights(line, rights, close))
        return false;
    // The rights follow the type character directly or after one blank.
    const size_t open = line.find('[');
    // Position 1 fits "d[RWCEMFA]" and position 2 fits "d [RWCEMFA]"; more blanks are refused.
    if ((open != 1 && !(open == 2 && line[1] == ' ')) || !IsRightsText(rights, 7, 8))
        return false;
    const TIdStrings w = IdSplitColumns(line.substr(close + 1));
    if (w.size() < 6 || !IdIsNumber(w[1]) || IdMonthOfName(w[2]) == 0 || !IdIsNumber(w[3]))
        return false;
    // A four-digit year may stand in place of the clock. The shared ParseItem accepts that form
    // too.
    return IdIsClockText(w[4], false) || (IdIsNumber(w[4]) && w[4].size() == 4);
}

bool TIdFTPLPHellSoft::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                    bool)
{
    return CheckFirstEntry(lines, &IsHellSoftLine);
}

// ---- Print Services for Unix, DOS name space ----

bool TIdFTPLPNetwarePSUDos::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                         bool)
{
    return IdAllLinesPass(
        lines,
        [](const std::string& line) {
            std::string rights, owner, tail;
            return PSUDosShape(line, rights, owner, tail);
        },
        [](const std::string& line) { return IdIsTotalLine(line); });
}

bool TIdFTPLPNetwarePSUDos::ParseItem(TIdNovellBaseFTPListItem& item, const std::string&)
{
    const std::string& line = item.Data;
    item.ItemType = !line.empty() && (line[0] == 'd' || line[0] == 'D') ? ditDirectory : ditFile;
    std::string rights, owner, tail;
    if (!PSUDosShape(line, rights, owner, tail)) {
        // The item still gets a name from the last column, but its size and date are marked as
        // unknown.
        item.SizeAvail = false;
        item.ModifiedAvail = false;
        item.SetFileName(LastColumn(line));
        return false;
    }
    rights = IdTrim(rights);
    item.PermissionDisplay = "[" + rights + "]";
    item.NovellPermissions = rights;
    item.OwnerName = owner;
    // The shape test has already passed this same tail with a null item; this call fills the item
    // from it.
    return ReadPSUTail(tail, &item);
}

// ---- Print Services for Unix, NFS name space ----

bool TIdFTPLPNetwarePSUNFS::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                         bool)
{
    return IdAllLinesPass(
        lines,
        [](const std::string& line) {
            TIdStrings middle;
            std::string tail;
            return PSUNfsShape(line, middle, tail);
        },
        [](const std::string& line) { return IdIsTotalLine(line); });
}

bool TIdFTPLPNetwarePSUNFS::ParseItem(TIdUnixBaseFTPListItem& item, const std::string&)
{
    const std::string& line = item.Data;
    TIdStrings middle;
    std::string tail;
    if (!PSUNfsShape(line, middle, tail)) {
        item.SizeAvail = false;
        item.ModifiedAvail = false;
        item.SetFileName(LastColumn(line));
        return false;
    }
    // The shape test has proved ten characters, so the cuts at 1, 4 and 7 stay inside:
    // "-rw-r--r--" gives "rw-", "r--" and "r--".
    const std::string perm = IdPeekColumn(line);
    item.PermissionDisplay = perm;
    item.ItemType = perm[0] == 'd' ? ditDirectory : ditFile;
    item.OwnerPermissions = perm.substr(1, 3);
    item.GroupPermissions = perm.substr(4, 3);
    item.OtherPermissions = perm.substr(7, 3);
    // A number in front is the link count; otherwise the first column is already the owner. A
    // single name is thus taken as the owner, and the group stays unset.
    size_t i = 0;
    if (i < middle.size() && IdIsNumber(middle[i]))
        item.LinkCount = IdNumber32Or(middle[i++], 0);
    if (i < middle.size())
        item.OwnerName = middle[i++];
    if (i < middle.size())
        item.GroupName = middle[i++];
    if (!ReadPSUTail(tail, &item))
        return false;
    const std::string name = item.FileName();
    // No type letter for links gets past IsNFSPerm, so the arrow alone marks one. The name must
    // have been filled in by ReadPSUTail before this; it is then cut at the arrow, and the target
    // starts 4 characters on.
    const size_t arrow = name.find(" -> ");
    if (arrow != npos) {
        item.ItemType = ditSymbolicLink;
        item.LinkedItemName = name.substr(arrow + 4);
        item.SetFileName(name.substr(0, arrow));
    }
    return true;
}
