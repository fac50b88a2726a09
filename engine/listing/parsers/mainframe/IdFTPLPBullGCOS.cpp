#include "IdFTPLPBullGCOS.h"

namespace {

// ---- GCOS 7 ----

bool IsGOS7Type(const std::string& col)
{
    // The length limit and the small letter set keep Unix permissions out: "-dsm" passes, while
    // "-rwxr-xr-x" is too long and "drwx" holds letters outside the set.
    return col.size() >= 2 && col.size() <= 4 && (col[0] == '-' || col[0] == 'd') &&
           col.find_first_not_of("-dsm") == std::string::npos;
}

// "12," or "3456": a part of the numeric fields "n, m".
bool IsNumericPart(const std::string& col)
{
    return IdIsDigits(col.ends_with(",") ? col.substr(0, col.size() - 1) : col);
}

// Splits a GCOS 7 line after its type marker and numeric fields; false when the line
// has no "n, m" pair right after the marker.
bool SplitGOS7(const std::string& line, TIdStrings& tail)
{
    const TIdStrings cols = IdSplitColumns(line);
    if (cols.size() < 3 || !IsGOS7Type(cols[0]))
        return false;
    // For "-dsm 12, 3456 OPERATOR PAYROLL" the loop passes "12," (which sets pair, as digits
    // follow it) and "3456", then stops at index 3, leaving OPERATOR and PAYROLL as the tail. The
    // tail may come out empty, which ParseItem tests for.
    size_t i = 1;
    bool pair = false;
    while (i < cols.size() && IsNumericPart(cols[i])) {
        pair = pair || (cols[i].ends_with(",") && i + 1 < cols.size() && IdIsDigits(cols[i + 1]));
        ++i;
    }
    if (!pair || !IdContains(line, ", "))
        return false;
    tail.assign(cols.begin() + static_cast<std::ptrdiff_t>(i), cols.end());
    return true;
}

// ---- GCOS 8 ----

bool IsGOS8Perm(const std::string& col)
{
    // The search starts at index 1 because "d" is valid only as the first character.
    return col.size() >= 2 && (col[0] == 'd' || col[0] == '-') &&
           col.find_first_not_of("tsrwx-", 1) == std::string::npos;
}

// NN/NN/NN or NN-NN-NN: the two-digit year this layout shows.
bool IsShortDate(const std::string& col)
{
    // The length test comes first, so indexes 2 and 5 exist. Either field order will do here:
    // 25/12/99 is a date only when read day first.
    TDateTime d;
    return col.size() == 8 && (col[2] == '/' || col[2] == '-') && col[5] == col[2] &&
           (IdTryNumericDate(col, TIdDateOrder::MDY, d) || IdTryNumericDate(col, TIdDateOrder::DMY, d));
}

// Index of the date column (a time follows it), 0 when there is none.
size_t GOS8DateColumn(const TIdStrings& cols)
{
    // Column 0 holds the permissions, so the search starts at 1 and 0 is free to mean "none". The
    // bound also guarantees that a returned index has a column after it.
    for (size_t i = 1; i + 1 < cols.size(); ++i) {
        if (IdMonthOfName(cols[i]) != 0)
            return 0; // month names belong to Unix listings
        if (IsShortDate(cols[i]) && IdContains(cols[i + 1], ":"))
            return i;
    }
    return 0;
}

} // namespace

// Every line that is not blank must fit the layout, and at least one must exist: a listing of
// blank lines alone answers false.
bool TIdFTPLPGOS7::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    bool any = false;
    TIdStrings tail;
    for (const std::string& line : lines) {
        if (IdIsWhiteLine(line))
            continue;
        if (!SplitGOS7(line, tail))
            return false;
        any = true;
    }
    return any;
}

bool TIdFTPLPGOS7::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items)
{
    for (std::string line : lines) {
        if (IdIsWhiteLine(line))
            continue;
        IdParseListLine(self, items, std::move(line));
    }
    return true;
}

bool TIdFTPLPGOS7::ParseItem(TIdOwnerFTPListItem& item, const std::string&)
{
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    item.ItemType = IdTrimLeft(item.Data).starts_with("d") ? ditDirectory : ditFile;
    TIdStrings tail;
    // The type has been set by now, so a line that is refused here still carries one.
    if (!SplitGOS7(item.Data, tail) || tail.empty())
        return false;
    // [owner] name
    if (tail.size() >= 2)
        item.OwnerName = tail[0];
    item.SetFileName(tail.back());
    return true;
}

// The first line that is not blank decides alone; later lines are not looked at.
bool TIdFTPLPGOS8::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    for (const std::string& line : lines) {
        if (IdIsWhiteLine(line))
            continue;
        const TIdStrings cols = IdSplitColumns(line);
        return !cols.empty() && IsGOS8Perm(cols[0]) && GOS8DateColumn(cols) != 0;
    }
    return false;
}

bool TIdFTPLPGOS8::ParseItem(TIdFTPLPGOS8ListItem& item, const std::string&)
{
    const std::string& line = item.Data;
    const TIdStrings cols = IdSplitColumns(line);
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    item.ItemType = ditFile;
    const size_t di = GOS8DateColumn(cols);
    if (cols.empty() || !IsGOS8Perm(cols[0]) || di == 0)
        return false;
    const std::string& perm = cols[0];
    item.ItemType = perm[0] == 'd' ? ditDirectory : ditFile;
    item.PermissionDisplay = perm;
    if (perm.size() == 10) {
        item.OwnerPermissions = perm.substr(1, 3);
        item.GroupPermissions = perm.substr(4, 3);
        item.OtherPermissions = perm.substr(7, 3);
    }

    // [links] owner [group] size date time [AM|PM] name
    size_t sizeCol = di - 1;
    if (sizeCol < 1 || !IdTakeDigitsSize(item, cols[sizeCol]))
        sizeCol = di;
    size_t ownerCol = 1;
    if (ownerCol < sizeCol && IdIsDigits(cols[ownerCol]))
        ++ownerCol;
    if (ownerCol < sizeCol)
        item.OwnerName = cols[ownerCol];

    TDateTime date = 0, time = 0;
    const TIdDateOrder order = IdNumberOr(cols[di].substr(0, 2), 0) > 12 ? TIdDateOrder::DMY : TIdDateOrder::MDY;
    size_t nameAfter = di + 2;
    std::string timeText = cols[di + 1];
    if (nameAfter < cols.size() && (IdUpper(cols[nameAfter]) == "AM" || IdUpper(cols[nameAfter]) == "PM"))
        timeText += cols[nameAfter++];
    if (IdTryNumericDate(cols[di], order, date) && IdTryParseTime12(timeText, time)) {
        item.ModifiedDate = date + time;
        item.ModifiedAvail = true;
    }
    item.SetFileName(IdTextAfterColumns(line, nameAfter));
    return true;
}
