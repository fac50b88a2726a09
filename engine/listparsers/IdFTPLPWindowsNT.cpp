/*
 * Recognises and reads DOS-style listings with a date, a time, then a size or "<DIR>", and the
 * name. CheckListing collects a verdict from each line through LineVerdict, which looks at fixed
 * columns. ParseListing makes one item per entry and remembers the directory from the latest
 * banner line, which ParseLine puts in front of the names that follow. ParseLine works by
 * blank-separated columns and accepts the date with the year first or last.
 */
#include "IdFTPLPWindowsNT.h"

#include <utility>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// 1-based character positions, as the layout is described; false beyond the end.
bool DigitsAt(const std::string& s, size_t from, size_t to)
{
    // Checked first so that the loop cannot index beyond a short line; from must be at least 1.
    if (s.size() < to)
        return false;
    for (size_t i = from; i <= to; ++i)
        if (!IsDigit(s[i - 1]))
            return false;
    return true;
}

bool SepAt(const std::string& s, size_t pos)
{
    return s.size() >= pos && (s[pos - 1] == '/' || s[pos - 1] == '-');
}

bool DateFieldsOk(const std::string& head, const char* sep)
{
    std::string rest = head;
    TIdStrings parts;
    while (true) {
        const size_t at = rest.find(sep);
        parts.push_back(rest.substr(0, at));
        if (at == std::string::npos)
            break;
        rest.erase(0, at + 1);
    }
    if (parts.size() != 3 || !IdIsNumber(parts[0]) || !IdIsNumber(parts[1]) || !IdIsNumber(parts[2]))
        return false;
    const int64_t month = IdNumberOr(parts[0], 0), day = IdNumberOr(parts[1], 0);
    return month >= 1 && month <= 12 && day >= 1 && day <= 32;
}

bool StartsWithDate(const std::string& line)
{
    // Eight characters hold "02-22-24" and are enough for "02-22-2024", cut to "02-22-20". A line
    // starting "2024-02-22" is cut to "2024-02-", whose last field is empty, so the position tests
    // below have to catch it.
    const std::string head = line.substr(0, 8);
    return DateFieldsOk(head, "-") || DateFieldsOk(head, "/") ||
           (SepAt(line, 5) && SepAt(line, 8) && DigitsAt(line, 1, 4) && DigitsAt(line, 6, 7) && DigitsAt(line, 9, 10)) ||
           (SepAt(line, 3) && SepAt(line, 6) && DigitsAt(line, 1, 2) && DigitsAt(line, 4, 5) && DigitsAt(line, 7, 8));
}

// The verdict one line gives: -1 none, 0 not this layout, 1 this layout.
int LineVerdict(const std::string& line)
{
    const std::string upper = IdUpperCase(line);
    bool dirLine = false;
    // pos is the column of the blank before "<DIR>", counted from 1. The text compared is seven
    // characters long, hence pos + 6 in the length test.
    for (size_t pos = 22; pos <= 26; ++pos)
        if (upper.size() >= pos + 6 && upper.compare(pos - 1, 7, " <DIR> ") == 0)
            dirLine = true;
    std::string sizeText = upper.size() > 19 ? upper.substr(19, 19) : std::string();
    // When the size ends in column 36, the last two of these 19 characters are a blank and the
    // start of the name. Cutting to 17 leaves only the number.
    if (sizeText.size() == 19 && IsDigit(sizeText[16]) && sizeText[17] == ' ')
        sizeText.resize(17);
    sizeText = IdLTrim(sizeText);
    std::erase(sizeText, ',');
    // No date means no opinion, so a heading or a summary line does not spoil the verdict of the
    // entries.
    if (!StartsWithDate(upper))
        return -1;
    if (!dirLine && !IdIsNumber(sizeText))
        return -1;
    // Lines with F or D in the third column and a number in the fifth belong to another layout.
    const TIdStrings cols = IdSplitColumns(upper);
    const bool foreign = cols.size() > 4 && (cols[2] == "F" || cols[2] == "D") &&
                         (IdIsNumber(cols[4]) || cols[4] == "-");
    // In CheckListing a 0 overturns an earlier 1, whereas -1 leaves it standing.
    return foreign ? 0 : 1;
}

bool ParseDate(const std::string& text, bool yearFirst, TDateTime& date)
{
    // The first character that is no digit becomes the separator. If there is none, the first
    // field takes the whole text, the others stay 0 and the date is refused.
    char sep = '\0';
    for (char c : text)
        if (!IsDigit(c)) {
            sep = c;
            break;
        }
    int64_t fields[3] = {0, 0, 0};
    std::string rest = text;
    for (int64_t& f : fields) {
        if (rest.empty())
            break;
        f = IdNumberOr(sep ? IdFetchTo(rest, std::string_view(&sep, 1)) : std::exchange(rest, std::string()), 0);
    }
    // "02-22-24" gives the fields 2, 22, 24, read as month, day, year; with yearFirst,
    // "2024/02/22" is read as year, month, day.
    int64_t year = yearFirst ? fields[0] : fields[2];
    const int64_t month = yearFirst ? fields[1] : fields[0];
    const int64_t day = yearFirst ? fields[2] : fields[1];
    // The range test comes before the casts, so a huge number cannot be narrowed into a plausible
    // one.
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    year = IdCompleteYear(static_cast<int>(year));
    return IdTryEncodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), date);
}

} // namespace

TIdFTPListItem& TIdFTPLPWindowsNT::MakeNewItem(TIdFTPListItems& items)
{
    return items.AddItem<TIdWindowsNTFTPListItem>();
}

bool TIdFTPLPWindowsNT::CheckListing(const TIdFTPListParserClass&, const TIdStrings& lines, const std::string&, bool)
{
    // Every line is looked at; the last one that gives a verdict decides.
    bool verdict = false;
    for (const std::string& line : lines) {
        if (IdTrimText(line).empty() || IdIsSubDirBanner(line))
            continue;
        const int v = LineVerdict(line);
        if (v >= 0)
            verdict = v == 1;
    }
    return verdict;
}

bool TIdFTPLPWindowsNT::ParseListing(const TIdFTPListParserClass& self, const TIdStrings& lines,
                                     TIdFTPListItems& items)
{
    std::string path;
    for (const std::string& line : lines) {
        // A line of blanks has no entry in it (it would give an item without a name).
        if (IdTrimText(line).empty())
            continue;
        if (IdIsSubDirBanner(line)) {
            // The banner without its last character is the directory for all entries up to the
            // next banner.
            path = line.substr(0, line.size() - 1);
            continue;
        }
        // The item joins the list before it is parsed, so both failure paths below must take it
        // out again. They delete the last entry, which relies on MakeNewItem adding at the end.
        TIdFTPListItem& item = self.MakeNewItem(items);
        item.Data = line;
        bool ok;
        try {
            ok = self.ParseLine(item, path);
        } catch (...) {
            items.Delete(items.Count() - 1);
            throw;
        }
        if (!ok) {
            items.Delete(items.Count() - 1);
            // One unreadable line ends the parse; the items read before it stay in the list.
            return false;
        }
    }
    return true;
}

bool TIdFTPLPWindowsNT::ParseLine(TIdFTPListItem& item, const std::string& path)
{
    const std::string& line = item.Data;
    std::string dateText, timeText, rest;
    // Four digits and no fifth mean the year comes first; a month-first date has a separator
    // within its first three characters.
    const bool yearFirst = DigitsAt(line, 1, 4) && !(line.size() >= 5 && IsDigit(line[4]));
    if (yearFirst) {
        // Rebuilt from fixed positions with "/", so ParseDate meets a single separator whichever
        // ones the line used.
        dateText = line.substr(0, 4) + "/" + (line.size() > 5 ? line.substr(5, 2) : "") + "/" +
                   (line.size() > 8 ? line.substr(8, 2) : "");
        rest = IdTrimText(line.size() > 10 ? line.substr(10) : "");
        timeText = IdFetchColumn(rest);
    } else {
        rest = line;
        dateText = IdFetchColumn(rest);
        timeText = IdFetchColumn(rest);
    }

    TDateTime date = 0, time = 0;
    // The time is parsed only if the date was good; otherwise it stays 0 and the modification date
    // becomes 0.
    const bool dateOk = ParseDate(dateText, yearFirst, date) && IdTryParseTime12(timeText, time);
    item.ModifiedDate = dateOk ? date + time : 0;

    size_t nameOffset = 1;
    // Takes columns until one is "<DIR>" or a size. A separate AM or PM column leads to one more
    // round. With nothing left, col is empty and the file branch ends the loop with size 0.
    while (true) {
        rest = IdTrimText(rest);
        std::string col;
        const size_t blank = rest.find(' ');
        if (blank == std::string::npos) {
            col.swap(rest);
            rest.clear();
        } else {
            col = rest.substr(0, blank);
            // Removes just one blank, because the number of blanks left over is what the "<DIR>"
            // branch measures.
            rest.erase(0, blank + 1);
        }
        std::erase(col, ',');
        const std::string upper = IdUpperCase(col);
        if (upper == "<DIR>") {
            item.ItemType = ditDirectory;
            item.SizeAvail = false;
            // Ten blanks after "<DIR>" leave nine here, so the name starts at position 10. The
            // 17-blank test must come first, since such a text also starts with nine.
            if (rest.starts_with(std::string(17, ' ')))
                nameOffset = 18;
            else if (rest.starts_with(std::string(9, ' ')))
                nameOffset = 10;
            break;
        }
        if (upper == "AM" || upper == "PM") {
            // The AM / PM marker in a column of its own.
            time = upper == "AM" ? IdApplyMorning(time) : IdApplyAfternoon(time);
            if (dateOk)
                item.ModifiedDate = date + time;
            continue;
        }
        item.ItemType = ditFile;
        item.Size = IdNumberOr(col, 0);
        break;
    }

    item.SetLocalFileName("");
    // The offset counts from 1; the length test keeps substr from throwing when no name is left.
    std::string name = rest.size() >= nameOffset ? rest.substr(nameOffset - 1) : std::string();
    if (!path.empty()) {
        item.SetLocalFileName(name);
        name = path + "\\" + name;
        // Drops a leading current-directory part: path ".\src" with "a.txt" gives "src\a.txt",
        // while the local name stays "a.txt".
        if (name.starts_with(".\\"))
            name.erase(0, 2);
    }
    item.SetFileName(name);
    return true;
}
