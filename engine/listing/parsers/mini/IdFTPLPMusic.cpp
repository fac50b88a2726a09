/*
 * Reads rows whose columns after the name may be missing. ParseItem walks the columns with one
 * index that moves on only when a column fits the expected kind, so an absent column does not
 * shift the later ones. Size and date start as unavailable and are switched on once read.
 */
#include "IdFTPLPMusic.h"

#include "IdFTPListErrors.h"

namespace {

// "95/02/01" (year first when the first field is above 12 or has four digits),
// "02/01/95", or "01-Feb-95".
bool TryMusicDate(const std::string& text, TDateTime& out)
{
    const char sep = text.find('/') != std::string::npos ? '/' : '-';
    const TIdStrings f = IdSplit(text, sep);
    if (f.size() != 3 || !IdIsDigits(f[0]) || !IdIsDigits(f[2]))
        return false;
    const int64_t a = IdNumberOr(f[0], 0), c = IdNumberOr(f[2], 0);
    // A middle field that is not a number must be a month name, and then the day comes first:
    // "01-Feb-95" is day 1, month 2, year 95.
    if (!IdIsDigits(f[1])) {
        const int month = IdMonthOfName(f[1]);
        return month != 0 && IdTryDate(c, month, a, out);
    }
    const int64_t b = IdNumberOr(f[1], 0);
    // "95/02/01" has 95 above 12, so it is the year; "02/01/95" goes the other way and gives the
    // same day.
    if (f[0].size() == 4 || a > 12)
        return IdTryDate(a, b, c, out);
    return IdTryDate(c, a, b, out);
}

// "80F", "2000V": record length and format in one column.
bool SplitRlenRf(const std::string& text, int& length, std::string& format)
{
    const size_t letters = text.find_first_not_of("0123456789");
    // Digits must come first, followed by one or two other characters. "2000V" gives 2000 and "V",
    // while a plain "80" or a date is refused with both outputs untouched.
    if (letters == 0 || letters == std::string::npos || text.size() - letters > 2)
        return false;
    length = IdNumber32Or(text.substr(0, letters), 0);
    format = text.substr(letters);
    return true;
}

} // namespace

bool TIdFTPLPMusic::IsHeader(const std::string& line)
{
    return IdHasColumns(line, {"File", "name", "RlenRf", "Size", "Read", "Write", "By", "Attrbs", "#Recs"});
}

bool TIdFTPLPMusic::ParseItem(TIdFTPListItem& item, const std::string&)
{
    auto& music = static_cast<TIdMusicFTPListItem&>(item);
    std::string rest = item.Data;
    std::string name = IdFetchTo(rest, " ");
    // An empty name, as from a row starting with a blank, throws instead of answering false, so
    // callers must expect the exception.
    if (name.empty())
        throw EIdInvalidCharPos("Invalid ACharPos");
    if (name.back() == '\\') {
        item.ItemType = ditDirectory;
        name.pop_back();
    }
    item.SetFileName(name);
    item.SizeAvail = false;
    item.ModifiedAvail = false;

    TIdStrings cols = IdSplitColumns(rest);
    size_t i = 0;
    if (i < cols.size() && IdUpper(cols[i]) == "<DIR>") {
        item.ItemType = ditDirectory;
        ++i;
    } else if (i < cols.size() && SplitRlenRf(cols[i], music.RecLength, music.RecFormat)) {
        ++i;
    } else if (i + 1 < cols.size() && IdIsDigits(cols[i]) && !IdIsDigits(cols[i + 1]) &&
               SplitRlenRf(cols[i] + cols[i + 1], music.RecLength, music.RecFormat)) {
        i += 2; // "80 F"
    }
    if (i < cols.size() && IdIsNumber(cols[i])) {
        item.Size = IdNumberOr(cols[i++], 0);
        item.SizeAvail = true;
    }
    // Read date, write date (each perhaps with a time), then the user and the attributes.
    std::vector<TDateTime> dates;
    for (; i < cols.size(); ++i) {
        TDateTime d = 0, t = 0;
        if (TryMusicDate(cols[i], d)) {
            dates.push_back(d);
        } else if (!dates.empty() && IdTryClock(cols[i], t)) {
            dates.back() += t;
        } else {
            break;
        }
    }
    if (!dates.empty()) {
        // The first date is the read date and the last the write date; a single date serves as
        // both.
        music.LastReadDate = dates.front();
        item.ModifiedDate = dates.back();
        item.ModifiedAvail = true;
    }
    // Numeric columns are passed over here, so a missing user or attribute does not swallow the
    // record count.
    if (i < cols.size() && !IdIsNumber(cols[i]))
        music.ModifiedBy = cols[i++];
    if (i < cols.size() && !IdIsNumber(cols[i]))
        music.Attributes = cols[i++];
    if (i < cols.size())
        music.NumberRecs = IdNumber32Or(cols[i], 0);
    return true;
}
