#include "IdFTPLPVM.h"

namespace {

// Four-digit years come first, otherwise month / day / year.
bool TryVMDate(const std::string& text, TDateTime& date)
{
    const size_t sep = text.find_first_not_of("0123456789");
    const TIdDateOrder order = sep == 4 ? TIdDateOrder::YMD : TIdDateOrder::MDY;
    return IdTryNumericDate(text, order, date);
}

bool IsCountOrDash(const std::string& s) { return s == "-" || IdIsDigits(s); }

// ---- virtual reader ----

// origin, spool id, class, device, records, copies, hold, date, time[, name[, type[, dist]]]
bool IsReaderLine(const TIdStrings& cols)
{
    return cols.size() >= 9 && cols.size() <= 12 && cols[1].size() == 4 && IdIsDigits(cols[1]) && IdIsDigits(cols[4]) &&
           IdIsDigits(cols[5]) && IdContains(cols[7], "/") && IdContains(cols[8], ":");
}

// ---- CMS ----

// The position of the format column (F, V or DIR) when the columns after it are a
// CMS entry's: logical record length, records, blocks, date, time. 0 when none is.
size_t CMSFormatColumn(const TIdStrings& cols)
{
    for (size_t k = 1; k <= 3; ++k) {
        if (cols.size() < k + 6)
            break;
        if (cols[k] != "F" && cols[k] != "V" && cols[k] != "DIR")
            continue;
        TDateTime date, time;
        if (IsCountOrDash(cols[k + 1]) && IsCountOrDash(cols[k + 2]) && IsCountOrDash(cols[k + 3]) &&
            TryVMDate(cols[k + 4], date) && IdTryClock(cols[k + 5], time))
            return k;
    }
    return 0;
}

} // namespace

bool TIdFTPLVirtualReader::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                        bool)
{
    return IsReaderLine(IdSplitColumns(IdFirstLine(lines)));
}

bool TIdFTPLVirtualReader::ParseItem(TIdVMVirtualReaderFTPListItem& item, const std::string&)
{
    const TIdStrings cols = IdSplitColumns(item.Data);
    item.ItemType = ditFile;
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    if (!IsReaderLine(cols)) {
        item.SetFileName(cols.empty() ? std::string() : cols.back());
        return false;
    }
    item.OriginUser = cols[0];
    item.SpoolID = cols[1];
    item.FileClass = cols[2];
    item.DeviceType = cols[3];
    item.NumberRecs = IdNumber32Or(cols[4], 0);
    // The date has no year: the current one, or the one before for a day after tomorrow.
    const TIdDateTimeParts now = IdDecodeDateTime(IdNow());
    TDateTime date = 0, time = 0;
    if (IdTryNumericDate(cols[7] + "/" + std::to_string(now.Year), TIdDateOrder::MDY, date) &&
        IdTryClock(cols[8], time)) {
        if (date > IdDateOf(IdNow()) + 1)
            IdTryNumericDate(cols[7] + "/" + std::to_string(now.Year - 1), TIdDateOrder::MDY, date);
        item.ModifiedDate = date + time;
        item.ModifiedAvail = true;
    }
    // Reader files are named filename.filetype; an unnamed one by its spool id.
    std::string name = cols.size() > 9 ? cols[9] : std::string();
    if (cols.size() > 10)
        name += "." + cols[10];
    item.SetFileName(name.empty() ? cols[1] : name);
    return true;
}

// ---- byte file system ----

namespace {

// date time size-or-"-" F|D 'name'
bool SplitBFSLine(const std::string& line, TIdStrings& head, std::string& name)
{
    const std::string t = IdTrimRight(line);
    const size_t open = t.find('\'');
    if (open == std::string::npos || open + 1 >= t.size() || !t.ends_with("'"))
        return false;
    head = IdSplitColumns(t.substr(0, open));
    name = t.substr(open + 1, t.size() - open - 2);
    TDateTime date;
    return head.size() >= 3 && (head.back() == "F" || head.back() == "D") &&
           (IdContains(head[0], "/") || IdContains(head[0], "-")) && TryVMDate(head[0], date);
}

} // namespace

bool TIdFTPLPVMBFS::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&, bool)
{
    TIdStrings head;
    std::string name;
    return SplitBFSLine(IdFirstLine(lines), head, name);
}

bool TIdFTPLPVMBFS::ParseItem(TIdFTPListItem& item, const std::string&)
{
    TIdStrings head;
    std::string name;
    item.ItemType = ditFile;
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    if (!SplitBFSLine(item.Data, head, name))
        return false;
    item.ItemType = head.back() == "D" ? ditDirectory : ditFile;
    TDateTime date = 0, time = 0;
    if (TryVMDate(head[0], date)) {
        if (head.size() >= 4 && IdTryClock(head[1], time))
            date += time;
        item.ModifiedDate = date;
        item.ModifiedAvail = true;
    }
    const std::string& size = head[head.size() - 2];
    IdTakeDigitsSize(item, size);
    item.SetFileName(name);
    return true;
}

// ---- CMS ----

bool TIdFTPLPVMCMS::IsHeader(const std::string& line)
{
    return IdTrim(line) == "Filename FileType  Fm Format Lrecl  Records Blocks Date      Time";
}

bool TIdFTPLPVMCMS::CheckListingAlt(const TIdListingLines& lines, const std::string&, bool)
{
    return CMSFormatColumn(IdSplitColumns(IdFirstLine(lines))) != 0;
}

bool TIdFTPLPVMCMS::ParseItem(TIdVMCMSFTPListItem& item, const std::string&)
{
    const TIdStrings cols = IdSplitColumns(item.Data);
    // CMS records have no byte size; the server's SIZE command gives it.
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    item.ItemType = ditFile;
    const size_t k = CMSFormatColumn(cols);
    if (k == 0) {
        item.SetFileName(cols.empty() ? std::string() : cols[0]);
        return false;
    }
    if (cols[k] == "DIR")
        item.ItemType = ditDirectory;
    item.RecFormat = cols[k];
    item.RecLength = IdNumber32Or(cols[k + 1], 0);
    item.NumberRecs = IdNumber32Or(cols[k + 2], 0);
    item.NumberBlocks = IdNumber32Or(cols[k + 3], 0);
    TDateTime date = 0, time = 0;
    TryVMDate(cols[k + 4], date);
    IdTryClock(cols[k + 5], time);
    item.ModifiedDate = date + time;
    item.ModifiedAvail = true;
    // filename.filetype; a directory has no file type (the old layout shows its file
    // mode, A1, in that place).
    const bool hasType = k == 3 || (k == 2 && cols[k] != "DIR");
    item.SetFileName(hasType ? cols[0] + "." + cols[1] : cols[0]);
    return true;
}
