// The ordered list of parser classes and the detection entry points. Detection asks
// the classes in registry order and takes the first that recognises the listing.
#pragma once

#include "IdFTPListParseBase.h"

#include <vector>

using TIdFTPListParserList = std::vector<TIdFTPListParserRef>;

// The program-wide registry, filled with the standard table on first use. The table
// returned never changes: a registration publishes a new one, so detections running on
// other threads go on with the table they started with. Safe from any thread.
const TIdFTPListParserList& GParserList();
// The standard table in detection order.
const TIdFTPListParserList& IdDefaultFTPListParsers();

void RegisterFTPListParser(TIdFTPListParserRef parserClass);   // appends, duplicates allowed
void UnregisterFTPListParser(TIdFTPListParserRef parserClass); // removes the first occurrence
// Replaces the whole registry (tests restore the standard table with it).
void IdSetFTPListParsers(const TIdFTPListParserList& list);

// Detects the format and parses: format and parserClass receive the chosen parser
// (empty / null when none recognised the listing, which answers false).
// Raises EIdFTPListParseError when details are asked for and only NLST / MLST are registered.
bool CheckListParseCapa(const TIdListingLines& lines, TIdFTPListItems& items, std::string& format,
                        TIdFTPListParserRef& parserClass, const std::string& sysDescript, bool details = true);
// The parser CheckListParseCapa parses the lines with, or null when none recognises them;
// raises as it does when details are asked for and only NLST / MLST are registered.
TIdFTPListParserRef IdChooseListParser(const TIdListingLines& lines, const std::string& sysDescript, bool details);
// self's listing loop in parts, for a listing parsed as it arrives; null when that loop
// needs the whole listing.
std::unique_ptr<TIdListingParts> IdStartListingParts(const TIdFTPListParserClass& self);
// The first registered parser whose identifier equals ident exactly, or null.
TIdFTPListParserRef FindFTPListParser(const std::string& ident);
// Parses with the first parser whose identifier equals format exactly; an unknown
// identifier answers true with no items.
bool ParseListing(const TIdListingLines& lines, TIdFTPListItems& items, const std::string& format);
// The identifier of the parser that recognises the listing, or empty.
std::string CheckListing(const TIdListingLines& lines, const std::string& sysDescript = "", bool details = true);
// With isMLST the lines are parsed as MLST facts; otherwise as CheckListParseCapa does.
bool CheckListParse(const TIdListingLines& lines, TIdFTPListItems& items, std::string& format, bool isMLST = false);
// Identifiers of every registered parser except NLST and MLST, in registry order.
void EnumFTPListParsers(TIdStrings& list);
