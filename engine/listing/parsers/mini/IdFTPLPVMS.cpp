#include "IdFTPLPVMS.h"

#include <algorithm>
#include <limits>

namespace {

// Text between the first open and the next close (to the end when close is missing).
bool Between(const std::string& word, char open, char close, std::string& out)
{
    const size_t from = word.find(open);
    if (from == std::string::npos)
        return false;
    const size_t to = word.find(close, from + 1);
    out = word.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
    return true;
}

// A name with its version and nothing else on the line: the details follow.
bool IsBareName(const std::string& line)
{
    if (line.find(';') == std::string::npos)
        return false; // no column can hold one
    const TIdStrings cols = IdSplitColumns(line);
    return cols.size() == 1 && cols[0].find(';') != std::string::npos;
}

// "12-MAR-1999": no two-digit completion; 1 and 1989 stand in for a day or year that is no number.
bool TryVMSDate(const std::string& word, TDateTime& out)
{
    const TIdStrings f = IdSplit(word, '-');
    const int64_t day = IdNumberOr(f[0], 1);
    const int month = f.size() > 1 ? IdMonthOfName(f[1]) : 0;
    const int64_t year = f.size() > 2 ? IdNumberOr(f[2], 1989) : 1989;
    if (day < 1 || day > 31 || year < 1 || year > 9999 || month == 0)
        return false;
    return IdTryEncodeDate(static_cast<int>(year), month, static_cast<int>(day), out);
}

void ReadOwner(TIdVMSFTPListItem& item, const std::string& word)
{
    std::string inside;
    if (!Between(word, '[', ']', inside))
        return;
    const size_t comma = inside.find(',');
    item.GroupName = IdTrim(inside.substr(0, comma));
    item.OwnerName = comma == std::string::npos ? std::string() : IdTrim(inside.substr(comma + 1));
}

void ReadProtection(TIdVMSFTPListItem& item, const std::string& word)
{
    std::string inside;
    if (!Between(word, '(', ')', inside))
        return;
    item.PermissionDisplay = "(" + inside + ")";
    std::string rest = inside;
    item.VMSSystemPermissions = IdTrim(IdFetchTo(rest, ","));
    item.VMSOwnerPermissions = IdTrim(IdFetchTo(rest, ","));
    item.VMSGroupPermissions = IdTrim(IdFetchTo(rest, ","));
    item.VMSWorldPermissions = IdTrim(rest);
}

} // namespace

bool TIdFTPLPVMS::IsContinuedLine(const std::string& line)
{
    return line.starts_with(" ") && line.find(';') == std::string::npos;
}

bool TIdFTPLPVMS::IsVMSHeader(const std::string& line)
{
    const std::string_view t = IdTrimView(line);
    return t.ends_with("]") && t.find(":[") != std::string_view::npos;
}

bool TIdFTPLPVMS::IsVMSFooter(const std::string& line)
{
    // Every line of a listing comes here while detecting: only a likely footer is upper-cased.
    const std::string_view t = IdTrimView(line);
    if (IdStartsWithNoCase(t, "TOTAL OF ") || IdStartsWithNoCase(t, "GRAND TOTAL OF "))
        if (IdUpper(t).find(" FILE") != std::string::npos)
            return true;
    return t.find("*.*;") != std::string_view::npos;
}

bool TIdFTPLPVMS::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    // The last entry line decides. Continued detail lines and footers belong to no
    // entry of their own, so they give no verdict.
    bool answer = false;
    bool afterBareName = false;
    for (const std::string& line : lines) {
        if (IdIsWhiteLine(line))
            continue;
        if (line.size() == 1)
            return false;
        if (IsVMSHeader(line))
            return true;
        const bool continued = IsContinuedLine(line) || (afterBareName && line.find(';') == std::string::npos);
        afterBareName = false;
        if (continued || IsVMSFooter(line))
            continue;
        if (line.find(';') == std::string::npos) {
            answer = false; // the first column has no version number
            continue;       // and the line is no bare name
        }
        const std::string first = IdSplitColumns(line)[0];
        const size_t semi = first.find(';');
        answer = semi != std::string::npos && IdIsNumber(first.substr(semi + 1));
        afterBareName = IsBareName(line);
    }
    return answer;
}

bool TIdFTPLPVMS::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items)
{
    std::string path;
    int headers = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (IdIsWhiteLine(line) || IsVMSFooter(line))
            continue;
        if (IsVMSHeader(line)) {
            // The first header names the listed directory itself; later ones are sub-folders.
            if (++headers > 1) {
                path = IdTrim(line);
                if (path.starts_with("Directory "))
                    path = IdTrim(path.substr(10));
            }
            continue;
        }
        std::string entry = line;
        while (i + 1 < lines.size()) {
            const std::string& next = lines[i + 1];
            if (IdIsWhiteLine(next) || IsVMSHeader(next) || IsVMSFooter(next))
                break;
            // Some servers do not indent the details of a long name.
            if (!IsContinuedLine(next) && !(IsBareName(entry) && next.find(';') == std::string::npos))
                break;
            entry += " " + IdTrim(next);
            ++i;
        }
        IdParseListLine(self, items, entry, path);
    }
    return true;
}

bool TIdFTPLPVMS::ParseItem(TIdFTPListItem& item, const std::string& path)
{
    auto& vms = static_cast<TIdVMSFTPListItem&>(item);
    std::string line = item.Data;
    std::replace(line.begin(), line.end(), '\t', ' ');

    const size_t semi = line.find(';');
    std::string name, versionText, rest;
    if (semi == std::string::npos) {
        rest = line;
        name = IdFetchTo(rest, " ");
    } else {
        name = line.substr(0, semi);
        rest = line.substr(semi + 1);
        versionText = IdFetchTo(rest, " ");
        vms.Version = IdNumber32Or(versionText, 0);
    }

    std::string fileName, localName;
    if ((name + ";" + versionText).find(".DIR;") != std::string::npos) {
        item.ItemType = ditDirectory;
        const size_t close = name.find(']');
        const std::string prefix = close == std::string::npos ? std::string() : name.substr(0, close + 1);
        const std::string after = close == std::string::npos ? name : name.substr(close + 1);
        fileName = prefix + after.substr(0, after.find('.'));
        localName = IdLower(fileName);
    } else {
        item.ItemType = ditFile;
        fileName = semi == std::string::npos ? name : name + ";" + versionText;
        localName = IdLower(name);
    }
    item.SetFileName(path + fileName);
    item.SetLocalFileName(localName);

    const TIdStrings words = IdSplitColumns(rest);
    size_t w = 0;
    // Size in blocks ("2/4" is used/allocated); a bracketed word before it is skipped.
    while (true) {
        if (w >= words.size())
            return true;
        const std::string& word = words[w];
        const std::string used = word.substr(0, word.find('/'));
        if (IdIsDigits(used) && IdIsNumber(used)) {
            vms.NumberBlocks = IdNumberOr(used, 0);
            vms.BlockSize = 512;
            // A block count too large for a byte size leaves the size unknown.
            if (vms.NumberBlocks <= std::numeric_limits<int64_t>::max() / 512)
                item.Size = vms.NumberBlocks * 512;
            else
                item.SizeAvail = false;
            ++w;
            break;
        }
        if (word.starts_with("[")) {
            ++w;
            continue;
        }
        if (word[0] < '0' || word[0] > '9') {
            item.SizeAvail = false;
            item.ModifiedAvail = false;
            return true;
        }
        item.SizeAvail = false; // "2KB": a size, but not in blocks
        ++w;
        break;
    }

    if (w < words.size()) {
        TDateTime date = 0;
        if (TryVMSDate(words[w], date)) {
            item.ModifiedDate = date;
        } else {
            item.ModifiedAvail = false;
        }
        ++w;
    } else {
        item.ModifiedAvail = false;
    }
    if (w < words.size() && words[w].find(':') != std::string::npos) {
        TDateTime time = 0;
        if (item.ModifiedAvail && IdTryParseTime12(words[w], time))
            item.ModifiedDate += time;
        ++w;
    }
    if (w < words.size()) {
        // Without an owner the protection stands in the owner's place.
        if (words[w].starts_with("(")) {
            ReadProtection(vms, words[w]);
            return true;
        }
        ReadOwner(vms, words[w]);
        ++w;
    }
    if (w < words.size())
        ReadProtection(vms, words[w]);
    return true;
}
