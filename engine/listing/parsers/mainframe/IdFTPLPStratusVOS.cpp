/*
 * Parses listings divided into "Files:", "Dirs:" and "Links:" sections. CheckListing accepts a
 * listing whose first non-blank line opens a section. ParseListing remembers whether the current
 * section holds directories and corrects the type after ParseItem has run, because ParseItem sees
 * one line and can only tell links from files. Within a line everything is located relative to the
 * date column.
 */
#include "IdFTPLPStratusVOS.h"

namespace {

// Position of the date column (YY-MM-DD or YYYY-MM-DD, a time after it), or npos.
size_t DateColumn(const TIdStrings& cols)
{
    TDateTime d;
    // Stopping one column early guarantees that the time column at the returned position + 1
    // exists, which ParseItem relies on.
    for (size_t i = 0; i + 1 < cols.size(); ++i)
        if (IdContains(cols[i], "-") && IdTryNumericDate(cols[i], TIdDateOrder::YMD, d) && IdContains(cols[i + 1], ":"))
            return i;
    return std::string::npos;
}

} // namespace

bool TIdFTPLPStratusVOS::IsSectionLine(const std::string& line)
{
    const std::string t = IdTrimLeft(line);
    return t.starts_with("Files: ") || t.starts_with("Dirs: ") || t.starts_with("Links: ");
}

bool TIdFTPLPStratusVOS::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                      bool)
{
    for (const std::string& line : lines)
        if (!IdIsWhiteLine(line))
            return IsSectionLine(line);
    return false;
}

bool TIdFTPLPStratusVOS::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                      TIdFTPListItems& items)
{
    // The section tells files from directories; the line alone does not.
    bool dirs = false;
    for (std::string line : lines) {
        if (IdIsWhiteLine(line))
            continue;
        if (IsSectionLine(line)) {
            dirs = IdTrimLeft(line).starts_with("Dirs:");
            continue;
        }
        TIdFTPListItem* item = IdParseListLine(self, items, std::move(line)).item;
        // Only plain files are converted, so an entry with "->" stays a link even in a directory
        // section.
        if (item && dirs && item->ItemType == ditFile)
            item->ItemType = ditDirectory;
    }
    return true;
}

bool TIdFTPLPStratusVOS::ParseItem(TIdStratusVOSFTPListItem& item, const std::string&)
{
    const std::string line = IdTrimRight(item.Data);
    const TIdStrings cols = IdSplitColumns(line);
    item.ItemType = ditFile;
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    const size_t di = DateColumn(cols);
    if (di == std::string::npos) {
        item.SetFileName(cols.empty() ? std::string() : cols.back());
        return false;
    }
    // [access blocks [organization]] date time  name
    if (di >= 1)
        item.Access = cols[0];
    // The columns before the date vary: "w 4 seq" puts the date at 3 and fills all three fields,
    // "m 1" puts it at 2 and leaves Organization empty, and a link line starts with the date.
    if (di >= 2)
        item.NumberBlocks = IdNumber32Or(cols[1], 0);
    if (di >= 3)
        item.Organization = cols[2];
    TDateTime date = 0, time = 0;
    IdTryNumericDate(cols[di], TIdDateOrder::YMD, date);
    if (IdTryClock(cols[di + 1], time))
        date += time;
    item.ModifiedDate = date;
    item.ModifiedAvail = true;

    // Taking the rest of the line keeps blanks inside the name. For "lnk ->  %sys#d01>target" the
    // arrow is at 3, giving "lnk" and the trimmed text from position 6.
    std::string name = IdTextAfterColumns(line, di + 2);
    const size_t arrow = name.find(" ->");
    if (arrow != std::string::npos) {
        item.ItemType = ditSymbolicLink;
        item.LinkedItemName = IdTrim(name.substr(arrow + 3));
        name = IdTrimRight(name.substr(0, arrow));
    }
    item.SetFileName(name);
    return true;
}
