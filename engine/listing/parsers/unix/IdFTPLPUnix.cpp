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
    const TDateTime nowValue = clock.value;
    const TIdDateTimeParts& now = clock.parts;
    UnixParts parts;
    int64_t year = now.Year, month = now.Month, day = now.Day;
    int64_t hour = now.Hour, minute = now.Minute, second = now.Second, msec = now.MSec;
    bool yearFromLine = false, yearInferred = false, dateKnown = true;

    // rest views line, or one of these when a column had to be rewritten.
    std::string_view rest = line;
    std::string_view afterSize; // what follows the size column, should no date be found there
    std::string spliced, dateColumn;
    std::string owner, group, linkCount, sizeText, lead1, lead2, typeLetter, timeText;
    std::string ownerPerm, groupPerm, otherPerm;
    const auto midnight = [&] {
        hour = 0;
        minute = 0;
        second = 0;
        msec = 999;
    };

    UnixColumn state = UnixColumn::Inode;
    while (state != UnixColumn::Done) {
        switch (state) {
        case UnixColumn::Inode:
            if (IdIsUnixPermText(IdPeekColumnView(rest))) {
                state = UnixColumn::Permissions;
            } else {
                lead1 = IdFetchColumnView(rest);
                state = UnixColumn::BlockCount;
            }
            break;
        case UnixColumn::BlockCount:
            if (!IdIsUnixPermText(IdPeekColumnView(rest)))
                lead2 = IdFetchColumnView(rest);
            state = UnixColumn::Permissions;
            break;
        case UnixColumn::Permissions: {
            const std::string_view perm = IdFetchColumnView(rest);
            item.PermissionDisplay = IdLeftChars(perm, 10);
            typeLetter = IdUpper(perm.substr(0, 1));
            ownerPerm = perm.size() > 1 ? perm.substr(1, 3) : "";
            groupPerm = perm.size() > 4 ? perm.substr(4, 3) : "";
            otherPerm = perm.size() > 7 ? perm.substr(7, 3) : "";
            state = UnixColumn::LinkCount;
            break;
        }
        case UnixColumn::LinkCount: {
            const std::string_view col = IdFetchColumnView(rest);
            if (IdSameText(col, "FOLDER")) {
                state = UnixColumn::Size;
                break;
            }
            if (col.size() > 3 && col[0] == '0') {
                // Link count run together with the owner ("0wheel").
                linkCount = "0";
                spliced = std::string(col.substr(1)) + " " + std::string(rest);
                rest = spliced;
            } else {
                linkCount = col;
            }
            state = HasNoOwnerNoGroup(line) ? UnixColumn::Size : UnixColumn::Owner;
            break;
        }
        case UnixColumn::Owner:
            owner = IdFetchColumnView(rest);
            state = UnixColumn::Group;
            break;
        case UnixColumn::Group:
            group = IdFetchColumnView(rest);
            state = UnixColumn::Size;
            break;
        case UnixColumn::Size: {
            state = UnixColumn::DateStart;
            const char first = rest.empty() ? '\0' : rest[0];
            const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
            if (letter && !unitree) {
                // What was read as the group was the size, or the group name has blanks.
                const std::string formerOwner = owner;
                sizeText = group;
                group = owner;
                owner.clear();
                if (IdIsNumber(sizeText))
                    break;
                owner = formerOwner;
                group.clear();
                // The size is the number right before the date; a number before it is part
                // of the group name.
                const auto groupNumber = [&rest] {
                    std::string_view r = rest;
                    if (!IdIsNumber(IdFetchColumnView(r)))
                        return false;
                    const std::string_view after = IdPeekColumnView(r);
                    CJKDate d;
                    return IdMonthOfName(after) != 0 || ReadCJKColumn(after, d);
                };
                do {
                    group += " " + sizeText;
                    sizeText = IdFetchColumnView(rest);
                } while ((!IdIsNumber(sizeText) || groupNumber()) && !(sizeText.empty() && rest.empty()));
                group.erase(0, 1);
                break;
            }
            const std::string_view col = IdFetchColumnView(rest);
            if (IdContains(col, ",")) {
                IdFetchColumnView(rest); // major and minor device number
                sizeText.clear();
            } else {
                sizeText = col;
            }
            if (sizeText == "AR" || sizeText == "DK") {
                if (unitree) {
                    unitree->Migrated = unitree->Migrated || sizeText == "AR";
                    unitree->FileFamily = IdFetchColumnView(rest);
                }
                sizeText = IdFetchColumnView(rest);
            }
            break;
        }
        case UnixColumn::DateStart: {
            afterSize = IdTrimLeftView(rest);
            CJKDate cjk;
            std::string_view cjkTime;
            if (ReadCJKDate(rest, cjk, cjkTime)) {
                dateKnown = cjk.month >= 0 && cjk.day >= 0;
                month = cjk.month;
                day = cjk.day;
                if (cjk.year >= 0) {
                    year = cjk.year;
                    yearFromLine = true;
                }
                rest = IdTrimLeftView(rest);
                timeText = cjkTime;
                if (yearFromLine && cjkTime.empty()) {
                    midnight();
                    state = UnixColumn::Name;
                } else {
                    state = UnixColumn::TimeOfDay;
                }
                break;
            }
            rest = IdTrimLeftView(rest);
            // Dashes and slashes in the date column separate its fields like blanks.
            const size_t dateEnd = std::min(rest.find(' '), rest.size());
            if (rest.substr(0, dateEnd).find_first_of("-/") != std::string_view::npos) {
                dateColumn.assign(rest);
                for (size_t i = 0; i < dateEnd; ++i)
                    if (dateColumn[i] == '-' || dateColumn[i] == '/')
                        dateColumn[i] = ' ';
                rest = dateColumn;
            }
            std::string_view col = IdFetchColumnView(rest);
            if (col.size() > 3 && IdIsNumber(col)) {
                year = IdNumberOr(col, year);
                yearFromLine = true;
                col = IdFetchColumnView(rest);
            }
            DropSuffix(col, ".");
            for (const char* s : kMonthSuffixes)
                DropSuffix(col, s);
            if (IdIsNumber(col)) {
                month = IdNumberOr(col, month);
                std::string_view peek = IdPeekColumnView(rest);
                DropSuffix(peek, ",");
                DropSuffix(peek, ".");
                if (const int named = IdMonthOfName(peek)) {
                    day = month;
                    month = named;
                    IdFetchColumnView(rest);
                    state = UnixColumn::YearOrTime;
                } else if (month > 12) {
                    day = month;
                    month = IdNumberOr(IdFetchColumnView(rest), month);
                    state = UnixColumn::YearOrTime;
                } else {
                    state = UnixColumn::Day;
                }
            } else if (const int named = IdMonthOfName(col)) {
                month = named;
                state = UnixColumn::Day;
            } else if (col.find('.') == std::string_view::npos && IsDigits(IdPeekColumnView(rest), 2)) {
                // A month name we cannot read ("Mär", Cyrillic): day and time or year
                // follow; the entry stays, without a date.
                IdFetchColumnView(rest);
                const std::string_view next = IdPeekColumnView(rest);
                if (IsDigits(next, 4) || IsClockTime(next))
                    IdFetchColumnView(rest);
                rest = IdTrimLeftView(rest);
                dateKnown = false;
                state = UnixColumn::Name;
            } else {
                // Dotted date: 2004.07.15; anything else leaves the date unavailable.
                std::string_view dotted = col;
                year = IdNumberOr(IdFetchToView(dotted, "."), 0);
                month = IdNumberOr(IdFetchToView(dotted, "."), 0);
                day = IdNumberOr(dotted, 0);
                yearFromLine = true;
                midnight();
                state = UnixColumn::Name;
            }
            break;
        }
        case UnixColumn::Day: {
            std::string_view col = IdFetchColumnView(rest);
            for (const char* s : kDaySuffixes)
                DropSuffix(col, s);
            DropSuffix(col, ","); // "Oct 08, 2002"
            day = IdNumberOr(col, day);
            state = UnixColumn::YearOrTime;
            break;
        }
        case UnixColumn::YearOrTime: {
            // After a numeric date that held the year (2003-10-05) only a time may follow;
            // anything else is the name.
            if (yearFromLine && !IdContains(IdPeekColumnView(rest), ":")) {
                midnight();
                state = UnixColumn::Name;
                break;
            }
            std::string_view col = IdFetchColumnView(rest);
            DropSuffix(col, kYearSuffix);
            if (!IdContains(col, ":")) {
                if (IdIsNumber(IdTrimView(col)))
                    yearFromLine = true;
                year = IdNumberOr(col, year);
                midnight();
                state = UnixColumn::Name;
                // Localized layouts put the time after the year ("Oct 08, 2002 09:47").
                if (IsDigits(col, 4) && IsClockTime(IdPeekColumnView(rest))) {
                    timeText = IdFetchColumnView(rest);
                    state = UnixColumn::TimeOfDay;
                }
            } else {
                timeText = col;
                state = UnixColumn::TimeOfDay;
            }
            break;
        }
        case UnixColumn::TimeOfDay: {
            if (!yearFromLine) {
                // No year in the line: this year, unless that puts the entry after tomorrow.
                TDateTime candidate;
                const bool valid = month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
                                   IdTryEncodeDate(now.Year, static_cast<int>(month), static_cast<int>(day), candidate);
                year = valid && candidate > IdDateOf(nowValue) + 1 ? now.Year - 1 : now.Year;
                yearInferred = true;
            }
            std::string_view t = timeText;
            hour = IdNumberOr(IdFetchToView(t, ":"), 0);
            const bool fullTime = IdContains(t, ":") && IdIsNumber(IdPeekColumnView(rest));
            minute = IdNumberOr(IdFetchToView(t, ":"), 0);
            second = IdNumberOr(IdFetchToView(t, ":"), 0);
            msec = IdNumberOr(IdFetchToView(t, " "), 999);
            if (fullTime) {
                const std::string_view col = IdFetchColumnView(rest);
                if (IdIsNumber(col)) {
                    year = IdNumberOr(col, year);
                    yearFromLine = true;
                    yearInferred = false;
                }
            }
            state = UnixColumn::Name;
            break;
        }
        case UnixColumn::Name:
            state = UnixColumn::Done;
            break;
        case UnixColumn::Done:
            break;
        }
    }
    // No date and nothing left for the name: the one column read as a date was the name.
    afterSize = IdTrimView(afterSize);
    if (IdTrimView(rest).empty() && !afterSize.empty() && afterSize.find(' ') == std::string_view::npos &&
        !(dateKnown && month >= 1 && month <= 12 && day >= 1 && day <= 31)) {
        rest = afterSize;
        dateKnown = false;
    }
    parts.type = typeLetter.empty() ? '\0' : typeLetter[0];
    parts.ownerPerm = ownerPerm;
    parts.groupPerm = groupPerm;
    parts.otherPerm = otherPerm;
    parts.linkCount = linkCount;
    parts.owner = owner;
    parts.group = group;
    parts.size = sizeText;
    parts.lead1 = lead1;
    parts.lead2 = lead2;
    parts.name = rest;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    parts.msec = msec;
    parts.yearInferred = yearInferred;
    parts.dateKnown = dateKnown;
    SetUnixItem(item, line, path, now, nowValue, parts);
    if (!unixTarget)
        target.Assign(scratch);
    return true;
}
