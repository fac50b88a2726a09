/*
 * Turns pieces of listing lines into typed values: columns, integers, sizes, month names, dates,
 * clock times and permission texts. A line is first cut into columns or fetched piece by piece
 * from the front, and the pieces then go to small tests and readers that report a misfit by their
 * result; IdNumberOrRaise throws instead. The date readers meet in IdTryDate, which completes
 * short years through IdCompleteYear before encoding. The number readers share ParseInt64. A few
 * helpers write straight into a TIdFTPListItem, and others scan a whole listing to judge its
 * lines.
 */
#include "IdFTPListUtils.h"

#include "IdFTPListErrors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

// Indexed from 0, while IdMonthOfName counts from 1: month m stands at m - 1.
const char* const IdEnglishMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Trimming the whole text first changes nothing: every piece is trimmed anyway.
namespace {
// Blank-separated columns, each trimmed of control characters; emit(col) returns false
// to stop early.
template <class Emit>
void forEachColumn(std::string_view text, Emit emit)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // Only the blank separates. A tab inside a column stays there, so "a<tab>b" is one column
        // unless IdTabsToBlanks ran first.
        if (*p == ' ') {
            ++p;
            continue;
        }
        const char* q = p;
        while (q < end && *q != ' ')
            ++q;
        const char* a = p;
        const char* b = q;
        while (a < b && static_cast<unsigned char>(*a) <= ' ')
            ++a;
        while (b > a && static_cast<unsigned char>(b[-1]) <= ' ')
            --b;
        // A column made up only of control characters has nothing left after trimming and is
        // dropped, not passed on as an empty one.
        if (a < b && !emit(std::string_view(a, static_cast<size_t>(b - a))))
            return;
        p = q;
    }
}
} // namespace

// The views point into text and are good only as long as its characters stay in place. Clearing
// cols lets a caller reuse one vector for many lines.
void IdSplitColumnViews(std::string_view text, std::vector<std::string_view>& cols)
{
    cols.clear();
    forEachColumn(text, [&](std::string_view c) {
        cols.push_back(c);
        return true;
    });
}

// Stops scanning as soon as maxCols columns are stored, so the rest of a long line costs nothing.
// Entries from the returned count on are left as they were.
size_t IdSplitColumnViews(std::string_view text, std::string_view* cols, size_t maxCols)
{
    size_t n = 0;
    // The callback stores before it compares n with maxCols, so a zero-length array has to be
    // turned away here.
    if (maxCols == 0)
        return 0;
    forEachColumn(text, [&](std::string_view c) {
        cols[n++] = c;
        return n < maxCols;
    });
    return n;
}

// Copies the columns into strings, so unlike the view versions the result does not depend on text
// staying alive.
TIdStrings IdSplitColumns(std::string_view text)
{
    std::vector<std::string_view> views;
    views.reserve(16);
    IdSplitColumnViews(text, views);
    return TIdStrings(views.begin(), views.end());
}

// Takes the first column off rest and leaves rest at the start of the next one: "  ab  cd" gives
// "ab" and leaves "cd". With no blank after the column, rest becomes empty.
std::string_view IdFetchColumnView(std::string_view& rest)
{
    rest = IdTrimLeftView(rest);
    const size_t blank = rest.find(' ');
    std::string_view col = rest;
    if (blank == std::string_view::npos) {
        rest = {};
    } else {
        col = rest.substr(0, blank);
        rest = IdTrimLeftView(rest.substr(blank + 1));
    }
    return col;
}

// rest is passed by value, so the fetch advances a copy and the caller's view stays where it was.
std::string_view IdPeekColumnView(std::string_view rest) { return IdFetchColumnView(rest); }

// Without the delimiter the whole text is the head and rest becomes empty. "a;" and "a" therefore
// give the same outcome, and a caller cannot tell from rest whether a delimiter was there.
std::string_view IdFetchToView(std::string_view& rest, std::string_view delim)
{
    // Fact and column separators are one character: a plain character search is quicker.
    const size_t at = delim.size() == 1 ? rest.find(delim[0]) : rest.find(delim);
    std::string_view head = rest;
    if (at == std::string_view::npos) {
        rest = {};
    } else {
        head = rest.substr(0, at);
        rest.remove_prefix(at + delim.size());
    }
    return head;
}

std::string IdFetchColumn(std::string& rest)
{
    std::string_view view = rest;
    // The column must be copied before the erase below, which shifts the characters the view
    // points at.
    const std::string col(IdFetchColumnView(view));
    rest.erase(0, rest.size() - view.size()); // view is a tail of rest
    return col;
}

std::string IdPeekColumn(const std::string& rest) { return std::string(IdPeekColumnView(rest)); }

std::string IdFetchTo(std::string& rest, std::string_view delim)
{
    std::string_view view = rest;
    const std::string head(IdFetchToView(view, delim));
    // Works by length alone: the characters before the remaining tail go. When the delimiter was
    // not found the view is empty and the whole string is erased.
    rest.erase(0, rest.size() - view.size());
    return head;
}

namespace {

// Accepts an optional sign followed by decimal digits only, with no blanks. out is written only on
// success, so callers may pass an uninitialised variable as long as they check the result.
bool ParseInt64(std::string_view s, int64_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size())
        return false;
    uint64_t value = 0;
    // The negative range reaches one further than the positive, so -9223372036854775808 is
    // accepted and 9223372036854775808 is not.
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(s[i] - '0');
        // Checks before multiplying, so value never passes limit. For the positive limit and value
        // 922337203685477580, digit 7 still fits, while digit 8 lowers the bound to
        // 922337203685477579 and is refused.
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Negating in unsigned arithmetic avoids the signed overflow that the lowest int64_t would
    // cause.
    out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    return true;
}

} // namespace

// Does not trim, so " 12" is no number here although IdNumberOr reads it as 12. Digits too large
// for int64_t also give false.
bool IdIsNumber(std::string_view s)
{
    int64_t v;
    return ParseInt64(s, v);
}

int64_t IdNumberOr(std::string_view s, int64_t def)
{
    int64_t v;
    return ParseInt64(IdTrimView(s), v) ? v : def;
}

int64_t IdNumberOrRaise(std::string_view s)
{
    int64_t v;
    const std::string_view t = IdTrimView(s);
    if (!ParseInt64(t, v))
        throw EIdConvertError("'" + std::string(t) + "' is not a valid integer value");
    return v;
}

// A value that parses but does not fit 32 bits gives def as well; it is not clipped to the nearest
// limit.
int32_t IdNumber32Or(std::string_view s, int32_t def)
{
    const int64_t v = IdNumberOr(s, def);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return def;
    return static_cast<int32_t>(v);
}

namespace {

// Upper-cases ASCII and the accented letters of the month table (é, û), both in
// UTF-8 and as Latin-1 bytes, so "fév" and "FÉV" compare equal in either encoding.
// s has at most 8 bytes; the key goes to r and its length is returned.
size_t MonthKey(std::string_view s, char (&r)[8])
{
    for (size_t i = 0; i < s.size(); ++i)
        r[i] = IdUpperChar(s[i]);
    // Runs after the first loop because it looks one byte ahead and needs that byte already copied
    // into r.
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char& n = reinterpret_cast<unsigned char&>(r[i + 1]);
            if (n == 0xA9 || n == 0xBB) // é û
                n = static_cast<unsigned char>(n - 0x20);
            // Steps over the second byte of the pair, so it is not taken for a Latin-1 letter of
            // its own.
            ++i;
        } else if (c == 0xE9 || c == 0xFB) { // Latin-1 é û
            r[i] = static_cast<char>(c - 0x20);
        }
    }
    return s.size();
}

// name must be in the form MonthKey produces, upper case and at most 8 bytes, or it can never
// match. Where a letter that is also a hex digit follows an escape, the literal is split, since
// "\xC9C" would be read as one escape.
struct MonthName {
    std::string_view name;
    int month;
};

// Accented names appear twice: as Latin-1 bytes and in UTF-8.
const MonthName kMonthNames[] = {
    {"JAN", 1},
    {"ENO", 1},
    {"JANV", 1},
    {"FEB", 2},
    {"FBRO", 2},
    {"F\xC9V", 2},
    {"F\xC9VR", 2},
    {"F\xC3\x89V", 2},
    {"F\xC3\x89VR", 2},
    {"MAR", 3},
    {"MRZ", 3},
    {"MZO", 3},
    {"MRT", 3},
    {"MARS", 3},
    {"APR", 4},
    {"AB", 4},
    {"AVR", 4},
    {"MAY", 5},
    {"MAI", 5},
    {"MEI", 5},
    {"MAJ", 5},
    {"JUN", 6},
    {"JUNE", 6},
    {"JUIN", 6},
    {"JUL", 7},
    {"JULY", 7},
    {"JUIL", 7},
    {"JUI", 7},
    {"AUG", 8},
    {"AGTO", 8},
    {"AO\xDB", 8},
    {"AO\xDBT", 8},
    {"AO\xC3\x9B", 8},
    {"AO\xC3\x9BT", 8},
    {"AVG", 8},
    {"SEP", 9},
    {"SEPT", 9},
    {"SBRE", 9},
    {"OCT", 10},
    {"OKT", 10},
    {"OBRE", 10},
    {"NOV", 11},
    {"NBRE", 11},
    {"DEC", 12},
    {"DEZ", 12},
    {"DBRE", 12},
    {"D\xC9"
     "C",
     12},
    {"D\xC3\x89"
     "C",
     12},
};

} // namespace

int IdMonthOfName(std::string_view s)
{
    // MonthKey writes into an 8-byte buffer, so longer names must be refused first. Full names
    // missing from the table, such as "January", also give 0.
    if (s.empty() || s.size() > 8)
        return 0;
    char buf[8];
    const std::string_view key(buf, MonthKey(s, buf));
    for (const MonthName& m : kMonthNames)
        if (key == m.name)
            return m.month;
    return 0;
}

bool IdIsTotalLine(std::string_view line)
{
    // A line ending in a colon is refused even if it begins with one of the words, so "total:" is
    // left for IdIsSubDirBanner.
    if (IdEndsWith(line, ":"))
        return false;
    for (const char* p : {"TOTAL", "GESAMT", "INSGESAMT", "\xE5\x90\x88\xE8\xA8\x88" /* 合計 */})
        if (IdStartsWithNoCase(line, p))
            return true;
    return line.starts_with("\xEC\xB4\x9D") /* 총 */ || line.starts_with("\xE6\x80\xBB\xE6\x95\xB0") /* 总数 */;
}

// Tests the first ten characters, each against the set allowed at its position, so "drwxr-xr-x"
// passes and whatever follows is ignored. The table is built once, on the first call, and then
// costs one lookup per character.
bool IdIsUnixPermText(std::string_view s)
{
    // Bit i of a byte's entry: the byte may stand at position i (either letter case).
    static const auto table = [] {
        static const char* const allowed[10] = {"LD-BCPS+IMW", "TSRWX-",   "TSRWX-A", "TSRWX-L", "TSRWX-H",
                                                "TSRWX-",      "TSRWX-YL", "TSRWX-A", "TSRWX-",  "TSRWX-"};
        std::array<uint16_t, 256> t{};
        for (size_t i = 0; i < 10; ++i)
            for (const char* p = allowed[i]; *p; ++p) {
                const unsigned char c = static_cast<unsigned char>(*p);
                t[c] |= static_cast<uint16_t>(1u << i);
                if (c >= 'A' && c <= 'Z')
                    t[c - 'A' + 'a'] |= static_cast<uint16_t>(1u << i);
            }
        return t;
    }();
    if (s.size() < 10)
        return false;
    for (size_t i = 0; i < 10; ++i)
        if (!(table[static_cast<unsigned char>(s[i])] & (1u << i)))
            return false;
    return true;
}

// A line that starts with permissions is an entry whose name happens to end in a colon, as in
// "-rw-r--r-- 1 u g 5 Jan 1 2020 a:", and not a banner.
bool IdIsSubDirBanner(std::string_view line) { return IdEndsWith(line, ":") && !IdIsUnixPermText(line); }

// Years from 0 to 999 are completed from the current century; others come back unchanged. In the
// 2000s, 24 becomes 2024, 50 becomes 2050 and 51 becomes 1951. A count from 1900 also works out
// then: 124 + 1900 is 2024.
int IdCompleteYear(int year)
{
    constexpr int kWindow = 50;
    if (year >= 1000 || year < 0)
        return year;
    const int century = IdDecodeDateTime(IdNow()).Year / 100;
    if (kWindow > 0 && year > kWindow)
        return year + (century - 1) * 100;
    return year + century * 100;
}

bool IdTryParseTime12(const std::string& text, TDateTime& time)
{
    // "h:mm" or "hh:mm" with an optional AM / PM (any case): read directly.
    {
        const size_t n = text.size();
        // Position of the colon, 1 or 2; 0 means none was found there and sends the text to the
        // general reader below.
        const size_t colon = n >= 2 && text[1] == ':' ? 1 : (n >= 3 && text[2] == ':' ? 2 : 0);
        const auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
        const size_t clockEnd = colon + 3;
        if (colon && n >= clockEnd && digit(0) && (colon == 1 || digit(1)) && digit(colon + 1) && digit(colon + 2)) {
            // Stays NUL unless exactly two characters follow the minutes, which also keeps the
            // read of text[clockEnd + 1] in bounds. "9:05PM" is read here, while "9:05 PM" falls
            // through.
            const char m = n == clockEnd + 2 ? text[clockEnd] : '\0';
            const bool marked = (m == 'A' || m == 'a' || m == 'P' || m == 'p') &&
                                (text[clockEnd + 1] == 'M' || text[clockEnd + 1] == 'm');
            if (n == clockEnd || marked) {
                int hour = colon == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
                const int minute = (text[colon + 1] - '0') * 10 + (text[colon + 2] - '0');
                if (marked && (m == 'P' || m == 'p') && hour < 12)
                    hour += 12;
                if (marked && (m == 'A' || m == 'a') && hour == 12)
                    hour = 0;
                if (hour > 23 || minute > 59)
                    return false;
                return IdTryEncodeTime(hour, minute, 0, 0, time);
            }
        }
    }
    // The general reader is lenient: it cuts the text at an AM/PM marker, splits at the first
    // non-digit character whatever it is, and counts missing or unreadable fields as 0. "14.30.15"
    // gives 14, 30 and 15. Callers that need proof of a clock time must test the text themselves.
    std::string t = IdUpper(text);
    bool pm = false, am = false;
    for (const char* marker : {"PM", "AM", "P", "A"}) {
        const size_t at = t.find(marker);
        if (at != std::string::npos) {
            (marker[0] == 'P' ? pm : am) = true;
            t.erase(at);
        }
    }
    t = IdTrim(t);
    char sep = '\0';
    for (char c : t)
        if (c < '0' || c > '9') {
            sep = c;
            break;
        }
    int64_t fields[4] = {0, 0, 0, 0};
    std::string rest = t;
    for (int64_t& f : fields) {
        if (rest.empty())
            break;
        // With no separator, the text consists of digits alone, so the \x01 delimiter is not found
        // and all of it becomes the hour.
        f = IdNumberOr(sep ? IdFetchTo(rest, std::string_view(&sep, 1)) : IdFetchTo(rest, "\x01"), 0);
    }
    int64_t hour = fields[0];
    if (pm && hour < 12)
        hour += 12;
    if (am && hour == 12)
        hour = 0;
    if (hour < 0 || hour > 23 || fields[1] < 0 || fields[1] > 59 || fields[2] < 0 || fields[2] > 59 || fields[3] < 0 ||
        fields[3] > 999)
        return false;
    return IdTryEncodeTime(static_cast<int>(hour), static_cast<int>(fields[1]), static_cast<int>(fields[2]),
                           static_cast<int>(fields[3]), time);
}

// For a time read without its AM mark. Dates count in days, so half a day is twelve hours: 12:30
// becomes 0:30 and other hours stay.
TDateTime IdApplyMorning(TDateTime time)
{
    const TIdDateTimeParts p = IdDecodeDateTime(time);
    return p.Hour == 12 ? time - 0.5 : time;
}

// The PM counterpart: 1:30 becomes 13:30, while 12:30 is already right and stays.
TDateTime IdApplyAfternoon(TDateTime time)
{
    const TIdDateTimeParts p = IdDecodeDateTime(time);
    return p.Hour < 12 ? time + 0.5 : time;
}

// Counts UTF-8 characters by their lead byte, so the cut does not fall inside a valid one: two
// characters of "héllo" are three bytes. A stray continuation byte counts as one character.
std::string IdLeftChars(std::string_view s, size_t n)
{
    size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        i += len;
        ++count;
    }
    // A sequence cut short at the end of s can carry i past the end, hence the bound.
    return std::string(s.substr(0, std::min(i, s.size())));
}

// Marks size and date as unknown, overriding the item's defaults of true, until a later step such
// as IdTakeDigitsSize or IdSetModified supplies them. These fields are reset even when there are
// no columns and the result is false.
bool IdStartFileRow(TIdFTPListItem& item, const TIdStrings& cols)
{
    item.ItemType = ditFile;
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    if (cols.empty())
        return false;
    item.SetFileName(cols[0]);
    return true;
}

bool IdTakeDigitsSize(TIdFTPListItem& item, std::string_view col)
{
    if (!IdIsDigits(col))
        return false;
    item.Size = IdNumberOr(col, 0);
    item.SizeAvail = true;
    return true;
}

// The masks are the Unix mode bits in decimal: 256 is octal 0400, and 2048, 1024 and 512 are
// setuid, setgid and sticky. Octal 0755 gives "rwxr-xr-x" and 04755 gives "rwsr-xr-x". The nine
// characters lack the leading type character that IdIsUnixPermText expects.
std::string IdModeToPermText(uint32_t mode)
{
    std::string t(9, '-');
    if (mode & 256)
        t[0] = 'r';
    if (mode & 128)
        t[1] = 'w';
    if (mode & 2048)
        t[2] = 's';
    else if (mode & 64)
        t[2] = 'x';
    if (mode & 32)
        t[3] = 'r';
    if (mode & 16)
        t[4] = 'w';
    if (mode & 1024)
        t[5] = 's';
    else if (mode & 8)
        t[5] = 'x';
    if (mode & 4)
        t[6] = 'r';
    if (mode & 2)
        t[7] = 'w';
    if (mode & 512)
        t[8] = 't';
    else if (mode & 1)
        t[8] = 'x';
    return t;
}

bool IdTryDate(int64_t year, int64_t month, int64_t day, TDateTime& out)
{
    // The ranges are checked while the values are still 64 bits wide, so the casts below cannot
    // turn a huge number into a plausible one.
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    return IdTryEncodeDate(IdCompleteYear(static_cast<int>(year)), static_cast<int>(month), static_cast<int>(day), out);
}

// Picks the year for a date listed without one: this year, unless that lies beyond tomorrow. On 10
// March 2024, 11 March is read as 2024 and 12 March as 2023. The day of slack covers a server
// whose time zone has already reached tomorrow.
bool IdTryRecentDate(int64_t month, int64_t day, TDateTime& out)
{
    const TDateTime now = IdNow();
    const int year = IdDecodeDateTime(now).Year;
    if (!IdTryDate(year, month, day, out))
        return IdTryDate(year - 1, month, day, out); // 29 February seen in a common year
    if (out > IdDateOf(now) + 1)
        return IdTryDate(year - 1, month, day, out);
    return true;
}

// Needs exactly three digit groups of one to four digits, parted by the same single character,
// whichever it is: "2024-03-05" passes and "2024-03/05" does not.
bool IdTryNumericDate(const std::string& text, TIdDateOrder order, TDateTime& date)
{
    std::string fields[3];
    size_t f = 0;
    char sep = '\0';
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            fields[f] += c;
            continue;
        }
        if (sep == '\0')
            sep = c;
        // A third separator is refused here, before f could index past fields[2].
        if (c != sep || ++f > 2)
            return false;
    }
    if (f != 2)
        return false;
    for (const std::string& s : fields)
        if (s.empty() || s.size() > 4)
            return false;
    const int a = static_cast<int>(IdNumberOr(fields[0], 0));
    const int b = static_cast<int>(IdNumberOr(fields[1], 0));
    const int c = static_cast<int>(IdNumberOr(fields[2], 0));
    switch (order) {
    case TIdDateOrder::MDY:
        return IdTryDate(c, a, b, date);
    case TIdDateOrder::DMY:
        return IdTryDate(c, b, a, date);
    case TIdDateOrder::YMD:
        return IdTryDate(a, b, c, date);
    }
    return false;
}

// True if at least one field order gives a date. "12/31/24" fails as year-month-day, because 31 is
// no month, but passes as month-day-year.
bool IdLooksLikeNumericDate(const std::string& text)
{
    TDateTime d;
    return IdTryNumericDate(text, TIdDateOrder::YMD, d) || IdTryNumericDate(text, TIdDateOrder::MDY, d) ||
           IdTryNumericDate(text, TIdDateOrder::DMY, d);
}

// seps is a set of characters: the first one found in text becomes the separator, and the second
// separator must be the same. The day is checked only against 31, so 02-31 passes and the encoding
// step has to refuse it. month and day may already be changed when the result is false.
bool IdReadMonthDayYear(const std::string& text, const char* seps, int& year, int& month, int& day)
{
    const size_t first = text.find_first_of(seps);
    if (first == std::string::npos)
        return false;
    const char sep = text[first];
    const size_t second = text.find(sep, first + 1);
    if (second == std::string::npos)
        return false;
    const std::string m = text.substr(0, first), d = text.substr(first + 1, second - first - 1),
                      y = text.substr(second + 1);
    if (!IdIsDigits(m) || !IdIsDigits(d) || !IdIsDigits(y) || m.size() > 2 || d.size() > 2 || y.size() > 4)
        return false;
    month = std::stoi(m);
    day = std::stoi(d);
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    year = IdCompleteYear(std::stoi(y));
    return true;
}

// Reads day-month-year with a month name, such as "15-Mar-24". Whatever follows the second dash
// must be the year, so a further dash fails the digit test.
bool IdTryMonthNameDate(const std::string& text, TDateTime& date)
{
    std::string rest = text;
    const std::string day = IdFetchTo(rest, "-");
    const std::string month = IdFetchTo(rest, "-");
    if (!IdIsDigits(day) || !IdIsDigits(rest) || rest.size() > 4 || day.size() > 2)
        return false;
    const int m = IdMonthOfName(month);
    return m != 0 && IdTryDate(IdNumberOr(rest, 0), m, IdNumberOr(day, 0), date);
}

// Reads the two date forms of Unix listings. A colon in last means a time, and the year is
// inferred: "Mar 15 10:30". Otherwise last is the year, as in "Mar 15 2023", and the time stays
// midnight.
bool IdTryMonthDayTimeOrYear(const std::string& mon, const std::string& day, const std::string& last, TDateTime& out)
{
    const int month = IdMonthOfName(mon);
    if (month == 0 || !IdIsDigits(day))
        return false;
    TDateTime time = 0;
    if (last.find(':') != std::string::npos) {
        if (!IdTryParseTime12(last, time) || !IdTryRecentDate(month, IdNumberOr(day, 0), out))
            return false;
        out += time;
        return true;
    }
    return IdIsDigits(last) && IdTryDate(IdNumberOr(last, 0), month, IdNumberOr(day, 0), out);
}

// The colon is demanded first because IdTryParseTime12 would also read a bare "12" as an hour.
bool IdTryClock(const std::string& text, TDateTime& out)
{
    return text.find(':') != std::string::npos && IdTryParseTime12(text, out);
}

// A strict test, unlike the reading in IdTryParseTime12: two or three groups of at most two
// digits. With a marker the hour must be 1 to 12, so "13:30" passes and "13:30PM" does not.
// Without allow12 the marker stays in the text and fails the digit test.
bool IdIsClockText(const std::string& text, bool allow12)
{
    std::string t = IdUpper(text);
    bool twelve = false;
    for (const char* marker : {"AM", "PM", "A", "P"})
        if (allow12 && t.ends_with(marker)) {
            t.resize(t.size() - std::char_traits<char>::length(marker));
            twelve = true;
            break;
        }
    const TIdStrings parts = IdSplit(t, ':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    for (const std::string& p : parts)
        if (!IdIsDigits(p) || p.size() > 2)
            return false;
    const int hour = std::stoi(parts[0]);
    if (twelve ? (hour < 1 || hour > 12) : hour > 23)
        return false;
    return std::stoi(parts[1]) < 60 && (parts.size() < 3 || std::stoi(parts[2]) < 60);
}

// An impossible date clears ModifiedDate and ModifiedAvail together, so no earlier date survives
// in the item.
void IdSetModified(TIdFTPListItem& item, int year, int month, int day, TDateTime time)
{
    TDateTime date = 0;
    if (IdTryEncodeDate(year, month, day, date)) {
        item.ModifiedDate = date + time;
        item.ModifiedAvail = true;
    } else {
        item.ModifiedDate = 0;
        item.ModifiedAvail = false;
    }
}

// Each word must equal a whole column, with matching letter case but in any order; IdContainsAll
// accepts the parts anywhere in the line.
bool IdHasColumns(const std::string& line, std::initializer_list<const char*> words)
{
    const TIdStrings cols = IdSplitColumns(line);
    for (const char* w : words)
        if (std::find(cols.begin(), cols.end(), w) == cols.end())
            return false;
    return true;
}

bool IdContainsAll(const std::string& line, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (line.find(p) == std::string::npos)
            return false;
    return true;
}

// Keeps the blanks inside the remaining text, which matters for file names: skipping two columns
// of "a  b  my  file" gives "my  file". A line with too few columns gives an empty string.
std::string IdTextAfterColumns(const std::string& line, size_t n)
{
    std::string_view rest = line;
    for (size_t i = 0; i < n; ++i)
        IdFetchColumnView(rest);
    return std::string(IdTrimLeftView(rest));
}

std::string IdFirstLine(const TIdListingLines& lines)
{
    for (const std::string& line : lines)
        if (!IdIsWhiteLine(line))
            return line;
    return {};
}

std::string IdTabsToBlanks(std::string s)
{
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
}

// Stops at the first line that fails. Blank and skipped lines do not count, and a listing with no
// tested line gives false, so an empty listing matches no format. skip may be an empty function.
bool IdAllLinesPass(const TIdListingLines& lines, const std::function<bool(const std::string&)>& test,
                    const std::function<bool(const std::string&)>& skip)
{
    bool tested = false;
    for (const std::string& line : lines) {
        if (IdTrimView(line).empty() || (skip && skip(line)))
            continue;
        if (!test(line))
            return false;
        tested = true;
    }
    return tested;
}

// Gives -1 for text that is no such number or does not fit int64_t. "1,234,567" gives 1234567; the
// spacing of inner commas is not checked.
int64_t IdSizeWithCommas(const std::string& text)
{
    std::string digits = text;
    std::erase(digits, ',');
    if (!IdIsDigits(digits) || text.starts_with(",") || text.ends_with(","))
        return -1;
    return IdNumberOr(digits, -1);
}

bool IdTryDollarNumber(const std::string& text, int64_t& out)
{
    if (!text.starts_with("$")) {
        // IdIsNumber adds the overflow check: without it, digits too long for int64_t would come
        // out as 0.
        if (!IdIsDigits(text) || !IdIsNumber(text))
            return false;
        out = IdNumberOr(text, 0);
        return true;
    }
    const std::string hex = text.substr(1);
    // Fifteen hex digits are 60 bits, so the value fits a positive int64_t and stoull cannot
    // throw. "$1F" gives 31.
    if (hex.empty() || hex.size() > 15 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    out = static_cast<int64_t>(std::stoull(hex, nullptr, 16));
    return true;
}
