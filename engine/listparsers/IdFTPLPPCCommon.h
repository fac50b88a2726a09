// Column tests and date readers shared by the PC, DOS-like and Novell listing parsers.
#pragma once

#include "IdFTPListParseBase.h"

#include <functional>

// Month, day and year in that order, separated by one character of seps ("05-11-95",
// "11/16/1994", "04-23-103"). Month 1..12, day 1..31; a year below 1000 is completed
// with the two-digit window.
bool IdPCReadMDY(const std::string& text, const char* seps, int& year, int& month, int& day);
// A clock text: hours and minutes (and seconds) separated by ":", each one or two digits,
// below 24, 60 and 60. allow12 also accepts a trailing "A", "P", "AM" or "PM" (any case)
// with an hour from 1 to 12.
bool IdPCIsClock(const std::string& text, bool allow12);
// Sets the modification time from its parts; a date or time that cannot be formed
// leaves the time unavailable rather than failing the listing.
void IdPCSetModified(TIdFTPListItem& item, int year, int month, int day, TDateTime time);
// The text after the first n blank-separated columns, leading blanks removed.
std::string IdPCTextAfterColumns(const std::string& line, size_t n);
// Every line that is not white passes test (lines for which skip answers true are
// passed over), and at least one line was tested.
bool IdPCAllLinesPass(const TIdListingLines& lines, const std::function<bool(const std::string&)>& test,
                      const std::function<bool(const std::string&)>& skip = {});
// The number of a size column with thousands separators ("1,234"); -1 when none.
int64_t IdPCSizeOf(const std::string& text);
