/*
 * Recognises the title and summary lines, and reads an entry as two addresses, a length and a
 * name, in that order.
 */
#include "IdFTPLPXecomMicroRTOS.h"

bool TIdFTPLPXecomMicroRTOS::IsHeader(const std::string& line)
{
    return IdHasColumns(line, {"Start", "End", "length", "File", "name"});
}

bool TIdFTPLPXecomMicroRTOS::IsFooter(const std::string& line)
{
    const std::string t = IdTrim(line);
    return t.starts_with("**") || IdHasColumns(t, {"Total", "files,", "bytes"});
}

bool TIdFTPLPXecomMicroRTOS::ParseItem(TIdFTPListItem& item, const std::string&)
{
    auto& x = static_cast<TIdXecomMicroRTOSTPListItem&>(item);
    std::string rest = item.Data;
    // Both addresses stay text, "$" included; only the length is converted.
    x.MemStartAddress = IdFetchColumn(rest);
    x.MemEndAddress = IdFetchColumn(rest);
    int64_t length = 0;
    item.SizeAvail = IdTryDollarNumber(IdFetchColumn(rest), length);
    item.Size = length;
    item.ModifiedAvail = false;
    // The remainder is the name, so blanks inside it survive.
    item.SetFileName(IdTrimRight(rest));
    return true;
}
