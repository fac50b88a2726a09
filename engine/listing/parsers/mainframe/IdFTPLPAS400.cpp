#include "IdFTPLPAS400.h"

namespace {

bool IsTypeColumn(const std::string& col) { return col.starts_with("*") || col == "DIR"; }

bool IsDirType(const std::string& type)
{
    return type == "*DIR" || type == "*DDIR" || type == "*FLR" || type == "*LIB" || type == "DIR";
}

// The server job's date format decides the field order: "." dates are day first;
// with "/" a field above 12 tells day from month, and month first is the default.
TIdDateOrder GuessOrder(const std::string& date, TIdDateOrder fallback)
{
    if (IdContains(date, "."))
        return TIdDateOrder::DMY;
    std::string rest = date;
    const int64_t a = IdNumberOr(IdFetchTo(rest, "/"), 0);
    const int64_t b = IdNumberOr(IdFetchTo(rest, "/"), 0);
    if (a > 12)
        return TIdDateOrder::DMY;
    if (b > 12)
        return TIdDateOrder::MDY;
    return fallback;
}

// The date column of an entry line, or empty.
std::string DateColumn(const std::string& line)
{
    const TIdStrings cols = IdSplitColumns(line);
    for (size_t t = 1; t < cols.size() && t <= 4; ++t)
        if (IsTypeColumn(cols[t]))
            return t >= 3 && IdContains(cols[t - 1], ":") ? cols[t - 2] : std::string();
    return {};
}

bool ParseAS400(TIdAS400FTPListItem& item, TIdDateOrder order)
{
    const std::string& line = item.Data;
    const TIdStrings cols = IdSplitColumns(line);
    item.ItemType = ditFile;
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    size_t t = 1;
    while (t < cols.size() && t <= 4 && !IsTypeColumn(cols[t]))
        ++t;
    if (t >= cols.size() || t > 4)
        return false;

    // Before the type: [owner] [size] [date time]; members have neither size nor date.
    size_t n = t;
    if (n >= 2 && IdContains(cols[n - 1], ":")) {
        TDateTime date = 0, time = 0;
        if (IdTryNumericDate(cols[n - 2], GuessOrder(cols[n - 2], order), date) && IdTryClock(cols[n - 1], time)) {
            item.ModifiedDate = date + time;
            item.ModifiedAvail = true;
        }
        n -= 2;
    }
    if (n >= 1 && IdTakeDigitsSize(item, cols[n - 1]))
        --n;
    item.OwnerName = n >= 1 ? cols[0] : std::string();
    item.ObjectType = cols[t];
    if (IsDirType(cols[t]))
        item.ItemType = ditDirectory;

    std::string name = IdTextAfterColumns(line, t + 1);
    if (name.size() > 1 && name.ends_with("/"))
        name.pop_back();
    item.SetFileName(name);
    return true;
}

} // namespace

bool TIdFTPLPAS400::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    for (const std::string& line : lines) {
        if (IdIsWhiteLine(line))
            continue;
        const TIdStrings cols = IdSplitColumns(line);
        return cols.size() > 4 && IsTypeColumn(cols[4]);
    }
    return false;
}

bool TIdFTPLPAS400::ParseItem(TIdAS400FTPListItem& item, const std::string&)
{
    return ParseAS400(item, GuessOrder(DateColumn(item.Data), TIdDateOrder::MDY));
}

bool TIdFTPLPAS400::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                 TIdFTPListItems& items)
{
    // One server job writes every date of a listing in the same order: the first date
    // that shows its order decides it for the dates that could be read either way.
    TIdDateOrder order = TIdDateOrder::MDY;
    for (const std::string& line : lines) {
        const std::string date = DateColumn(line);
        if (date.empty() || IdContains(date, "."))
            continue;
        const TIdDateOrder guess = GuessOrder(date, TIdDateOrder::YMD);
        if (guess != TIdDateOrder::YMD) {
            order = guess;
            break;
        }
    }
    for (std::string line : lines) {
        if (line.empty())
            continue;
        if (&self != &IdFTPListParserClassOf<TIdFTPLPAS400>()) {
            IdParseListLine(self, items, std::move(line));
            continue;
        }
        TIdAS400FTPListItem& item = items.AddItem<TIdAS400FTPListItem>();
        item.Data = line;
        ParseAS400(item, order);
    }
    return true;
}
