/*
 * Recognises a listing purely by the summary lines at its end, and takes nothing but a name from
 * each entry.
 */
#include "IdFTPLPTSXPlus.h"

bool TIdFTPLPTSXPlus::IsFooter(const std::string& line)
{
    const TIdStrings cols = IdSplitColumns(line);
    if (cols.size() >= 3 && IdIsDigits(cols[0])) {
        // Only a prefix is compared because the column keeps its comma: "2 Files, 29 Blocks"
        // splits into "2", "Files,", "29", "Blocks".
        const bool files = cols[1].starts_with("File");
        const bool free = cols[1] == "Free";
        return (files || free) && IdUpper(line).find("BLOCK") != std::string::npos;
    }
    const size_t dir = line.find("Directory");
    const size_t open = line.find('[');
    // Each search starts at the previous hit, so "[", "/" and "]" must come in that order. A miss
    // restarts at 0 harmlessly, as the return refuses it.
    const size_t slash = line.find('/', open == std::string::npos ? 0 : open);
    const size_t close = line.find(']', slash == std::string::npos ? 0 : slash);
    return dir != std::string::npos && open != std::string::npos && dir < open && slash != std::string::npos &&
           close != std::string::npos;
}

bool TIdFTPLPTSXPlus::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    // The listing has to end with its summary lines (white lines aside).
    bool footer = false;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (IdIsWhiteLine(*it))
            continue;
        if (!IsFooter(*it))
            break;
        footer = true;
    }
    return footer;
}

bool TIdFTPLPTSXPlus::ParseItem(TIdFTPListItem& item, const std::string&)
{
    std::string rest = item.Data;
    std::string name = IdFetchColumn(rest);
    const std::string ext = IdPeekColumn(rest);
    // Joins "RT11" and ".SAV" into "RT11.SAV"; for "WELCOM.TXT" the next column is "2", so nothing
    // is added.
    if (ext.starts_with(".") && !name.ends_with("."))
        name += ext;
    item.SetFileName(name);
    return true;
}
