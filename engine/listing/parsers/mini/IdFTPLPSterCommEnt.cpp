/*
 * Recognises and reads three related listings: batches with a plain batch number, batches with a
 * bracketed one, and the root's list of mailboxes. Each CheckListing hands its own line test to
 * AllEntries, and the two batch tests demand opposite bracket forms, so a listing can satisfy at
 * most one of them. Both batch forms are then read by ReadEntry, which takes columns off the front
 * of a copy of the raw line in a fixed order and leaves the remainder as the name. Reading does
 * not repeat the tests: a bad size or date column is marked unavailable and the entry is kept.
 */
#include "IdFTPLPSterCommEnt.h"

namespace {

const char* const kMailboxFooter = "Total number of Mailboxes = ";

// "-C--E-----FTP": ten status flags, then the protocol.
bool IsFlagsProt(const std::string& text)
{
    // Ten flags plus a protocol of one to six letters: "-C--E-----FTP" is 10 + 3 = 13 characters.
    // Dashes may stand only at indexes 0 to 9; from index 10 on only capitals pass.
    if (text.size() < 11 || text.size() > 16)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = c >= 'A' && c <= 'Z';
        if (!(letter || (i < 10 && c == '-')))
            return false;
    }
    return true;
}

// The length test refuses "<>", so stripping the brackets always leaves at least one character.
bool IsBracketed(const std::string& text) { return text.size() > 2 && text.front() == '<' && text.back() == '>'; }

// Flags, A/B, mailbox, batch, size, month, day, time or year, name.
bool IsEntryLine(const std::string& line, bool bracketedBatch)
{
    const TIdStrings cols = IdSplitColumns(line);
    // Nine is a minimum, since blanks in the batch name produce further columns.
    if (cols.size() < 9 || !IsFlagsProt(cols[0]) || (cols[1] != "A" && cols[1] != "B"))
        return false;
    // The addresses are compared so that only the fourth column may hold "<", whatever its text.
    // The loop variable must stay a reference: a copy would never match &cols[3].
    for (const std::string& c : cols)
        if (c.find('<') != std::string::npos && &c != &cols[3])
            return false;
    const bool batchOk = bracketedBatch ? IsBracketed(cols[3]) && IdIsNumber(cols[3].substr(1, cols[3].size() - 2))
                                        : IdIsNumber(cols[3]);
    TDateTime date;
    // The date itself is discarded; it only matters that the three columns, such as "Jan 13
    // 07:42", form one.
    return batchOk && IdIsNumber(cols[4]) && IdTryMonthDayTimeOrYear(cols[5], cols[6], cols[7], date);
}

bool IsUxLine(const std::string& line) { return IsEntryLine(line, false); }

bool IsUxNSLine(const std::string& line) { return IsEntryLine(line, true); }

// A mailbox id in the first column, and any description two or more blanks after it.
bool IsRootLine(const std::string& line)
{
    if (line.empty() || line[0] == ' ')
        return false;
    const size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return true;
    // A single blank before more text fails, so "total 5" is no mailbox line while "BCC3I1
    // Accounting batches" is.
    return line.compare(blank, 2, "  ") == 0;
}

// A template because the two batch item classes each declare their own FlagsProt and BatchId, with
// no shared base that holds them.
template <class Item>
void ReadEntry(Item& item, bool bracketedBatch)
{
    std::string rest = item.Data;
    item.FlagsProt = IdFetchColumn(rest);
    item.PermissionDisplay = item.FlagsProt;
    IdFetchColumn(rest); // A (ASCII) or B (binary)
    item.OwnerName = IdFetchColumn(rest);
    item.BatchId = IdFetchColumn(rest);
    if (bracketedBatch && IsBracketed(item.BatchId))
        item.BatchId = item.BatchId.substr(1, item.BatchId.size() - 2);
    const std::string size = IdFetchColumn(rest);
    item.SizeAvail = IdIsNumber(size);
    item.Size = IdNumberOr(size, 0);
    const std::string mon = IdFetchColumn(rest);
    const std::string day = IdFetchColumn(rest);
    const std::string last = IdFetchColumn(rest);
    TDateTime date = 0;
    item.ModifiedAvail = IdTryMonthDayTimeOrYear(mon, day, last, date);
    item.ModifiedDate = item.ModifiedAvail ? date : 0;
    // After eight fetches only the name is left, so "50-conent file" keeps its inner blank.
    item.SetFileName(rest);
}

} // namespace

bool TIdFTPLPSterComEntBase::IsFooter(const std::string& line)
{
    if (line.starts_with(kMailboxFooter))
        return true;
    // Upper-casing lets "Total number of batches listed: 3" match in any mix of case, whereas the
    // mailbox count line above must match exactly.
    const std::string upper = IdUpper(line);
    return IdContainsAll(upper, {"TOTAL NUMBER OF ", " BATCH", "LISTED:"});
}

bool TIdFTPLPSterComEntBase::AllEntries(const TIdListingLines& lines, bool (*test)(const std::string&))
{
    bool any = false;
    for (const std::string& line : lines) {
        // Count lines must be skipped before the test, which they would fail, rejecting the whole
        // listing.
        if (IdIsWhiteLine(line) || IsFooter(line))
            continue;
        if (!test(line))
            return false;
        any = true;
    }
    // Stays false when there were only white lines and footers, so an empty listing is not
    // claimed.
    return any;
}

// --- batches ---

bool TIdFTPLPSterCommEntUx::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines, const std::string&,
                                         bool)
{
    return AllEntries(lines, &IsUxLine);
}

bool TIdFTPLPSterCommEntUx::ParseItem(TIdFTPListItem& item, const std::string&)
{
    ReadEntry(static_cast<TIdSterCommEntUxFTPListItem&>(item), false);
    return true;
}

// --- batches with bracketed ids ---

bool TIdFTPLPSterCommEntUxNS::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines,
                                           const std::string&, bool)
{
    return AllEntries(lines, &IsUxNSLine);
}

bool TIdFTPLPSterCommEntUxNS::ParseItem(TIdFTPListItem& item, const std::string&)
{
    ReadEntry(static_cast<TIdSterCommEntUxNSFTPListItem&>(item), true);
    return true;
}

// --- mailboxes ---

bool TIdFTPLPSterCommEntUxRoot::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines,
                                             const std::string&, bool)
{
    // The mailbox lines alone look like too many other things; the count line must be there.
    bool footer = false;
    for (size_t i = 0; i < lines.size() && !footer; ++i)
        footer = lines.View(i).starts_with(kMailboxFooter);
    // The count line alone is not enough: with no mailbox line beside it, AllEntries returns
    // false.
    return footer && AllEntries(lines, &IsRootLine);
}

bool TIdFTPLPSterCommEntUxRoot::ParseItem(TIdFTPListItem& item, const std::string&)
{
    std::string rest = item.Data;
    item.SetFileName(IdFetchColumn(rest));
    static_cast<TIdSterCommEntUxRootFTPListItem&>(item).Description = IdTrim(rest);
    return true;
}
