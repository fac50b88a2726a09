/*
 * Recognises and reads TOPS-20 listings by the shape of each column, not by its position.
 * CheckListing accepts on the system description, on a directory header ahead of the entries, or
 * when each remaining line holds both a name and a date. ParseListing drops headers and summary
 * lines before items are made, and ParseItem sorts the columns with the same name and date tests
 * that detection uses.
 */
#include "IdFTPLPTOPS20.h"

namespace {

// NAME.EXT.GEN, perhaps followed by ";attributes".
bool IsTOPS20Name(const std::string& column)
{
    // Attributes are cut off first so that dots in them do not count: "README.TXT.3;P777752" is
    // judged as "README.TXT.3".
    const std::string file = column.substr(0, column.find(';'));
    const size_t lastDot = file.rfind('.');
    // Refusing a dot at index 0 also keeps lastDot - 1 below from wrapping round.
    if (lastDot == std::string::npos || lastDot == 0 || !IdIsDigits(file.substr(lastDot + 1)))
        return false;
    // A second dot is required, so "README.3" is no name here.
    return file.rfind('.', lastDot - 1) != std::string::npos;
}

// "24-Jan-88" or "3-Feb-1990".
bool TryTOPS20Date(const std::string& text, TDateTime& out)
{
    const TIdStrings f = IdSplit(text, '-');
    if (f.size() != 3 || !IdIsDigits(f[0]) || !IdIsDigits(f[2]))
        return false;
    const int month = IdMonthOfName(f[1]);
    return month != 0 && IdTryDate(IdNumberOr(f[2], 0), month, IdNumberOr(f[0], 0), out);
}

bool IsEntryLine(const std::string& line)
{
    bool name = false, date = false;
    for (const std::string& col : IdSplitColumns(line)) {
        TDateTime d;
        name = name || IsTOPS20Name(col);
        date = date || TryTOPS20Date(col, d);
    }
    return name && date;
}

} // namespace

bool TIdFTPLPTOPS20::IsDirHeader(const std::string& line)
{
    const std::string t = IdTrim(line);
    const size_t open = t.find(":<");
    return open != std::string::npos && open > 0 && t.ends_with(">") && t.find(' ') == std::string::npos;
}

bool TIdFTPLPTOPS20::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines,
                                  const std::string& sysDescript, bool)
{
    if (IdUpper(sysDescript).find("TOPS20") != std::string::npos)
        return true;
    bool any = false;
    for (const std::string& line : lines) {
        if (IdIsWhiteLine(line) || IdIsTotalLine(IdTrim(line)))
            continue;
        // A header decides only before the first entry. A later one is tested as an entry and,
        // having no date, rejects the listing.
        if (!any && IsDirHeader(line))
            return true;
        if (!IsEntryLine(line))
            return false;
        any = true;
    }
    return any;
}

bool TIdFTPLPTOPS20::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                  TIdFTPListItems& items)
{
    for (std::string line : lines) {
        if (IdIsWhiteLine(line) || IsDirHeader(line) || IdIsTotalLine(IdTrim(line)))
            continue;
        IdParseListLine(self, items, std::move(line));
    }
    return true;
}

bool TIdFTPLPTOPS20::ParseItem(TIdFTPListItem& item, const std::string&)
{
    auto& t20 = static_cast<TIdTOPS20FTPListItem&>(item);
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    bool haveName = false, haveDate = false;
    TIdStrings cols = IdSplitColumns(item.Data);
    for (size_t i = 0; i < cols.size(); ++i) {
        const std::string& col = cols[i];
        TDateTime date = 0, time = 0;
        // The first column of this shape is the name; a later one that looks alike cannot replace
        // it.
        if (!haveName && IsTOPS20Name(col)) {
            haveName = true;
            std::string file = col;
            const size_t semi = file.find(';');
            if (semi != std::string::npos) {
                t20.Attributes = file.substr(semi + 1);
                file.erase(semi);
            }
            const size_t lastDot = file.rfind('.');
            t20.Generation = IdNumberOr(file.substr(lastDot + 1), 0);
            // For "SUBDIR.DIRECTORY.1" the dots are at 16 and 6, the nine characters between them
            // spell DIRECTORY, and erasing from 6 leaves "SUBDIR". Other names keep their
            // extension and generation.
            const size_t extDot = file.rfind('.', lastDot - 1);
            if (IdUpper(file.substr(extDot + 1, lastDot - extDot - 1)) == "DIRECTORY") {
                item.ItemType = ditDirectory;
                file.erase(extDot);
            }
            item.SetFileName(file);
        } else if (!haveDate && TryTOPS20Date(col, date)) {
            haveDate = true;
            // The clock column is consumed together with the date; without one the time stays 0,
            // which is midnight.
            if (i + 1 < cols.size() && IdTryClock(cols[i + 1], time))
                ++i;
            item.ModifiedDate = date + time;
            // SizeAvail doubles as the "size seen" flag, so the first readable size wins. The page
            // count has no parentheses and is passed over.
            item.ModifiedAvail = true;
        } else if (!item.SizeAvail && col.find('(') != std::string::npos && col.ends_with(")")) {
            // Bytes, then the byte size in parentheses: "1536(7)".
            const std::string bytes = col.substr(0, col.find('('));
            if (IdIsNumber(bytes)) {
                item.Size = IdNumberOr(bytes, 0);
                item.SizeAvail = true;
            }
        }
    }
    // With no recognisable name the whole trimmed line becomes the name, so the entry is not lost.
    if (!haveName)
        item.SetFileName(IdTrim(item.Data));
    return true;
}
