#include "IdFTPLPUnix.h"

#include "IdFTPListErrors.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <typeinfo>

namespace {

// Markers that end a date column in Korean listings and in CJK bytes read as another code page.
const char* const kMonthSuffixes[] = {"\xEC\x9B\x94" /* 월 */, "\xEB\xBF\xB9" /* 뿹 */, "\xE8\xB2\x8E" /* 貎 */};
const char* const kDaySuffixes[] = {"\xEC\x9D\xBC" /* 일 */, "\xE9\x8F\xBA" /* 鏺 */};
const char* const kYearSuffix = "\xE9\x91\x8E"; /* 鑎 */

void DropSuffix(std::string_view& s, std::string_view suffix)
{
    if (IdEndsWith(s, suffix))
        s.remove_suffix(suffix.size());
}

// The columns of one line; one vector per thread keeps its storage from line to line.
const std::vector<std::string_view>& ColumnsOf(std::string_view line)
{
    thread_local std::vector<std::string_view> cols;
    IdSplitColumnViews(line, cols);
    return cols;
}

// ls -g -o style lines: no owner and no group column.
bool HasNoOwnerNoGroup(std::string_view line)
{
    const std::vector<std::string_view>& all = ColumnsOf(line);
    if (all.size() < 3)
        return false;
    size_t first = 0;
    for (int i = 0; i < 2 && first < all.size() && IdIsNumber(all[first]); ++i)
        ++first;
    const std::string_view* cols = all.data() + first;
    return all.size() - first >= 6 && IdMonthOfName(cols[3]) != 0 && IdIsNumber(cols[4]) &&
           (IdIsNumber(cols[5]) || IdContains(cols[5], ":"));
}

bool IsBlankLine(const std::string& line)
{
    // Lines of blanks carry no entry; parsing one would only fail on its empty name.
    return IdTrimView(line).empty();
}

int ToInt(int64_t v) { return v < INT_MIN || v > INT_MAX ? -1 : static_cast<int>(v); }

// False for a date or time no calendar has; the entry then shows no date.
bool FormDateTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second, int64_t msec,
                  TDateTime& out)
{
    // Listings show 29 February of years without one (a guessed year, mostly).
    if (month == 2 && day == 29 && year >= 1 && year <= 9999 && !IdIsLeapYear(static_cast<int>(year)))
        day = 28;
    TDateTime date, time;
    if (!IdTryEncodeDate(ToInt(year), ToInt(month), ToInt(day), date) ||
        !IdTryEncodeTime(ToInt(hour), ToInt(minute), ToInt(second), ToInt(msec), time))
        return false;
    out = date + time;
    return true;
}

// The columns of a Unix line in the order the general reader takes them; each state
// reads its column (or finds it missing) and names the next.
enum class UnixColumn {
    Inode,       // a leading inode number, unless the permissions come first
    BlockCount,  // a second leading number (block count), unless the permissions follow
    Permissions, // "drwxr-xr-x": type letter and the three rwx groups
    LinkCount,   // the link count, "FOLDER" (no owner, group and count), or a count run into the owner
    Owner,
    Group,
    Size,       // the size, a device's "major, minor", or Unitree's migration columns first
    DateStart,  // the first date column: a CJK, numeric, named-month or dotted date
    Day,        // the day after a month
    YearOrTime, // the year or the time of day after the day
    TimeOfDay,  // turns the time text into hour, minute, second (and a year after it)
    Name,       // the rest of the line is the name
    Done
};

// What a line gave, before it becomes the item's fields.
struct UnixParts {
    char type = '\0'; // first letter of the permissions, upper case
    std::string_view ownerPerm, groupPerm, otherPerm, linkCount, owner, group, size, lead1, lead2, name;
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    bool yearInferred = false;
    bool dateKnown = true; // false: the date columns held no readable date
};

bool IsDigits(std::string_view s, size_t maxLen)
{
    if (s.empty() || s.size() > maxLen)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int64_t DigitsValue(std::string_view s)
{
    int64_t v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

bool IsAsciiLetters(std::string_view s)
{
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return !s.empty();
}

// East Asian date columns: numbers each followed by a marker, "2021年", "12月", "24日"
// (Korean 년, 월, 일), alone or run together ("2021年12月24日").
struct CJKDate {
    int64_t year = -1, month = -1, day = -1;
};

const struct {
    const char* marker;
    char field;
} kCJKMarkers[] = {{"\xE5\xB9\xB4", 'Y'} /* 年 */, {"\xE6\x9C\x88", 'M'} /* 月 */, {"\xE6\x97\xA5", 'D'} /* 日 */,
                   {"\xEB\x85\x84", 'Y'} /* 년 */, {"\xEC\x9B\x94", 'M'} /* 월 */, {"\xEC\x9D\xBC", 'D'} /* 일 */};

// Adds the fields of one column to date; false (date unchanged) unless the whole column is
// marked numbers and no field comes twice.
bool ReadCJKColumn(std::string_view col, CJKDate& date)
{
    CJKDate d = date;
    bool any = false;
    while (!col.empty()) {
        size_t digits = 0;
        while (digits < col.size() && digits < 5 && col[digits] >= '0' && col[digits] <= '9')
            ++digits;
        if (digits == 0)
            return false;
        const int64_t value = DigitsValue(col.substr(0, digits));
        col.remove_prefix(digits);
        char field = 0;
        for (const auto& m : kCJKMarkers) {
            if (col.starts_with(m.marker)) {
                field = m.field;
                col.remove_prefix(std::strlen(m.marker));
                break;
            }
        }
        int64_t* slot = field == 'Y' ? &d.year : field == 'M' ? &d.month : field == 'D' ? &d.day : nullptr;
        if (!slot || *slot >= 0)
            return false;
        *slot = value;
        any = true;
    }
    if (any)
        date = d;
    return any;
}

bool IsClockTime(std::string_view col)
{
    const size_t colon = col.find(':');
    return colon != std::string_view::npos && IsDigits(col.substr(0, colon), 2) && IsDigits(col.substr(colon + 1), 2);
}

// Reads East Asian date columns at the start of rest: the marked columns, a plain day after
// a marked month ("12月 24 10:30"), then a time or, where the year is missing, a plain year.
// False (rest unchanged) when rest does not start with a marked column.
bool ReadCJKDate(std::string_view& rest, CJKDate& date, std::string_view& timeText)
{
    std::string_view r = rest;
    if (!ReadCJKColumn(IdPeekColumnView(r), date))
        return false;
    IdFetchColumnView(r);
    for (int n = 0; n < 2; ++n) {
        const std::string_view col = IdPeekColumnView(r);
        if (ReadCJKColumn(col, date)) {
            IdFetchColumnView(r);
        } else if (date.month >= 0 && date.day < 0 && IsDigits(col, 2)) {
            date.day = DigitsValue(col);
            IdFetchColumnView(r);
        } else {
            break;
        }
    }
    const std::string_view next = IdPeekColumnView(r);
    if (IsClockTime(next)) {
        timeText = IdFetchColumnView(r);
    } else if (date.year < 0 && IsDigits(next, 4)) {
        date.year = DigitsValue(IdFetchColumnView(r));
        if (IsClockTime(IdPeekColumnView(r)))
            timeText = IdFetchColumnView(r);
    }
    rest = r;
    return true;
}

std::string TwoDigits(int64_t v)
{
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

int MonthOfColumn(std::string_view col)
{
    // The months as ls writes them, three letters each, compared without measuring names.
    static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (col.size() == 3)
        for (int m = 0; m < 12; ++m)
            if (kMonths.substr(static_cast<size_t>(m) * 3, 3) == col)
                return m + 1;
    return IdMonthOfName(col);
}

// Every byte from ' ' to '~', eight at a time: a byte below ' ' borrows into its top bit
// when ' ' is taken off, a byte of 0x80 or above has it already (a borrow only follows a
// byte that is caught itself).
bool IsPrintableAscii(std::string_view line)
{
    constexpr uint64_t kSpaces = 0x2020202020202020ULL, kTops = 0x8080808080808080ULL;
    const char* p = line.data();
    size_t n = line.size();
    uint64_t bad = 0;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        bad |= (w - kSpaces) | w;
    }
    for (; n > 0; ++p, --n) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < ' ' || c >= 0x80)
            return false;
    }
    return (bad & kTops) == 0;
}

// The common line "perm links owner group size Mon day time-or-year name" in printable
// ASCII, read in one pass. Gives the same parts the general reader below would; any
// other shape returns false and goes to that reader.
bool ReadPlainUnixLine(std::string_view line, const TIdDateTimeParts& now, TDateTime nowValue, UnixParts& p)
{
    if (!IsPrintableAscii(line) || line.empty() || line[0] == ' ')
        return false;
    // Columns by hand: the library's searches cost more than these short runs of characters.
    const size_t size = line.size();
    size_t pos = 0;
    std::string_view cols[8];
    for (std::string_view& col : cols) {
        size_t end = pos;
        while (end < size && line[end] != ' ')
            ++end;
        col = line.substr(pos, end - pos);
        pos = end;
        while (pos < size && line[pos] == ' ')
            ++pos;
        if (pos == size)
            return false; // the name is missing
    }
    const std::string_view perm = cols[0];
    if (perm.size() != 10 || !IdIsUnixPermText(perm))
        return false;
    const std::string_view links = cols[1];
    if (!IsDigits(links, 9) || (links.size() > 3 && links[0] == '0'))
        return false;
    if (!IsDigits(cols[4], 18) || !IsAsciiLetters(cols[5]) || !IsDigits(cols[6], 2))
        return false;
    const int month = MonthOfColumn(cols[5]);
    if (month == 0)
        return false;
    p.year = now.Year;
    p.month = month;
    p.day = DigitsValue(cols[6]);
    const std::string_view last = cols[7];
    if (IsDigits(last, 4)) {
        p.year = DigitsValue(last);
        p.hour = 0;
        p.minute = 0;
        p.second = 0;
        p.msec = 999;
    } else {
        const size_t colon = last.find(':');
        if (colon == std::string_view::npos || !IsDigits(last.substr(0, colon), 2) || last.size() - colon != 3 ||
            !IsDigits(last.substr(colon + 1), 2))
            return false;
        // No year in the line: this year, unless that puts the entry after tomorrow.
        TDateTime candidate;
        const bool valid = p.month >= 1 && p.month <= 12 && p.day >= 1 && p.day <= 31 &&
                           IdTryEncodeDate(now.Year, static_cast<int>(p.month), static_cast<int>(p.day), candidate);
        p.year = valid && candidate > IdDateOf(nowValue) + 1 ? now.Year - 1 : now.Year;
        p.yearInferred = true;
        p.hour = DigitsValue(last.substr(0, colon));
        p.minute = DigitsValue(last.substr(colon + 1));
        p.second = 0;
        p.msec = 999;
    }
    p.type = perm[0] >= 'a' && perm[0] <= 'z' ? static_cast<char>(perm[0] - 'a' + 'A') : perm[0];
    p.ownerPerm = perm.substr(1, 3);
    p.groupPerm = perm.substr(4, 3);
    p.otherPerm = perm.substr(7, 3);
    p.linkCount = links;
    p.owner = cols[2];
    p.group = cols[3];
    p.size = cols[4];
    p.name = line.substr(pos);
    return true;
}

// Sets the item's fields from the parts; line is the whole listing line.
void SetUnixItem(TIdUnixFTPListItem& item, std::string_view line, const std::string& path, const TIdDateTimeParts& now,
                 TDateTime nowValue, UnixParts& p)
{
    switch (p.type) {
    case 'D':
        item.ItemType = ditDirectory;
        break;
    case 'L':
        item.ItemType = ditSymbolicLink;
        break;
    case 'B':
        item.ItemType = ditBlockDev;
        break;
    case 'C':
        item.ItemType = ditCharDev;
        break;
    case 'P':
        item.ItemType = ditFIFO;
        break;
    case 'S':
        item.ItemType = ditSocket;
        break;
    default:
        item.ItemType = ditFile;
        break;
    }

    item.OwnerPermissions = p.ownerPerm;
    item.GroupPermissions = p.groupPerm;
    item.OtherPermissions = p.otherPerm;
    item.LinkCount = IdNumber32Or(p.linkCount, 0);
    item.OwnerName = p.owner;
    item.GroupName = p.group;
    item.Size = IdNumberOr(p.size, 0);

    int64_t& year = p.year;
    const int64_t month = p.month, day = p.day, hour = p.hour, minute = p.minute, second = p.second, msec = p.msec;
    item.ModifiedAvail = p.dateKnown && FormDateTime(year, month, day, hour, minute, second, msec, item.ModifiedDate);
    if (!item.ModifiedAvail)
        item.ModifiedDate = 0;
    // A guessed year that put the entry far in the past: the server's clock may run ahead of
    // ours, so an entry up to a week "in the future" belongs to this year after all.
    if (item.ModifiedAvail && p.yearInferred && year < now.Year && item.ModifiedDate < nowValue - 90) {
        const std::string y = std::to_string(year), m = std::to_string(month), dd = TwoDigits(day);
        const std::string mon = month >= 1 && month <= 12 ? IdEnglishMonths[month - 1] : "";
        const bool yearShown =
            IdContains(line, m + "  " + y) || IdContains(line, m + " " + dd + "  " + y) ||
            (!mon.empty() && (IdContains(line, mon + "  " + y) || IdContains(line, mon + " " + dd + "  " + y)));
        TDateTime next;
        if (!yearShown && FormDateTime(year + 1, month, day, hour, minute, second, msec, next) &&
            next <= nowValue + 7) {
            ++year;
            item.ModifiedDate = next;
        }
    }

    std::string name(p.name);
    if (item.ItemType == ditSymbolicLink) {
        const size_t arrow = name.find(" -> ");
        if (arrow != std::string::npos) {
            item.LinkedItemName = name.substr(arrow + 4);
            name.resize(arrow);
            if (IdEndsWith(item.LinkedItemName, "/")) {
                item.ItemType = ditSymbolicLinkDir;
                item.LinkedItemName.pop_back();
            }
        }
    }

    item.BlockCount = IdNumber32Or(p.lead2, 0);
    item.Inode = IdNumber32Or(p.lead1, 0);

    if (name.empty())
        throw EIdInvalidCharPos("Invalid ACharPos");
    if (name.back() == '/' || name.back() == '*')
        name.pop_back(); // ls -F type markers

    if (!path.empty()) {
        item.SetLocalFileName(name);
        name = path + "/" + name;
        if (name.starts_with("./")) {
            name.erase(0, 2);
            if (name.starts_with("/"))
                name.erase(0, 1);
        }
    }
    item.SetFileName(name);
}

// "Now" for the year guess, read once per listing while ParseListing runs: reading the
// clock and the time zone cost more than the rest of a plain line.
struct ListingNow {
    TDateTime value = 0;
    TIdDateTimeParts parts{};
};
thread_local const ListingNow* tListingNow = nullptr;

ListingNow CurrentNow()
{
    if (tListingNow)
        return *tListingNow;
    ListingNow n;
    n.value = IdNow();
    n.parts = IdDecodeDateTime(n.value);
    return n;
}

// The moment the lines of one listing are read against, while the scope lasts.
class ListingNowScope {
public:
    explicit ListingNowScope(const ListingNow& now) : FSaved(tListingNow) { tListingNow = &now; }
    ~ListingNowScope() { tListingNow = FSaved; }
    ListingNowScope(const ListingNowScope&) = delete;
    ListingNowScope& operator=(const ListingNowScope&) = delete;

private:
    const ListingNow* FSaved;
};

} // namespace

bool TIdFTPLPUnix::IsUnitreeBanner(const std::string& line)
{
    return line.starts_with("/") && IdEndsWith(line, ").") && IdContains(line, "(");
}

bool TIdFTPLPUnix::IsUnitree(const std::string& line)
{
    const std::vector<std::string_view>& cols = ColumnsOf(line);
    if (cols.size() > 4 && (cols[4] == "AR" || cols[4] == "DK"))
        return true;
    return IsUnitreeBanner(line);
}

bool TIdFTPLPUnix::InternelChkUnix(const std::string& line)
{
    // Letter case does not matter to any test below (month names ignore it too).
    if (IdIsUnixPermText(line)) {
        if (line[0] == 'c' || line[0] == 'C' || line[0] == 'b' || line[0] == 'B')
            return true; // device entry
        const std::vector<std::string_view>& cols = ColumnsOf(line);
        if (cols.size() >= 10) {
            // A time with AM / PM or a month where the day belongs means another layout.
            if (IdSameText(cols[9], "AM") || IdSameText(cols[9], "PM"))
                return false;
            return !(!IdContains(cols[8], ":") && IdMonthOfName(cols[6]) != 0);
        }
        return true;
    }
    const std::vector<std::string_view>& cols = ColumnsOf(line);
    if (cols.size() > 3 && IdIsNumber(cols[0]))
        return IdIsUnixPermText(cols[1]) || (IdIsNumber(cols[1]) && IdIsUnixPermText(cols[2]));
    return false;
}

bool TIdFTPLPUnix::CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, const std::string&,
                                bool)
{
    const bool unitree = self.GetIdent() == "Unitree";
    for (const std::string& line : lines) {
        if (IsBlankLine(line))
            continue;
        if (InternelChkUnix(line))
            return unitree ? IsUnitree(line) : !IsUnitree(line);
        if (!IdIsTotalLine(line) && !IdIsSubDirBanner(line))
            return false;
    }
    return false;
}

namespace {

class TIdUnixParts : public TIdListingParts {
public:
    explicit TIdUnixParts(const TIdFTPListParserClass& self) : FSelf(self), FNow(CurrentNow()) {}
    bool Parse(const TIdListingLines& lines, size_t to, TIdFTPListItems& items) override;

private:
    const TIdFTPListParserClass& FSelf;
    const ListingNow FNow; // read once: lines parsed across midnight still agree on the year
    std::string FPath;     // banner of the sub-directory in a recursive listing
    size_t FNext = 0;
    bool FStopped = false;
};

bool TIdUnixParts::Parse(const TIdListingLines& lines, size_t to, TIdFTPListItems& items)
{
    if (FStopped)
        return false;
    const ListingNowScope now(FNow);
    for (; FNext < to; ++FNext) {
        const std::string_view view = lines.View(FNext);
        // A line starting with a printable ASCII character other than / T G I and not ending in
        // ":" is neither blank, a total line, an ls error, a banner nor a folder name.
        const unsigned char first = view.empty() ? 0 : static_cast<unsigned char>(view[0]);
        const bool plainEntry = first > ' ' && first < 0x80 && view.back() != ':' && !std::strchr("/TtGgIi", first);
        if (!plainEntry) {
            const std::string line(view);
            if (IsBlankLine(line) || IdIsTotalLine(line) || IdStartsWithNoCase(line, "/bin/ls:") ||
                TIdFTPLPUnix::IsUnitreeBanner(line))
                continue;
            if (IdIsSubDirBanner(line) && !TIdFTPLPUnix::InternelChkUnix(line)) {
                FPath = line.substr(0, line.size() - 1);
                continue;
            }
        }
        if (!IdParseListEntry(FSelf, items, lines, FNext, FPath)) {
            FStopped = true;
            return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<TIdListingParts> TIdFTPLPUnix::StartParts(const TIdFTPListParserClass& self)
{
    return std::make_unique<TIdUnixParts>(self);
}

bool TIdFTPLPUnix::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items)
{
    return TIdUnixParts(self).Parse(lines, lines.size(), items);
}

bool TIdFTPLPUnix::ParseItem(TIdFTPListItem& item, const std::string& path)
{
    return ParsePlainLine(item, path) || ParseGeneralLine(item, path);
}

bool TIdFTPLPUnix::ParsePlainLine(TIdFTPListItem& target, const std::string& path)
{
    // Only the plain Unix item (every line of a Unix listing); it needs no cast search.
    if (typeid(target) != typeid(TIdUnixFTPListItem))
        return false;
    auto& item = static_cast<TIdUnixFTPListItem&>(target);
    const std::string_view line = item.Data;
    const ListingNow clock = CurrentNow();
    const TDateTime nowValue = clock.value;
    const TIdDateTimeParts& now = clock.parts;
    UnixParts parts;
    if (!ReadPlainUnixLine(line, now, nowValue, parts))
        return false;
    item.PermissionDisplay.assign(line, 0, 10);
    SetUnixItem(item, line, path, now, nowValue, parts);
    return true;
}

namespace {

// The general reader's work on one line: a step per column group, each reading its
// columns from rest and naming the group that comes next.
class TIdGeneralUnixLine {
public:
    TIdGeneralUnixLine(std::string_view line, TIdUnixFTPListItem& item, TIdUnitreeFTPListItem* unitree,
                       const ListingNow& clock)
        : FLine(line),
          FItem(item),
          FUnitree(unitree),
          FNowValue(clock.value),
          FNow(clock.parts),
          FRest(line),
          FYear(FNow.Year),
          FMonth(FNow.Month),
          FDay(FNow.Day),
          FHour(FNow.Hour),
          FMinute(FNow.Minute),
          FSecond(FNow.Second),
          FMSec(FNow.MSec)
    {
    }

    // Reads the whole line into parts.
    void Read(UnixParts& parts)
    {
        UnixColumn state = UnixColumn::Inode;
        while (state != UnixColumn::Done)
            state = Step(state);
        NameWithoutDate();
        Finish(parts);
    }

private:
    UnixColumn Step(UnixColumn state)
    {
        switch (state) {
        case UnixColumn::Inode:
            if (IdIsUnixPermText(IdPeekColumnView(FRest)))
                return UnixColumn::Permissions;
            FLead1 = IdFetchColumnView(FRest);
            return UnixColumn::BlockCount;
        case UnixColumn::BlockCount:
            if (!IdIsUnixPermText(IdPeekColumnView(FRest)))
                FLead2 = IdFetchColumnView(FRest);
            return UnixColumn::Permissions;
        case UnixColumn::Permissions:
            return ReadPermissions();
        case UnixColumn::LinkCount:
            return ReadLinkCount();
        case UnixColumn::Owner:
            FOwner = IdFetchColumnView(FRest);
            return UnixColumn::Group;
        case UnixColumn::Group:
            FGroup = IdFetchColumnView(FRest);
            return UnixColumn::Size;
        case UnixColumn::Size:
            ReadSize();
            return UnixColumn::DateStart;
        case UnixColumn::DateStart:
            return ReadDateStart();
        case UnixColumn::Day:
            return ReadDay();
        case UnixColumn::YearOrTime:
            return ReadYearOrTime();
        case UnixColumn::TimeOfDay:
            ReadTimeOfDay();
            return UnixColumn::Name;
        case UnixColumn::Name:
        case UnixColumn::Done:
            break;
        }
        return UnixColumn::Done;
    }

    void Midnight()
    {
        FHour = 0;
        FMinute = 0;
        FSecond = 0;
        FMSec = 999;
    }

    UnixColumn ReadPermissions()
    {
        const std::string_view perm = IdFetchColumnView(FRest);
        FItem.PermissionDisplay = IdLeftChars(perm, 10);
        FTypeLetter = IdUpper(perm.substr(0, 1));
        FOwnerPerm = perm.size() > 1 ? perm.substr(1, 3) : "";
        FGroupPerm = perm.size() > 4 ? perm.substr(4, 3) : "";
        FOtherPerm = perm.size() > 7 ? perm.substr(7, 3) : "";
        return UnixColumn::LinkCount;
    }

    UnixColumn ReadLinkCount()
    {
        const std::string_view col = IdFetchColumnView(FRest);
        if (IdSameText(col, "FOLDER"))
            return UnixColumn::Size;
        if (col.size() > 3 && col[0] == '0') {
            // Link count run together with the owner ("0wheel").
            FLinkCount = "0";
            FSpliced = std::string(col.substr(1)) + " " + std::string(FRest);
            FRest = FSpliced;
        } else {
            FLinkCount = col;
        }
        return HasNoOwnerNoGroup(FLine) ? UnixColumn::Size : UnixColumn::Owner;
    }

    void ReadSize()
    {
        const char first = FRest.empty() ? '\0' : FRest[0];
        const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
        if (letter && !FUnitree) {
            ReadSizeAfterNames();
            return;
        }
        const std::string_view col = IdFetchColumnView(FRest);
        if (IdContains(col, ",")) {
            IdFetchColumnView(FRest); // major and minor device number
            FSizeText.clear();
        } else {
            FSizeText = col;
        }
        if (FSizeText == "AR" || FSizeText == "DK") {
            if (FUnitree) {
                FUnitree->Migrated = FUnitree->Migrated || FSizeText == "AR";
                FUnitree->FileFamily = IdFetchColumnView(FRest);
            }
            FSizeText = IdFetchColumnView(FRest);
        }
    }

    // A letter where the size belongs: what was read as the group was the size, or the
    // group name has blanks.
    void ReadSizeAfterNames()
    {
        const std::string formerOwner = FOwner;
        FSizeText = FGroup;
        FGroup = FOwner;
        FOwner.clear();
        if (IdIsNumber(FSizeText))
            return;
        FOwner = formerOwner;
        FGroup.clear();
        // The size is the number right before the date; a number before it is part of
        // the group name.
        const auto groupNumber = [this] {
            std::string_view r = FRest;
            if (!IdIsNumber(IdFetchColumnView(r)))
                return false;
            const std::string_view after = IdPeekColumnView(r);
            CJKDate d;
            return IdMonthOfName(after) != 0 || ReadCJKColumn(after, d);
        };
        do {
            FGroup += " " + FSizeText;
            FSizeText = IdFetchColumnView(FRest);
        } while ((!IdIsNumber(FSizeText) || groupNumber()) && !(FSizeText.empty() && FRest.empty()));
        FGroup.erase(0, 1);
    }

    UnixColumn ReadDateStart()
    {
        FAfterSize = IdTrimLeftView(FRest);
        CJKDate cjk;
        std::string_view cjkTime;
        if (ReadCJKDate(FRest, cjk, cjkTime)) {
            FDateKnown = cjk.month >= 0 && cjk.day >= 0;
            FMonth = cjk.month;
            FDay = cjk.day;
            if (cjk.year >= 0) {
                FYear = cjk.year;
                FYearFromLine = true;
            }
            FRest = IdTrimLeftView(FRest);
            FTimeText = cjkTime;
            if (FYearFromLine && cjkTime.empty()) {
                Midnight();
                return UnixColumn::Name;
            }
            return UnixColumn::TimeOfDay;
        }
        FRest = IdTrimLeftView(FRest);
        // Dashes and slashes in the date column separate its fields like blanks.
        const size_t dateEnd = std::min(FRest.find(' '), FRest.size());
        if (FRest.substr(0, dateEnd).find_first_of("-/") != std::string_view::npos) {
            FDateColumn.assign(FRest);
            for (size_t i = 0; i < dateEnd; ++i)
                if (FDateColumn[i] == '-' || FDateColumn[i] == '/')
                    FDateColumn[i] = ' ';
            FRest = FDateColumn;
        }
        std::string_view col = IdFetchColumnView(FRest);
        if (col.size() > 3 && IdIsNumber(col)) {
            FYear = IdNumberOr(col, FYear);
            FYearFromLine = true;
            col = IdFetchColumnView(FRest);
        }
        DropSuffix(col, ".");
        for (const char* s : kMonthSuffixes)
            DropSuffix(col, s);
        if (IdIsNumber(col))
            return ReadNumericMonth(col);
        if (const int named = IdMonthOfName(col)) {
            FMonth = named;
            return UnixColumn::Day;
        }
        if (col.find('.') == std::string_view::npos && IsDigits(IdPeekColumnView(FRest), 2)) {
            // A month name we cannot read ("Mär", Cyrillic): day and time or year follow;
            // the entry stays, without a date.
            IdFetchColumnView(FRest);
            const std::string_view next = IdPeekColumnView(FRest);
            if (IsDigits(next, 4) || IsClockTime(next))
                IdFetchColumnView(FRest);
            FRest = IdTrimLeftView(FRest);
            FDateKnown = false;
            return UnixColumn::Name;
        }
        // Dotted date: 2004.07.15; anything else leaves the date unavailable.
        std::string_view dotted = col;
        FYear = IdNumberOr(IdFetchToView(dotted, "."), 0);
        FMonth = IdNumberOr(IdFetchToView(dotted, "."), 0);
        FDay = IdNumberOr(dotted, 0);
        FYearFromLine = true;
        Midnight();
        return UnixColumn::Name;
    }

    // A number first: a month, a day before a month name, or a day before the month.
    UnixColumn ReadNumericMonth(std::string_view col)
    {
        FMonth = IdNumberOr(col, FMonth);
        std::string_view peek = IdPeekColumnView(FRest);
        DropSuffix(peek, ",");
        DropSuffix(peek, ".");
        if (const int named = IdMonthOfName(peek)) {
            FDay = FMonth;
            FMonth = named;
            IdFetchColumnView(FRest);
            return UnixColumn::YearOrTime;
        }
        if (FMonth > 12) {
            FDay = FMonth;
            FMonth = IdNumberOr(IdFetchColumnView(FRest), FMonth);
            return UnixColumn::YearOrTime;
        }
        return UnixColumn::Day;
    }

    UnixColumn ReadDay()
    {
        std::string_view col = IdFetchColumnView(FRest);
        for (const char* s : kDaySuffixes)
            DropSuffix(col, s);
        DropSuffix(col, ","); // "Oct 08, 2002"
        FDay = IdNumberOr(col, FDay);
        return UnixColumn::YearOrTime;
    }

    UnixColumn ReadYearOrTime()
    {
        // After a numeric date that held the year (2003-10-05) only a time may follow;
        // anything else is the name.
        if (FYearFromLine && !IdContains(IdPeekColumnView(FRest), ":")) {
            Midnight();
            return UnixColumn::Name;
        }
        std::string_view col = IdFetchColumnView(FRest);
        DropSuffix(col, kYearSuffix);
        if (IdContains(col, ":")) {
            FTimeText = col;
            return UnixColumn::TimeOfDay;
        }
        if (IdIsNumber(IdTrimView(col)))
            FYearFromLine = true;
        FYear = IdNumberOr(col, FYear);
        Midnight();
        // Localized layouts put the time after the year ("Oct 08, 2002 09:47").
        if (IsDigits(col, 4) && IsClockTime(IdPeekColumnView(FRest))) {
            FTimeText = IdFetchColumnView(FRest);
            return UnixColumn::TimeOfDay;
        }
        return UnixColumn::Name;
    }

    void ReadTimeOfDay()
    {
        if (!FYearFromLine) {
            // No year in the line: this year, unless that puts the entry after tomorrow.
            TDateTime candidate;
            const bool valid = FMonth >= 1 && FMonth <= 12 && FDay >= 1 && FDay <= 31 &&
                               IdTryEncodeDate(FNow.Year, static_cast<int>(FMonth), static_cast<int>(FDay), candidate);
            FYear = valid && candidate > IdDateOf(FNowValue) + 1 ? FNow.Year - 1 : FNow.Year;
            FYearInferred = true;
        }
        std::string_view t = FTimeText;
        FHour = IdNumberOr(IdFetchToView(t, ":"), 0);
        const bool fullTime = IdContains(t, ":") && IdIsNumber(IdPeekColumnView(FRest));
        FMinute = IdNumberOr(IdFetchToView(t, ":"), 0);
        FSecond = IdNumberOr(IdFetchToView(t, ":"), 0);
        FMSec = IdNumberOr(IdFetchToView(t, " "), 999);
        if (fullTime) {
            const std::string_view col = IdFetchColumnView(FRest);
            if (IdIsNumber(col)) {
                FYear = IdNumberOr(col, FYear);
                FYearFromLine = true;
                FYearInferred = false;
            }
        }
    }

    // No date and nothing left for the name: the one column read as a date was the name.
    void NameWithoutDate()
    {
        FAfterSize = IdTrimView(FAfterSize);
        if (IdTrimView(FRest).empty() && !FAfterSize.empty() && FAfterSize.find(' ') == std::string_view::npos &&
            !(FDateKnown && FMonth >= 1 && FMonth <= 12 && FDay >= 1 && FDay <= 31)) {
            FRest = FAfterSize;
            FDateKnown = false;
        }
    }

    void Finish(UnixParts& parts) const
    {
        parts.type = FTypeLetter.empty() ? '\0' : FTypeLetter[0];
        parts.ownerPerm = FOwnerPerm;
        parts.groupPerm = FGroupPerm;
        parts.otherPerm = FOtherPerm;
        parts.linkCount = FLinkCount;
        parts.owner = FOwner;
        parts.group = FGroup;
        parts.size = FSizeText;
        parts.lead1 = FLead1;
        parts.lead2 = FLead2;
        parts.name = FRest;
        parts.year = FYear;
        parts.month = FMonth;
        parts.day = FDay;
        parts.hour = FHour;
        parts.minute = FMinute;
        parts.second = FSecond;
        parts.msec = FMSec;
        parts.yearInferred = FYearInferred;
        parts.dateKnown = FDateKnown;
    }

    const std::string_view FLine;
    TIdUnixFTPListItem& FItem;
    TIdUnitreeFTPListItem* const FUnitree;
    const TDateTime FNowValue;
    const TIdDateTimeParts& FNow;
    // FRest views the line, or one of the two copies when a column had to be rewritten.
    std::string_view FRest;
    std::string_view FAfterSize; // what follows the size column, should no date be found there
    std::string FSpliced, FDateColumn;
    std::string FOwner, FGroup, FLinkCount, FSizeText, FLead1, FLead2, FTypeLetter, FTimeText;
    std::string FOwnerPerm, FGroupPerm, FOtherPerm;
    int64_t FYear, FMonth, FDay, FHour, FMinute, FSecond, FMSec;
    bool FYearFromLine = false, FYearInferred = false, FDateKnown = true;
};

} // namespace

bool TIdFTPLPUnix::ParseGeneralLine(TIdFTPListItem& target, const std::string& path)
{
    const bool plainUnix = typeid(target) == typeid(TIdUnixFTPListItem);
    auto* unixTarget =
        plainUnix ? static_cast<TIdUnixFTPListItem*>(&target) : dynamic_cast<TIdUnixFTPListItem*>(&target);
    TIdUnixFTPListItem scratch; // another item class still gets the common fields
    TIdUnixFTPListItem& item = unixTarget ? *unixTarget : scratch;
    if (!unixTarget)
        scratch.Data = target.Data;
    auto* unitree = plainUnix ? nullptr : dynamic_cast<TIdUnitreeFTPListItem*>(&target);
    const std::string_view line = target.Data;

    const ListingNow clock = CurrentNow();
    UnixParts parts; // views into the reader's columns: the reader outlives it
    TIdGeneralUnixLine reader(line, item, unitree, clock);
    reader.Read(parts);
    SetUnixItem(item, line, path, clock.parts, clock.value, parts);
    if (!unixTarget)
        target.Assign(scratch);
    return true;
}
