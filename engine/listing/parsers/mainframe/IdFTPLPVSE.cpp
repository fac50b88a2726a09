/*
 * Recognises and reads six VSE listing layouts, told apart mainly by the shape of their columns.
 * Each CheckListing looks at the first line alone, in most cases through a helper that ParseItem
 * calls again for its own row. Each ParseItem calls Reset before it tests the layout, so a
 * rejected row is left with size and date marked unavailable. The library and root parsers report
 * directories, the others files.
 */
#include "IdFTPLPVSE.h"

#include <algorithm>

namespace {

// The slash test keeps plain numbers and dashed dates out. 03/04/05 has its first non-digit at
// index 2 and is read as month 3, day 4; 2005/03/04 has it at index 4 and is read year first.
bool TryVSEDate(const std::string& text, TDateTime& date)
{
    const TIdDateOrder order = text.find_first_not_of("0123456789") == 4 ? TIdDateOrder::YMD : TIdDateOrder::MDY;
    return IdContains(text, "/") && IdTryNumericDate(text, order, date);
}

// Sets the modification time from a date column and an optional time column after it.
void SetDate(TIdFTPListItem& item, const TIdStrings& cols, size_t at)
{
    TDateTime date = 0, time = 0;
    if (at < cols.size() && TryVSEDate(cols[at], date)) {
        // A missing or unreadable time does not spoil the date: the item is still marked as dated,
        // at midnight.
        if (at + 1 < cols.size() && IdTryClock(cols[at + 1], time))
            date += time;
        item.ModifiedDate = date;
        item.ModifiedAvail = true;
    }
}

void Reset(TIdFTPListItem& item, TIdDirItemType type)
{
    item.ItemType = type;
    item.SizeAvail = false;
    item.ModifiedAvail = false;
}

// 1 to 8 upper-case letters, digits, "$", "#" or "@", not starting with a digit.
bool IsVSEName(const std::string& s)
{
    return !s.empty() && s.size() <= 8 && !(s[0] >= '0' && s[0] <= '9') &&
           s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$#@") == std::string::npos;
}

const char* const kSubLibrary = "<Sub Library>";

// name.number.class followed by 5 or 6 numbers.
bool IsPowerQueueLine(const TIdStrings& cols)
{
    // The size test stands first so that cols[0] exists when its dots are counted; PAYROLL.00123.A
    // has the two needed.
    if ((cols.size() != 6 && cols.size() != 7) || std::count(cols[0].begin(), cols[0].end(), '.') != 2)
        return false;
    return std::all_of(cols.begin() + 1, cols.end(), [](const std::string& c) { return IdIsNumber(c); });
}

// name date time count organisation, the organisation being one of letters.
bool IsCatalogLine(const TIdStrings& cols, std::string_view letters)
{
    return cols.size() == 5 && IdIsNumber(cols[3]) && letters.find(cols[4]) != std::string_view::npos;
}

// The date column (with "/" and a time after it) of a sublibrary member line, 0 if none.
size_t SubLibraryDateColumn(const TIdStrings& cols)
{
    TDateTime date;
    // The first column holds the member name, so a date there means another layout. The search
    // starts at 1, which leaves 0 free to mean none.
    if (cols.empty() || TryVSEDate(cols[0], date))
        return 0;
    for (size_t i = 1; i + 1 < cols.size(); ++i)
        if (TryVSEDate(cols[i], date) && IdContains(cols[i + 1], ":"))
            return std::find(cols.begin() + 1, cols.end(), "FS") != cols.end() ? i : 0;
    return 0;
}

} // namespace

// ---- library: its sublibraries ----

bool TIdFTPLPVSELibrary::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                      bool)
{
    const std::string line = IdTrim(IdFirstLine(lines));
    const size_t at = line.find(kSubLibrary);
    // A name must stand before the marker, with a blank between them; testing at > 0 first keeps
    // at - 1 from wrapping.
    return at != std::string::npos && at > 0 && line[at - 1] == ' ';
}

bool TIdFTPLPVSELibrary::ParseItem(TIdVSELibraryFTPListItem& item, const std::string&)
{
    const std::string line = IdTrim(item.Data);
    Reset(item, ditDirectory);
    const size_t at = line.find(kSubLibrary);
    if (at == std::string::npos) {
        item.SetFileName(IdPeekColumn(line));
        return false;
    }
    item.SetFileName(IdTrim(line.substr(0, at)));
    // Only the text after the marker's closing bracket is split, so the optional date is column 0;
    // with nothing there the sublibrary stays undated.
    SetDate(item, IdSplitColumns(line.substr(line.find('>', at) + 1)), 0);
    return true;
}

// ---- POWER queue ----

bool TIdFTPLPVSEPowerQueue::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                         bool)
{
    return IsPowerQueueLine(IdSplitColumns(IdFirstLine(lines)));
}

bool TIdFTPLPVSEPowerQueue::ParseItem(TIdVSEPowerQueueFTPListItem& item, const std::string&)
{
    const TIdStrings cols = IdSplitColumns(item.Data);
    Reset(item, ditFile);
    if (cols.empty())
        return false;
    item.SetFileName(cols[0]);
    item.Counts.assign(cols.begin() + 1, cols.end());
    return IsPowerQueueLine(cols);
}

// ---- root directory ----

bool TIdFTPLPVSERootDir::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                      bool)
{
    const TIdStrings cols = IdSplitColumns(IdFirstLine(lines));
    return cols.size() == 1 && IsVSEName(cols[0]);
}

bool TIdFTPLPVSERootDir::ParseItem(TIdVSERootDirFTPListItem& item, const std::string&)
{
    // Every root entry (library, POWER, VSAM, VTOC) is a folder to change into.
    Reset(item, ditDirectory);
    // The whole trimmed line becomes the name and no line is refused; IsVSEName is applied just to
    // the first line, in CheckListing.
    item.SetFileName(IdTrim(item.Data));
    return true;
}

// ---- sublibrary: its members ----

bool TIdFTPLPVSESubLibrary::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                         bool)
{
    return SubLibraryDateColumn(IdSplitColumns(IdFirstLine(lines))) != 0;
}

bool TIdFTPLPVSESubLibrary::ParseItem(TIdVSESubLibraryFTPListItem& item, const std::string&)
{
    const TIdStrings cols = IdSplitColumns(item.Data);
    Reset(item, ditFile);
    if (cols.empty())
        return false;
    item.SetFileName(cols[0]);
    const size_t di = SubLibraryDateColumn(cols);
    if (di == 0)
        return false;
    // The date column is at least 1 here, so di - 1 is a valid index. With the date in column 2,
    // the size is column 1 and the flags are column 4.
    IdTakeDigitsSize(item, cols[di - 1]);
    SetDate(item, cols, di);
    item.Flags = di + 2 < cols.size() ? cols[di + 2] : std::string();
    return true;
}

// ---- VSAM catalog and VTOC ----

bool TIdFTPLPVSEVSAMCatalog::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines,
                                          const std::string&, bool)
{
    return IsCatalogLine(IdSplitColumns(IdFirstLine(lines)), "EKR");
}

bool TIdFTPLPVSEVSAMCatalog::ParseItem(TIdVSEVSAMCatalogFTPListItem& item, const std::string&)
{
    const TIdStrings cols = IdSplitColumns(item.Data);
    Reset(item, ditFile);
    if (cols.empty())
        return false;
    item.SetFileName(cols[0]);
    if (!IsCatalogLine(cols, "EKR"))
        return false;
    // A date that does not parse leaves the row accepted, just without a modification time.
    SetDate(item, cols, 1);
    item.Count = IdNumberOr(cols[3], 0);
    item.Organization = cols[4];
    return true;
}

bool TIdFTPLPVSEVTOC::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    // These letters share none with the EKR of the VSAM catalog, so the last column alone
    // separates two otherwise equal layouts.
    return IsCatalogLine(IdSplitColumns(IdFirstLine(lines)), "SDVIU");
}

bool TIdFTPLPVSEVTOC::ParseItem(TIdVSEVTOCFTPListItem& item, const std::string&)
{
    const TIdStrings cols = IdSplitColumns(item.Data);
    Reset(item, ditFile);
    if (cols.empty())
        return false;
    item.SetFileName(cols[0]);
    if (!IsCatalogLine(cols, "SDVIU"))
        return false;
    SetDate(item, cols, 1);
    item.Count = IdNumberOr(cols[3], 0);
    item.Organization = cols[4];
    return true;
}
