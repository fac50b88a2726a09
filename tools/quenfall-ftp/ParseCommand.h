// The "parse" and "parsers" commands of quenfall-ftp: run the listing parsers on a
// saved listing without a server.
//
// parse [--system TEXT] [--names-only | --mlsd] [--now "YYYY-MM-DD hh:mm:ss"] [FILE]
//   Reads the raw listing from FILE (or standard input), parses it as the directory
//   listing after a LIST (NLST with --names-only, MLSD with --mlsd) and prints the
//   detected format on the first line, then one tab-separated line per item:
//   type, FileName, LocalFileName, Size or "-", ModifiedDate or "-", PermissionDisplay,
//   link target. Tabs, line ends and other control characters inside a field are
//   written as \t, \r, \n and \xHH. A parser error is printed as
//   "error: <class>: <message>" after the items made before it (exit code 2).
// parsers
//   Prints the identifiers of the registered detailed-listing parsers, in order.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

int QfRunParse(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
int QfRunParsers(std::ostream& out);

// Output of listings is gathered into blocks of about this size before it is written.
constexpr size_t QfOutputBlockBytes = 64 * 1024;

class TIdFTPListingState;
class TIdFTPListItems;
// Prints items one per line as "parse" does (the SFTP listing uses it too).
void QfPrintItems(const TIdFTPListItems& items, std::ostream& out);
// Prints the detected format and the parsed items of a listing as "parse" does;
// returns 2 after a parser error, else 0.
int QfPrintListing(TIdFTPListingState& state, std::ostream& out);
