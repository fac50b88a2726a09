/*
 * Reads listings in which one line can hold several entries. CheckListing judges by the first line
 * that is neither blank nor a rule. ParseListing then drops footers, cuts each line into single
 * entries and hands them on one by one, and ParseItem reads one such entry. The cutting relies on
 * the fixed column pattern, because nothing else marks where an entry ends.
 */
#include "IdFTPLPKA9Q.h"

namespace {

// "9:05" or "10:20" (12-hour letters allowed).
bool IsKA9QTime(const std::string& text)
{
    TDateTime t;
    return IdTryClock(text, t);
}

// "5/31/95": month, day, two-digit year.
bool TryKA9QDate(const std::string& text, TDateTime& out)
{
    const TIdStrings f = IdSplit(text, '/');
    if (f.size() != 3 || !IdIsDigits(f[0]) || !IdIsDigits(f[1]) || !IdIsDigits(f[2]))
        return false;
    return IdTryDate(IdNumberOr(f[2], 0), IdNumberOr(f[0], 0), IdNumberOr(f[1], 0), out);
}

bool IsKA9QDate(const std::string& text)
{
    TDateTime d;
    return TryKA9QDate(text, d);
}

// Digits with "," or "." as thousands separators.
bool IsKA9QSize(const std::string& text)
{
    // The first character must be a digit, so a text of separators alone is no size.
    return !text.empty() && (text[0] >= '0' && text[0] <= '9') &&
           text.find_first_not_of("0123456789,.") == std::string::npos;
}

// Cuts a line into its entries: name, size unless a directory, time, date.
// Answers false when the columns do not follow that pattern.
bool SplitEntries(const std::string& line, TIdStrings& entries)
{
    const TIdStrings cols = IdSplitColumns(line);
    size_t i = 0;
    while (i < cols.size()) {
        const bool dir = cols[i].ends_with("/");
        // A directory takes three columns, as it has no size; a file takes four.
        const size_t need = dir ? 3 : 4;
        if (i + need > cols.size())
            return false;
        // The time is the last column but one of the entry. With two files on a line, the first
        // has its time at index 2, the second starts at i = 4 and has it at 6.
        const size_t t = i + need - 2;
        // A mismatch can come after earlier entries were already added, so the caller must not use
        // entries when the answer is false.
        if ((!dir && !IsKA9QSize(cols[i + 1])) || !IsKA9QTime(cols[t]) || !IsKA9QDate(cols[t + 1]))
            return false;
        std::string entry;
        for (size_t k = i; k < i + need; ++k)
            entry += (k == i ? "" : " ") + cols[k];
        entries.push_back(entry);
        i += need;
    }
    return !entries.empty();
}

} // namespace

bool TIdFTPLPKA9Q::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    for (const std::string& line : lines) {
        if (IdIsWhiteLine(line) || IsRuleLine(line))
            continue;
        const TIdStrings cols = IdSplitColumns(line);
        if (cols.size() < 3)
            return false;
        // The first usable line decides alone, and a directory is tested without a size column.
        if (cols[0].ends_with("/"))
            return IsKA9QTime(cols[1]) && IsKA9QDate(cols[2]);
        return cols.size() > 3 && IsKA9QSize(cols[1]) && IsKA9QTime(cols[2]) && IsKA9QDate(cols[3]);
    }
    return false;
}

bool TIdFTPLPKA9Q::IsFooter(const std::string& line)
{
    // "3 files. 20480 bytes free.", "No files.", "# ..." remarks
    const std::string t = IdTrim(line);
    if (t.starts_with("#"))
        return true;
    const TIdStrings cols = IdSplitColumns(t);
    if (cols.size() < 2 || !(IdIsDigits(cols[0]) || cols[0] == "No"))
        return false;
    // The second word must match exactly, so a file named "12" in "12 1,024 9:05 5/31/95" is not
    // taken for a footer.
    const std::string w = cols[1];
    return w == "files." || w == "file." || w == "files" || w == "file";
}

bool TIdFTPLPKA9Q::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items)
{
    for (const std::string& line : lines) {
        if (IdIsWhiteLine(line) || IsRuleLine(line) || IsFooter(line))
            continue;
        TIdStrings entries;
        // The assignment also discards entries collected before the mismatch, so nothing is listed
        // twice.
        if (!SplitEntries(line, entries))
            entries = {line}; // not understood: one item with what can be read
        for (const std::string& entry : entries) {
            IdParseListLine(self, items, entry);
        }
    }
    return true;
}

bool TIdFTPLPKA9Q::ParseItem(TIdFTPListItem& item, const std::string&)
{
    std::string rest = item.Data;
    std::string name = IdFetchColumn(rest);
    if (name.ends_with("/")) {
        item.ItemType = ditDirectory;
        item.SizeAvail = false;
        name.pop_back();
    } else {
        std::string size = IdFetchColumn(rest);
        // Both signs count as thousands separators: "1,024" and "1.024" each become 1024.
        std::erase(size, ',');
        std::erase(size, '.');
        item.SizeAvail = IdIsNumber(size);
        item.Size = IdNumberOr(size, 0);
    }
    item.SetFileName(name);
    const std::string timeText = IdFetchColumn(rest);
    const std::string dateText = IdFetchColumn(rest);
    TDateTime date = 0, time = 0;
    // Both parts must be readable here; a date without a valid time leaves the item undated.
    if (TryKA9QDate(dateText, date) && IdTryClock(timeText, time))
        item.ModifiedDate = date + time;
    else
        item.ModifiedAvail = false;
    return true;
}
