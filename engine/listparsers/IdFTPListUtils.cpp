/*
 * Cuts listing lines into trimmed columns and turns those into numbers, months, years, times and
 * permission texts. The view functions do the scanning and return slices of the caller's text, so
 * that text must outlive them; the string forms call the views and copy the result. Number readers
 * all end in ParseInt64 and differ in how they treat failure: a flag, a default or an exception.
 * The lookup tables are constant once built, and only the completion of short years depends on the
 * current clock.
 */
#include "IdFTPListUtils.h"

#include "IdFTPListErrors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

const char* const IdEnglishMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view IdLTrimView(std::string_view s)
{
    size_t i = 0;
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there,
    // compare below the blank and be trimmed away.
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
        ++i;
    return s.substr(i);
}

std::string_view IdRTrimView(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ')
        --n;
    return s.substr(0, n);
}

std::string_view IdTrimView(std::string_view s)
{
    return IdRTrimView(IdLTrimView(s));
}

std::string IdLTrim(std::string_view s)
{
    return std::string(IdLTrimView(s));
}

std::string IdRTrim(std::string_view s)
{
    return std::string(IdRTrimView(s));
}

std::string IdTrimText(std::string_view s)
{
    return std::string(IdTrimView(s));
}

namespace {
inline char UpperAscii(char c)
{
    // Works without the locale and leaves bytes from 0x80 up alone, so multi-byte characters stay
    // intact and the length never changes.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

std::string IdUpperCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = UpperAscii(c);
    return r;
}

bool IdTextEqualsNoCase(std::string_view s, std::string_view other)
{
    if (s.size() != other.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (UpperAscii(s[i]) != UpperAscii(other[i]))
            return false;
    return true;
}

bool IdTextStartsNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && IdTextEqualsNoCase(s.substr(0, prefix.size()), prefix);
}

bool IdTextEndsWith(std::string_view s, std::string_view suffix)
{
    // The length test must come first, because the unsigned subtraction would wrap for a text
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool IdTextContains(std::string_view s, std::string_view part)
{
    return s.find(part) != std::string_view::npos;
}

bool IdIsWhiteLine(std::string_view s)
{
    // Narrower than trimming: a line holding just a carriage return is not white here, although
    // IdTrimView would empty it.
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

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
        // A piece made of control characters alone is dropped here: "a \t b" gives "a" and "b". A
        // tab inside a piece does not split it, so "a\tb" stays one column.
        if (a < b && !emit(std::string_view(a, static_cast<size_t>(b - a))))
            return;
        p = q;
    }
}
} // namespace

void IdSplitColumnViews(std::string_view text, std::vector<std::string_view>& cols)
{
    cols.clear();
    forEachColumn(text, [&](std::string_view c) {
        cols.push_back(c);
        return true;
    });
}

size_t IdSplitColumnViews(std::string_view text, std::string_view* cols, size_t maxCols)
{
    size_t n = 0;
    // The callback stores a column before it checks the count, so a zero-sized array has to be
    // turned away beforehand.
    if (maxCols == 0)
        return 0;
    forEachColumn(text, [&](std::string_view c) {
        cols[n++] = c;
        return n < maxCols;
    });
    return n;
}

TIdStrings IdSplitColumns(std::string_view text)
{
    std::vector<std::string_view> views;
    views.reserve(16);
    IdSplitColumnViews(text, views);
    return TIdStrings(views.begin(), views.end());
}

// Without a blank the whole remainder is the column and rest becomes empty. An empty or blank rest
// yields an empty column, so callers can keep fetching past the end of a short line.
std::string_view IdFetchColumnView(std::string_view& rest)
{
    rest = IdLTrimView(rest);
    const size_t blank = rest.find(' ');
    std::string_view col = rest;
    if (blank == std::string_view::npos) {
        rest = {};
    } else {
        col = rest.substr(0, blank);
        rest = IdLTrimView(rest.substr(blank + 1));
    }
    return col;
}

std::string_view IdPeekColumnView(std::string_view rest)
{
    // rest is passed by value, so the fetch advances this copy and the caller's view stays where
    // it was.
    return IdFetchColumnView(rest);
}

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
    // The column is copied before the erase below, which shifts the characters that both views
    // point at.
    const std::string col(IdFetchColumnView(view));
    rest.erase(0, rest.size() - view.size()); // view is a tail of rest
    return col;
}

std::string IdPeekColumn(const std::string& rest)
{
    return std::string(IdPeekColumnView(rest));
}

std::string IdFetchTo(std::string& rest, std::string_view delim)
{
    std::string_view view = rest;
    const std::string head(IdFetchToView(view, delim));
    // When the delimiter is absent the view is empty, so the full size is erased and rest ends up
    // empty.
    rest.erase(0, rest.size() - view.size());
    return head;
}

namespace {

// Accepts no blanks, and leaves out untouched on failure, so callers may read their variable only
// after a true result. A lone sign or an empty text is refused.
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
    // The negative range reaches one further than the positive one, so the magnitude
    // 9223372036854775808 is allowed only after a minus sign.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(s[i] - '0');
        // Tests before multiplying, so value cannot overflow. With value 922337203685477580 and no
        // minus sign, digit 7 passes, but digit 8 lowers the quotient to 922337203685477579 and
        // the number is refused.
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Negation is done on the unsigned value because the magnitude of the smallest int64_t does
    // not fit the signed type.
    out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    return true;
}

} // namespace

bool IdIsNumber(std::string_view s)
{
    // Unlike IdNumberOr this does not trim first, so " 12" is not a number here.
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

int32_t IdNumber32Or(std::string_view s, int32_t def)
{
    // def serves both failures: text that is no number comes back as def and passes the range
    // test, while a number outside 32 bits is replaced by it.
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
        r[i] = UpperAscii(s[i]);
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(r[i]);
        // In UTF-8 both letters are 0xC3 plus a second byte, and the capital lies 0x20 lower: C3
        // A9 becomes C3 89. The extra step of i keeps that second byte from being examined as a
        // Latin-1 letter.
        if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char& n = reinterpret_cast<unsigned char&>(r[i + 1]);
            if (n == 0xA9 || n == 0xBB) // é û
                n = static_cast<unsigned char>(n - 0x20);
            ++i;
        } else if (c == 0xE9 || c == 0xFB) { // Latin-1 é û
            r[i] = static_cast<char>(c - 0x20);
        }
    }
    return s.size();
}

// Names are stored in the upper-case form MonthKey produces; a lower-case entry would never match.
// Where a C follows an escape the literal is split in two, since C is a hex digit and would be
// read as part of the escape.
struct MonthName {
    std::string_view name;
    int month;
};

// Accented names appear twice: as Latin-1 bytes and in UTF-8.
const MonthName kMonthNames[] = {
    {"JAN", 1}, {"ENO", 1}, {"JANV", 1},
    {"FEB", 2}, {"FBRO", 2}, {"F\xC9V", 2}, {"F\xC9VR", 2}, {"F\xC3\x89V", 2}, {"F\xC3\x89VR", 2},
    {"MAR", 3}, {"MRZ", 3}, {"MZO", 3}, {"MRT", 3}, {"MARS", 3},
    {"APR", 4}, {"AB", 4}, {"AVR", 4},
    {"MAY", 5}, {"MAI", 5}, {"MEI", 5}, {"MAJ", 5},
    {"JUN", 6}, {"JUNE", 6}, {"JUIN", 6},
    {"JUL", 7}, {"JULY", 7}, {"JUIL", 7}, {"JUI", 7},
    {"AUG", 8}, {"AGTO", 8}, {"AO\xDB", 8}, {"AO\xDBT", 8}, {"AO\xC3\x9B", 8}, {"AO\xC3\x9BT", 8}, {"AVG", 8},
    {"SEP", 9}, {"SEPT", 9}, {"SBRE", 9},
    {"OCT", 10}, {"OKT", 10}, {"OBRE", 10},
    {"NOV", 11}, {"NBRE", 11},
    {"DEC", 12}, {"DEZ", 12}, {"DBRE", 12}, {"D\xC9" "C", 12}, {"D\xC3\x89" "C", 12},
};

} // namespace

int IdMonthOfName(std::string_view s)
{
    // This bound protects buf, as MonthKey writes without checking the length.
    if (s.empty() || s.size() > 8)
        return 0;
    char buf[8];
    const std::string_view key(buf, MonthKey(s, buf));
    // The whole key must match, so "jan" gives 1 but "January" gives 0.
    for (const MonthName& m : kMonthNames)
        if (key == m.name)
            return m.month;
    return 0;
}

bool IdIsTotalLine(std::string_view line)
{
    // A closing colon marks a directory heading instead, so "Total:" is refused even though its
    // prefix would match.
    if (IdTextEndsWith(line, ":"))
        return false;
    for (const char* p : {"TOTAL", "GESAMT", "INSGESAMT", "\xE5\x90\x88\xE8\xA8\x88" /* 合計 */})
        if (IdTextStartsNoCase(line, p))
            return true;
    return line.starts_with("\xEC\xB4\x9D") /* 총 */ || line.starts_with("\xE6\x80\xBB\xE6\x95\xB0") /* 总数 */;
}

bool IdIsUnixPermText(std::string_view s)
{
    // Bit i of a byte's entry: the byte may stand at position i (either letter case).
    static const auto table = [] {
        // One string per position: file type, then three triples for owner, group and others. The
        // extra letters in some strings are accepted at that position alone.
        static const char* const allowed[10] = {"LD-BCPS+IMW", "TSRWX-", "TSRWX-A", "TSRWX-L", "TSRWX-H",
                                                "TSRWX-",      "TSRWX-YL", "TSRWX-A", "TSRWX-", "TSRWX-"};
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
    // Only the first ten bytes are checked, so a full line such as "drwxr-xr-x 2 ..." passes as
    // well as the bare permission column.
    for (size_t i = 0; i < 10; ++i)
        if (!(table[static_cast<unsigned char>(s[i])] & (1u << i)))
            return false;
    return true;
}

bool IdIsSubDirBanner(std::string_view line)
{
    // The permission test keeps an entry whose file name happens to end in a colon from being
    // taken for a directory heading.
    return IdTextEndsWith(line, ":") && !IdIsUnixPermText(line);
}

int IdCompleteYear(int year)
{
    constexpr int kWindow = 50;
    if (year >= 1000 || year < 0)
        return year;
    const int century = IdDecodeDateTime(IdNow()).Year / 100;
    // With a clock in the 2000s, 50 becomes 2050 and 51 becomes 1951. Three-digit values take this
    // branch too, so a count from 1900 such as 125 becomes 2025.
    if (kWindow > 0 && year > kWindow)
        return year + (century - 1) * 100;
    return year + century * 100;
}

bool IdTryParseTime12(const std::string& text, TDateTime& time)
{
    // "h:mm" or "hh:mm" with an optional AM / PM (any case): read directly.
    {
        const size_t n = text.size();
        // Zero can stand for "no colon found", since a colon is looked for only at index 1 or 2.
        const size_t colon = n >= 2 && text[1] == ':' ? 1 : (n >= 3 && text[2] == ':' ? 2 : 0);
        const auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
        const size_t clockEnd = colon + 3;
        if (colon && n >= clockEnd && digit(0) && (colon == 1 || digit(1)) && digit(colon + 1) && digit(colon + 2)) {
            // Only a two-letter marker directly after the minutes is read here. Seconds, a single
            // letter or a blank before the marker fall through to the general reader below.
            const char m = n == clockEnd + 2 ? text[clockEnd] : '\0';
            const bool marked = (m == 'A' || m == 'a' || m == 'P' || m == 'p') &&
                                (text[clockEnd + 1] == 'M' || text[clockEnd + 1] == 'm');
            if (n == clockEnd || marked) {
                int hour = colon == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
                const int minute = (text[colon + 1] - '0') * 10 + (text[colon + 2] - '0');
                // 12 is the special hour: "12:30PM" stays 12:30, "12:30AM" becomes 0:30 and
                // "1:18PM" becomes 13:18. An hour above 12 with PM is kept as it is.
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
    std::string t = IdUpperCase(text);
    bool pm = false, am = false;
    for (const char* marker : {"PM", "AM", "P", "A"}) {
        const size_t at = t.find(marker);
        if (at != std::string::npos) {
            (marker[0] == 'P' ? pm : am) = true;
            // Cuts from the marker to the end, so whatever follows it is ignored.
            t.erase(at);
        }
    }
    t = IdTrimText(t);
    char sep = '\0';
    // The first character that is not a digit becomes the separator for all fields, so "10.53.07"
    // is read like "10:53:07".
    for (char c : t)
        if (c < '0' || c > '9') {
            sep = c;
            break;
        }
    int64_t fields[4] = {0, 0, 0, 0};
    std::string rest = t;
    // Hour, minute, second and millisecond in turn; missing or unreadable fields count as 0, and
    // further ones are ignored. Without a separator t holds digits only, so the \x01 delimiter is
    // never found and the whole text is the hour.
    for (int64_t& f : fields) {
        if (rest.empty())
            break;
        f = IdNumberOr(sep ? IdFetchTo(rest, std::string_view(&sep, 1)) : IdFetchTo(rest, "\x01"), 0);
    }
    int64_t hour = fields[0];
    if (pm && hour < 12)
        hour += 12;
    if (am && hour == 12)
        hour = 0;
    if (hour < 0 || hour > 23 || fields[1] < 0 || fields[1] > 59 || fields[2] < 0 || fields[2] > 59 ||
        fields[3] < 0 || fields[3] > 999)
        return false;
    return IdTryEncodeTime(static_cast<int>(hour), static_cast<int>(fields[1]), static_cast<int>(fields[2]),
                           static_cast<int>(fields[3]), time);
}

TDateTime IdApplyMorning(TDateTime time)
{
    const TIdDateTimeParts p = IdDecodeDateTime(time);
    // Times are fractions of a day, so 0.5 is twelve hours: 12:30 becomes 0:30 and other hours
    // stay unchanged.
    return p.Hour == 12 ? time - 0.5 : time;
}

TDateTime IdApplyAfternoon(TDateTime time)
{
    const TIdDateTimeParts p = IdDecodeDateTime(time);
    // Noon and later are left alone, so a time already in 24-hour form is not pushed into the next
    // day.
    return p.Hour < 12 ? time + 0.5 : time;
}

std::string IdLeftChars(std::string_view s, size_t n)
{
    size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the sequence. A stray continuation byte counts as one
        // character, so i advances on any input.
        size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        i += len;
        ++count;
    }
    // A sequence cut off at the end can carry i past the text, hence the minimum.
    return std::string(s.substr(0, std::min(i, s.size())));
}

std::string IdModeToPermText(uint32_t mode)
{
    std::string t(9, '-');
    if (mode & 256) t[0] = 'r';
    if (mode & 128) t[1] = 'w';
    // The special bits 2048, 1024 and 512 replace the execute letter whether or not execute is
    // set. Mode 493 (octal 755) gives "rwxr-xr-x", and adding 2048 gives "rwsr-xr-x".
    if (mode & 2048) t[2] = 's';
    else if (mode & 64) t[2] = 'x';
    if (mode & 32) t[3] = 'r';
    if (mode & 16) t[4] = 'w';
    if (mode & 1024) t[5] = 's';
    else if (mode & 8) t[5] = 'x';
    if (mode & 4) t[6] = 'r';
    if (mode & 2) t[7] = 'w';
    if (mode & 512) t[8] = 't';
    else if (mode & 1) t[8] = 'x';
    return t;
}
