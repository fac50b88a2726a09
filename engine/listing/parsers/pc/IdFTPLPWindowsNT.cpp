/*
 * Detects and reads lines of date, time, size or <DIR>, and name, including the year-first form
 * and listings divided by directory banners. CheckListing asks LineVerdict, which works mostly
 * with fixed character positions, and keeps the last clear answer. ParseListing remembers the
 * directory named by the latest banner and hands it on as the path of the entries that follow.
 * ParseItem instead consumes the line column by column, so it accepts spacing that detection would
 * not.
 */
#include "IdFTPLPWindowsNT.h"

#include <string_view>
#include <utility>
#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 1-based character positions, as the layout is described; false beyond the end.
bool DigitsAt(std::string_view s, size_t from, size_t to)
{
    if (s.size() < to)
        return false;
    for (size_t i = from; i <= to; ++i)
        if (!IsDigit(s[i - 1]))
            return false;
    return true;
}

bool SepAt(std::string_view s, size_t pos) { return s.size() >= pos && (s[pos - 1] == '/' || s[pos - 1] == '-'); }

// A short field (at most 8 characters) as IdIsNumber reads it: optional sign, then digits.
bool SmallNumber(std::string_view s, int64_t& value)
{
    // Eight characters cannot overflow int64_t. value is written only on success; an empty field
    // or a lone sign fails.
    size_t i = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        i = 1;
    }
    if (i == s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i]))
            return false;
        v = v * 10 + (s[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

bool DateFieldsOk(std::string_view head, char sep)
{
    // Exactly three fields are wanted. "10-25-01" splits into 10, 25 and 01; "2001-10-", the first
    // 8 characters of a year-first date, leaves the third field empty and fails, so StartsWithDate
    // tests that form by position.
    std::string_view parts[3];
    size_t count = 0;
    std::string_view rest = head;
    while (true) {
        const size_t at = rest.find(sep);
        if (count == 3)
            return false; // a fourth field
        parts[count++] = rest.substr(0, at);
        if (at == std::string_view::npos)
            break;
        rest.remove_prefix(at + 1);
    }
    int64_t month, day, year;
    if (count != 3 || !SmallNumber(parts[0], month) || !SmallNumber(parts[1], day) || !SmallNumber(parts[2], year))
        return false;
    return month >= 1 && month <= 12 && day >= 1 && day <= 32;
}

bool StartsWithDate(std::string_view line)
{
    const std::string_view head = line.substr(0, 8);
    // The last two forms look at digits and separators only, without a range check, so a day-first
    // "25-10-01" passes here although DateFieldsOk refuses month 25.
    return DateFieldsOk(head, '-') || DateFieldsOk(head, '/') ||
           (SepAt(line, 5) && SepAt(line, 8) && DigitsAt(line, 1, 4) && DigitsAt(line, 6, 7) &&
            DigitsAt(line, 9, 10)) ||
           (SepAt(line, 3) && SepAt(line, 6) && DigitsAt(line, 1, 2) && DigitsAt(line, 4, 5) && DigitsAt(line, 7, 8));
}

// The first columns of a line as IdSplitColumnViews cuts them, without the rest; their count.
size_t FirstColumns(std::string_view line, std::string_view (&cols)[5]) { return IdSplitColumnViews(line, cols, 5); }

// The verdict one line gives: -1 none, 0 not this layout, 1 this layout.
int LineVerdict(std::string_view line)
{
    // Letter case matters only to "<DIR>", "F" and "D"; dates and numbers have none.
    bool dirLine = false;
    // The mark may start at 0-based offsets 22 to 26 and needs a blank on both sides.
    for (size_t pos = 22; pos <= 26; ++pos)
        if (line.size() >= pos + 6 && line[pos] == '<' && IdSameText(line.substr(pos - 1, 7), " <DIR> "))
            dirLine = true;
    std::string_view sizeField = line.size() > 19 ? line.substr(19, 19) : std::string_view();
    // The field covers offsets 19 to 37. A digit at 35 followed by a blank means the size ended
    // early and the name starts at 37, so the name's first character is cut off the field.
    if (sizeField.size() == 19 && IsDigit(sizeField[16]) && sizeField[17] == ' ')
        sizeField = sizeField.substr(0, 17);
    sizeField = IdTrimLeftView(sizeField);
    // The field has at most 19 characters and commas are dropped, so the buffer cannot overrun.
    char sizeBuf[19];
    size_t sizeLen = 0;
    for (char c : sizeField)
        if (c != ',')
            sizeBuf[sizeLen++] = c;
    if (!StartsWithDate(line))
        return -1;
    if (!dirLine && !IdIsNumber(std::string_view(sizeBuf, sizeLen)))
        return -1;
    // Lines with F or D in the third column and a number in the fifth belong to another layout.
    std::string_view cols[5];
    // The answer is 0, not -1, so that such a line overturns a 1 given by an earlier line in
    // CheckListing.
    const bool foreign = FirstColumns(line, cols) == 5 && (IdSameText(cols[2], "F") || IdSameText(cols[2], "D")) &&
                         (IdIsNumber(cols[4]) || cols[4] == "-");
    return foreign ? 0 : 1;
}

bool ParseDate(std::string_view text, bool yearFirst, TDateTime& date)
{
    // The first non-digit is taken as the separator of the whole date. Missing fields stay 0, and
    // a zero month or day then fails the range check, which also has to come before the casts to
    // int.
    char sep = '\0';
    for (char c : text)
        if (!IsDigit(c)) {
            sep = c;
            break;
        }
    int64_t fields[3] = {0, 0, 0};
    std::string_view rest = text;
    for (int64_t& f : fields) {
        if (rest.empty())
            break;
        f = IdNumberOr(sep ? IdFetchToView(rest, std::string_view(&sep, 1)) : std::exchange(rest, std::string_view()),
                       0);
    }
    int64_t year = yearFirst ? fields[0] : fields[2];
    const int64_t month = yearFirst ? fields[1] : fields[0];
    const int64_t day = yearFirst ? fields[2] : fields[1];
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    year = IdCompleteYear(static_cast<int>(year));
    return IdTryEncodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), date);
}

} // namespace

bool TIdFTPLPWindowsNT::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                     bool)
{
    // Every line is looked at; the last one that gives a verdict decides.
    bool verdict = false;
    for (const std::string& line : lines) {
        if (IdTrimView(line).empty() || IdIsSubDirBanner(line))
            continue;
        const int v = LineVerdict(line);
        if (v >= 0)
            verdict = v == 1;
    }
    return verdict;
}

bool TIdFTPLPWindowsNT::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                     TIdFTPListItems& items)
{
    std::string path;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines.View(i);
        // A line of blanks has no entry in it (it would give an item without a name).
        if (IdTrimView(line).empty())
            continue;
        if (IdIsSubDirBanner(line)) {
            // Drops the last character of the banner; the path holds until the next banner.
            path = line.substr(0, line.size() - 1);
            continue;
        }
        if (!IdParseListEntry(self, items, lines, i, path))
            return false;
    }
    return true;
}

bool TIdFTPLPWindowsNT::ParseItem(TIdFTPListItem& item, const std::string& path)
{
    const std::string& line = item.Data;
    std::string dateText, timeText;
    std::string_view rest; // a view of line
    std::string_view dateView;
    const bool yearFirst = DigitsAt(line, 1, 4) && !(line.size() >= 5 && IsDigit(line[4]));
    if (yearFirst) {
        // Rebuilt with "/" so that ParseDate sees one separator whatever the line used; parts
        // beyond the end of a short line stay empty and make the date fail.
        dateText = line.substr(0, 4) + "/" + (line.size() > 5 ? line.substr(5, 2) : "") + "/" +
                   (line.size() > 8 ? line.substr(8, 2) : "");
        rest = IdTrimView(line.size() > 10 ? std::string_view(line).substr(10) : std::string_view());
        timeText = IdFetchColumnView(rest);
        dateView = dateText;
    } else {
        rest = line;
        dateView = IdFetchColumnView(rest);
        timeText = IdFetchColumnView(rest);
    }

    TDateTime date = 0, time = 0;
    const bool dateOk = ParseDate(dateView, yearFirst, date) && IdTryParseTime12(timeText, time);
    item.ModifiedDate = dateOk ? date + time : 0;

    size_t nameOffset = 1;
    // Takes columns until a size or <DIR> is found; an AM or PM column corrects the time and goes
    // round again. With no columns left, col is empty and counts as a file of size 0, which ends
    // the loop.
    while (true) {
        rest = IdTrimView(rest);
        std::string_view col;
        const size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) {
            col = rest;
            rest = {};
        } else {
            col = rest.substr(0, blank);
            rest.remove_prefix(blank + 1);
        }
        // col may point into this string, so it has to live until the column has been read;
        // "1,234" becomes 1234.
        std::string withoutCommas; // a size with thousands separators
        if (col.find(',') != std::string_view::npos) {
            withoutCommas.assign(col);
            std::erase(withoutCommas, ',');
            col = withoutCommas;
        }
        if (IdSameText(col, "<DIR>")) {
            constexpr std::string_view blanks = "                 "; // 17
            item.ItemType = ditDirectory;
            item.SizeAvail = false;
            // One blank after <DIR> is already gone. Ten blanks before "tmp" leave nine, so the
            // name starts at position 10. Seventeen are tested first, because such a line also
            // starts with nine.
            if (rest.starts_with(blanks))
                nameOffset = 18;
            else if (rest.starts_with(blanks.substr(0, 9)))
                nameOffset = 10;
            break;
        }
        const bool morning = IdSameText(col, "AM");
        if (morning || IdSameText(col, "PM")) {
            // The AM / PM marker in a column of its own.
            time = morning ? IdApplyMorning(time) : IdApplyAfternoon(time);
            if (dateOk)
                item.ModifiedDate = date + time;
            continue;
        }
        item.ItemType = ditFile;
        item.Size = IdNumberOr(col, 0);
        break;
    }

    item.SetLocalFileName("");
    std::string name = rest.size() >= nameOffset ? std::string(rest.substr(nameOffset - 1)) : std::string();
    if (!path.empty()) {
        // The local name stays bare while the file name carries the directory: path ".\sub" and
        // name "a.txt" give "sub\a.txt".
        item.SetLocalFileName(name);
        name = path + "\\" + name;
        if (name.starts_with(".\\"))
            name.erase(0, 2);
    }
    item.SetFileName(name);
    return true;
}
