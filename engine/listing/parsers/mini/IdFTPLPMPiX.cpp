/*
 * Reads two layouts of one file listing, with the name in the first or in the last column. Each
 * parser tests the first header line itself, while CheckHeaders adds the demand for a second
 * header. In the rows, FindRecordSize locates the record size and ReadRecordColumns reads eight
 * columns from there, so both layouts share the same arithmetic. Rows hold no date, so
 * ModifiedAvail is cleared for each item.
 */
#include "IdFTPLPMPiX.h"

#include <algorithm>

namespace {

size_t PosOf(const std::string& line, const char* word) { return line.find(word); }

} // namespace

// The message for an empty file set counts as a second header, so a listing without files is still
// recognised.
bool TIdFTPLPMPiXBase::IsSecondHeaderLine(const std::string& line)
{
    if (IdContainsAll(line, {"SIZE", "TYP", "EOF", "LIMIT", "R/B", "SECTORS", "#X", "MX"}))
        return true;
    // An empty file set: "@ not found" style messages.
    return IdContainsAll(line, {"@", "not", "found"});
}

bool TIdFTPLPMPiXBase::IsSecondHeader(const TIdListingLines& lines)
{
    for (const std::string& line : lines)
        if (IsSecondHeaderLine(line))
            return true;
    return false;
}

bool TIdFTPLPMPiXBase::CheckHeaders(const TIdListingLines& lines, bool (*firstHeader)(const std::string&))
{
    // Only the first line that is neither blank nor a rule is offered to firstHeader; if it fails,
    // later lines get no chance. The second header may stand anywhere.
    for (const std::string& line : lines)
        if (!IdIsWhiteLine(line) && !IsRuleLine(line))
            return firstHeader(line) && IsSecondHeader(lines);
    return false;
}

size_t TIdFTPLPMPiXBase::FindRecordSize(const TIdStrings& cols, size_t from, size_t to)
{
    // The bound to is inclusive. Callers keep the range to two columns, because at most one file
    // code stands before the size.
    for (size_t i = from; i < cols.size() && i <= to; ++i) {
        // The unit letter tells it from a numeric file code.
        const std::string& c = cols[i];
        if (c.size() > 1 && (c.ends_with("W") || c.ends_with("B")) && IdIsDigits(c.substr(0, c.size() - 1)))
            return i;
    }
    return std::string::npos;
}

// Answers either 0, with the item untouched, or 8. The R/B, #X and MX columns are counted but not
// stored.
size_t TIdFTPLPMPiXBase::ReadRecordColumns(TIdMPiXFTPListItem& item, const TIdStrings& cols, size_t at)
{
    // SIZE TYP EOF LIMIT R/B SECTORS #X MX
    if (at + 8 > cols.size())
        return 0;
    std::string size = cols[at];
    int64_t unit = 1;
    if (size.ends_with("W")) {
        // "128W" is 256 bytes, so with an EOF of 6 the size becomes 6 * 256 = 1536.
        unit = 2; // 16-bit words
        size.pop_back();
    } else if (size.ends_with("B")) {
        size.pop_back();
    }
    // Out-of-range numbers count as 0 so the product below cannot overflow.
    const int64_t length = IdNumber32Or(size, 0) * unit;
    // A negative count is raised to 0, so it cannot turn the size negative.
    const int64_t records = std::max<int32_t>(IdNumber32Or(cols[at + 2], 0), 0);
    item.RecLength = static_cast<int>(length);
    item.RecFormat = cols[at + 1];
    item.NumberRecs = static_cast<int>(records);
    item.Limit = IdNumberOr(cols[at + 3], 0);
    item.Sectors = IdNumberOr(cols[at + 5], 0);
    item.Size = records * item.RecLength;
    return 8;
}

// --- LISTF: the name first ---

bool TIdFTPLPMPiX::IsFirstHeader(const std::string& line)
{
    const bool account = IdContainsAll(line, {"ACCOUNT="}) || IdContainsAll(line, {"ACCOUNT ="});
    const bool group = IdContainsAll(line, {"GROUP="}) || IdContainsAll(line, {"GROUP ="});
    if (account && group)
        return true;
    // The POSIX form puts FILENAME after the other titles.
    return IdContainsAll(line, {"FILENAME", "CODE", "LOGICAL", "RECORD", "SPACE"}) &&
           PosOf(line, "FILENAME") < PosOf(line, "CODE");
}

// IsFooter calls this too, so both kinds of header line must be accepted.
bool TIdFTPLPMPiX::IsHeader(const std::string& line) { return IsFirstHeader(line) || IsSecondHeaderLine(line); }

bool TIdFTPLPMPiX::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    return CheckHeaders(lines, &IsFirstHeader);
}

bool TIdFTPLPMPiX::ParseItem(TIdFTPListItem& item, const std::string&)
{
    auto& mpe = static_cast<TIdMPiXFTPListItem&>(item);
    const TIdStrings cols = IdSplitColumns(item.Data);
    item.ModifiedAvail = false;
    if (cols.empty())
        return false;
    item.SetFileName(cols[0]);
    // "DB000 PRIV 128W" has the size at 2 and a file code at 1; without a code the size is at 1.
    const size_t at = FindRecordSize(cols, 1, 2);
    if (at == 2)
        mpe.FileCode = cols[1];
    if (at == std::string::npos || ReadRecordColumns(mpe, cols, at) == 0)
        item.SizeAvail = false;
    return true;
}

// --- With POSIX: the name last ---

bool TIdFTPLPMPiXWithPOSIX::IsFirstHeader(const std::string& line)
{
    if (IdContainsAll(line, {"PATH="}))
        return true;
    return IdContainsAll(line, {"CODE", "LOGICAL", "RECORD", "SPACE", "FILENAME"}) &&
           PosOf(line, "FILENAME") > PosOf(line, "SPACE");
}

bool TIdFTPLPMPiXWithPOSIX::IsHeader(const std::string& line)
{
    return IsFirstHeader(line) || IsSecondHeaderLine(line);
}

bool TIdFTPLPMPiXWithPOSIX::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                         bool)
{
    return CheckHeaders(lines, &IsFirstHeader);
}

bool TIdFTPLPMPiXWithPOSIX::ParseItem(TIdFTPListItem& item, const std::string&)
{
    auto& mpe = static_cast<TIdMPiXFTPListItem&>(item);
    const TIdStrings cols = IdSplitColumns(item.Data);
    item.ModifiedAvail = false;
    // With the name last, the size is the first column, or the second after a file code.
    const size_t at = FindRecordSize(cols, 0, 1);
    size_t used = 0;
    if (at != std::string::npos)
        used = ReadRecordColumns(mpe, cols, at);
    // Without record columns nothing shows where the name starts, so the whole trimmed line
    // becomes the name.
    if (used == 0) {
        item.SizeAvail = false;
        item.SetFileName(IdTrim(item.Data));
        return true;
    }
    if (at == 1)
        mpe.FileCode = cols[0];
    // The name is everything after the MX column (it may hold blanks).
    std::string rest = item.Data;
    // The name is cut from the raw line, as the split columns have lost its spacing. For "16W HBD
    // 0 67107839 1 32 1 * incoming/" at is 0 and eight columns go, leaving "incoming/".
    for (size_t i = 0; i < at + used; ++i)
        IdFetchColumn(rest);
    std::string name = IdTrim(rest);
    if (name.ends_with("/")) {
        item.ItemType = ditDirectory;
        name.pop_back();
    }
    item.SetFileName(name);
    return true;
}
