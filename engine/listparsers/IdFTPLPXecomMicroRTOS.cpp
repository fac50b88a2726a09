/*
 * Splits one listing line into a start address, an end address, a length and a file name, taken
 * off the front in that order, while separate tests recognise the heading and closing lines by
 * their wording.
 */
#include "IdFTPLPXecomMicroRTOS.h"

#include "IdFTPLPMiniHelpers.h"

TIdFTPListItem& TIdFTPLPXecomMicroRTOS::MakeNewItem(TIdFTPListItems& items)
{
    return items.AddItem<TIdXecomMicroRTOSTPListItem>();
}

bool TIdFTPLPXecomMicroRTOS::IsHeader(const std::string& line)
{
    return QfHasColumns(line, {"Start", "End", "length", "File", "name"});
}

bool TIdFTPLPXecomMicroRTOS::IsFooter(const std::string& line)
{
    const std::string t = IdTrimText(line);
    return t.starts_with("**") || QfHasColumns(t, {"Total", "files,", "bytes"});
}

bool TIdFTPLPXecomMicroRTOS::ParseLine(TIdFTPListItem& item, const std::string&)
{
    auto& x = static_cast<TIdXecomMicroRTOSTPListItem&>(item);
    std::string rest = item.Data;
    x.MemStartAddress = IdFetchColumn(rest);
    x.MemEndAddress = IdFetchColumn(rest);
    int64_t length = 0;
    item.SizeAvail = QfTryDollarNumber(IdFetchColumn(rest), length);
    item.Size = length;
    item.ModifiedAvail = false;
    // Each fetch drops the blanks after its column, so the remainder starts at the name and blanks
    // inside it survive.
    item.SetFileName(IdRTrim(rest));
    return true;
}
