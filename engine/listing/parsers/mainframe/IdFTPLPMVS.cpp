#include "IdFTPLPMVS.h"

namespace {

// Compares whole columns, case included, so "Ext" is not found in a column "Extents".
bool HasColumn(const TIdStrings& cols, const char* word)
{
    for (const std::string& c : cols)
        if (c == word)
            return true;
    return false;
}

// JOB01906, TSU01830, STC00012, J0123456: eight characters, letters, then digits.
bool IsJobId(const std::string& s)
{
    // For "JOB01906" the first digit is at index 3: the three characters before it must be
    // capitals and everything from there on digits. An id without letters or without digits is
    // refused.
    const size_t digits = s.find_first_of("0123456789");
    if (digits == 0 || digits == std::string::npos || s.size() != 8)
        return false;
    for (size_t i = 0; i < digits; ++i)
        if (!(s[i] >= 'A' && s[i] <= 'Z'))
            return false;
    return IdIsDigits(s.substr(digits));
}

bool IsHex(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

// The referred date: fields split at "/", a missing or unreadable field taking today's.
// An impossible date answers false: the entry stays, its date unavailable.
bool MVSReferredDate(const std::string& text, TDateTime& out)
{
    const TIdDateTimeParts today = IdDecodeDateTime(IdNow());
    std::string rest = text;
    std::string fields[3];
    for (std::string& f : fields)
        if (!rest.empty())
            f = IdFetchTo(rest, "/");
    // A slash at index 2 suggests month first, and a first field of 1 to 12 confirms it:
    // "03/05/2004" is March 5. Otherwise the year leads, so "2004/03/05" is the same day and
    // "2004/03" takes today's day.
    const bool slashThird = text.find('/') == 2;
    const int64_t first = IdNumberOr(fields[0], -1);
    int64_t year, month, day;
    if (slashThird && first >= 1 && first <= 12) {
        month = first;
        day = IdNumberOr(fields[1], today.Day);
        year = IdNumberOr(fields[2], today.Year);
    } else {
        year = IdNumberOr(fields[0], today.Year);
        month = IdNumberOr(fields[1], today.Month);
        day = IdNumberOr(fields[2], today.Day);
    }
    // Years below 1000 are taken as shortened and completed; the -1 of an unreadable number is
    // left alone.
    if (year >= 0 && year < 1000)
        year = IdCompleteYear(static_cast<int>(year));
    // Numbers outside -1 to 99999 become -1 before the cast, so that a long run of digits cannot
    // wrap into a plausible year, month or day.
    const auto clamp = [](int64_t v) { return v < -1 || v > 99999 ? -1 : static_cast<int>(v); };
    return IdTryEncodeDate(clamp(year), clamp(month), clamp(day), out);
}

} // namespace

// ---- MVS data set list ----

bool TIdFTPLPMVS::IsHeader(const std::string& line)
{
    // The first three columns are fixed, while the others may stand in any order.
    const TIdStrings cols = IdSplitColumns(line);
    return cols.size() >= 9 && cols[0] == "Volume" && cols[1] == "Unit" &&
           (cols[2] == "Referred" || cols[2] == "Date") && HasColumn(cols, "Ext") && HasColumn(cols, "Used") &&
           HasColumn(cols, "Lrecl") && HasColumn(cols, "BlkSz") && HasColumn(cols, "Dsorg") &&
           HasColumn(cols, "Dsname");
}

// Answers true for every line. Migrated, pseudo directory and error lines yield only a name and,
// for the first two, a mark or a type; the other lines are read column by column.
bool TIdFTPLPMVS::ParseItem(TIdMVSFTPListItem& item, const std::string&)
{
    // Some servers separate the columns of a migrated entry with tabs.
    const std::string line = IdTabsToBlanks(item.Data);
    item.SizeAvail = false;
    item.ModifiedAvail = false;

    const bool migrated = IdStartsWithNoCase(line, "Migrated") || IdStartsWithNoCase(line, "MIGRAT");
    const bool pseudoDir = line.starts_with("Pseudo Directory");
    if (migrated)
        item.Migrated = true;
    if (pseudoDir)
        item.ItemType = ditDirectory;

    if (!migrated && !pseudoDir && !line.starts_with("Error")) {
        TIdStrings words = IdSplitColumns(line);
        // Counts from 1 and gives an empty text past the end. It refers to words rather than
        // copying it, so it sees the column inserted below.
        const auto word = [&words](size_t n) { return n <= words.size() ? words[n - 1] : std::string(); };
        item.Volume = word(1);
        item.Units = word(2);
        // A column that does not start with a digit holds no date, and the entry then stays
        // without one.
        if (words.size() >= 3 && words[2][0] >= '0' && words[2][0] <= '9') {
            // "2004/03/0512" becomes "2004/03/05" and "12". The tail must be copied out before the
            // resize drops it, and inserting it as its own column puts the later fields back at
            // their usual positions.
            if (words[2].size() > 10) {
                // The date run together with the extent count.
                words.insert(words.begin() + 3, words[2].substr(10));
                words[2].resize(10);
            }
            item.ModifiedAvail = MVSReferredDate(words[2], item.ModifiedDate);
        }
        // Each field is set only when its column exists, so a short line leaves the remaining
        // fields as they were.
        if (words.size() >= 4)
            item.NumberExtents = IdNumber32Or(word(4), 0);
        if (words.size() >= 5)
            item.NumberTracks = IdNumber32Or(word(5), 0);
        if (words.size() >= 6)
            item.RecFormat = word(6);
        if (words.size() >= 7)
            item.RecLength = IdNumber32Or(word(7), 0);
        if (words.size() >= 8)
            item.BlockSize = IdNumber32Or(word(8), 0);
        if (words.size() >= 9) {
            const std::string dsorg = word(9);
            item.Dsorg = dsorg;
            // PO marks a partitioned data set, whose members can be listed, hence a directory. A
            // line with fewer than nine columns leaves the type untouched.
            item.ItemType = dsorg == "PO" || dsorg == "PO-E" ? ditDirectory : ditFile;
        }
    }

    // Data set names hold no blanks, so trailing blanks are no part of one.
    const std::string tail = IdTrimRight(line);
    std::string name;
    // The second test asks for two separate quotes, so a lone one at the end does not count. For a
    // tail of 'A.B' first is 0 and the size 5, giving three characters from index 1: A.B.
    if (IdEndsWith(tail, "'") && tail.find('\'') < tail.size() - 1) {
        const size_t first = tail.find('\'');
        name = tail.substr(first + 1, tail.size() - first - 2);
    } else {
        // Unquoted names are the last word of the line, or the whole line if it has no blank. This
        // works for migrated entries too, where the columns before the name are not parsed.
        const size_t blank = tail.rfind(' ');
        name = blank == std::string::npos ? tail : tail.substr(blank + 1);
    }
    item.SetFileName(name);
    return true;
}

// ---- member list of a partitioned data set ----

bool TIdFTPLPMVSPartitionedDataSet::IsHeader(const std::string& line)
{
    // Both member list headers (source and load libraries) have eight columns or more.
    const TIdStrings cols = IdSplitColumns(line);
    return cols.size() >= 4 && cols[0] == "Name" && HasColumn(cols, "Size");
}

bool TIdFTPLPMVSPartitionedDataSet::ParseItem(TIdFTPListItem& item, const std::string&)
{
    const TIdStrings cols = IdSplitColumns(item.Data);
    if (!IdStartFileRow(item, cols))
        return false;

    // Source members: name, VV.MM, created, changed date and time, lines, ...
    // The line count is no byte size, so the size stays unknown.
    const std::string& vvmm = cols.size() > 1 ? cols[1] : std::string();
    const size_t dot = vvmm.find('.');
    if (cols.size() >= 6 && dot != std::string::npos && IdIsDigits(vvmm.substr(0, dot)) &&
        IdIsDigits(vvmm.substr(dot + 1))) {
        TDateTime date = 0, time = 0;
        if (IdTryNumericDate(cols[3], TIdDateOrder::YMD, date) && IdTryClock(cols[4], time)) {
            item.ModifiedDate = date + time;
            item.ModifiedAvail = true;
        }
        return true;
    }
    // Load modules: name, size in hexadecimal, TTR, ...
    if (cols.size() >= 3 && cols[1].size() == 6 && IsHex(cols[1]) && IsHex(cols[2])) {
        item.Size = static_cast<int64_t>(std::stoll(cols[1], nullptr, 16));
        item.SizeAvail = true;
    }
    return true;
}

// ---- JES queue, interface level 1 ----

bool TIdFTPLPMVSJESInterface1::IsMVS_JESNoJobsMsg(const std::string& line)
{
    return IdTrim(line) == "No jobs found on JES queue";
}

namespace {

// IBMUSER1  JOB01906  OUTPUT    3 Spool Files
bool IsJES1Line(const std::string& line)
{
    // The sample splits into six columns, with the job id in column 1, the file count in column 3
    // and the words "Spool Files" in the last two, in either case.
    const TIdStrings cols = IdSplitColumns(line);
    return cols.size() == 6 && IsJobId(cols[1]) && IdIsDigits(cols[3]) && IdUpper(cols[4]) == "SPOOL" &&
           IdUpper(cols[5]).starts_with("FILE");
}

} // namespace

// All lines that are not blank must fit, as there is no header to go by. The message for an empty
// queue counts as a fit, so a queue without jobs is still recognised.
bool TIdFTPLPMVSJESInterface1::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines,
                                            const std::string&, bool)
{
    bool any = false;
    for (const std::string& line : lines) {
        if (IdIsWhiteLine(line))
            continue;
        if (!IsMVS_JESNoJobsMsg(line) && !IsJES1Line(line))
            return false;
        any = true;
    }
    return any;
}

bool TIdFTPLPMVSJESInterface1::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                            TIdFTPListItems& items)
{
    // An empty queue gives no items and still counts as success. The loop takes a copy of each
    // line, so moving it on leaves the caller's lines intact.
    for (std::string line : lines) {
        if (IdIsWhiteLine(line) || IsMVS_JESNoJobsMsg(line))
            continue;
        IdParseListLine(self, items, std::move(line));
    }
    return true;
}

bool TIdFTPLPMVSJESInterface1::ParseItem(TIdMVSJESFTPListItem& item, const std::string&)
{
    const TIdStrings cols = IdSplitColumns(item.Data);
    item.ItemType = ditFile;
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    // Only the name and the id are required; a missing status becomes empty and a missing file
    // count 0.
    if (cols.size() < 2)
        return false;
    // A job is fetched by its id.
    item.SetFileName(cols[1]);
    item.JobName = cols[0];
    item.JobStatus = cols.size() > 2 ? cols[2] : std::string();
    item.JobSpoolFiles = cols.size() > 3 ? IdNumber32Or(cols[3], 0) : 0;
    return true;
}

// ---- JES queue, interface level 2 ----

bool TIdFTPLPMVSJESInterface2::IsMVS_JESIntF2Header(const std::string& line)
{
    const TIdStrings cols = IdSplitColumns(line);
    return cols.size() == 5 && cols[0] == "JOBNAME" && cols[1] == "JOBID" && cols[2] == "OWNER" &&
           cols[3] == "STATUS" && cols[4] == "CLASS";
}

bool TIdFTPLPMVSJESInterface2::CheckListing(const TIdFTPListParserClass&, const TIdListingLines& lines,
                                            const std::string&, bool)
{
    // Only the first line that is not blank is tested, and it must be the header.
    for (const std::string& line : lines)
        if (!IdIsWhiteLine(line))
            return IsMVS_JESIntF2Header(line);
    return false;
}

namespace {

// Lines of a job queue listing that hold no job and no spool file.
bool IsJES2Frame(const std::string& line)
{
    // The blank line test has to come first: it guarantees a column 0 for the last test of this
    // function.
    if (IdIsWhiteLine(line) || TIdFTPLPMVSJESInterface2::IsMVS_JESIntF2Header(line) ||
        IdTrim(line).starts_with("--------"))
        return true;
    const TIdStrings cols = IdSplitColumns(line);
    if (cols.size() >= 2 && cols[0] == "ID" && cols[1] == "STEPNAME")
        return true;
    // "3 spool files" closes the spool file table.
    return cols.size() <= 3 && IdIsDigits(cols[0]) && IdContains(IdTrimLeft(line), " spool");
}

} // namespace

bool TIdFTPLPMVSJESInterface2::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                            TIdFTPListItems& items)
{
    for (std::string line : lines) {
        if (IsJES2Frame(line))
            continue;
        IdParseListLine(self, items, std::move(line));
    }
    return true;
}

bool TIdFTPLPMVSJESInterface2::ParseItem(TIdMVSJESIntF2FTPListItem& item, const std::string&)
{
    const TIdStrings cols = IdSplitColumns(item.Data);
    item.ItemType = ditFile;
    item.SizeAvail = false;
    item.ModifiedAvail = false;
    if (cols.size() >= 2 && IsJobId(cols[1])) {
        // JOBNAME JOBID OWNER STATUS CLASS [RC=... | ABEND=...] [n spool files]
        item.SetFileName(cols[1]);
        item.JobName = cols[0];
        item.OwnerName = cols.size() > 2 ? cols[2] : std::string();
        item.JobStatus = cols.size() > 3 ? cols[3] : std::string();
        item.JobClass = cols.size() > 4 ? cols[4] : std::string();
        for (size_t i = 5; i < cols.size(); ++i) {
            if (IdContains(cols[i], "="))
                item.Details = cols[i];
            else if (i + 1 < cols.size() && IdUpper(cols[i + 1]) == "SPOOL")
                item.JobSpoolFiles = IdNumber32Or(cols[i], 0);
        }
        return true;
    }
    if (cols.size() >= 2 && IdIsDigits(cols[0])) {
        // A spool file of one job: ID STEPNAME [PROCSTEP] C DDNAME BYTE-COUNT
        item.SetFileName(cols[0]);
        IdTakeDigitsSize(item, cols.back());
        return true;
    }
    if (!cols.empty())
        item.SetFileName(cols[0]);
    return false;
}
