// CONNECT:Enterprise for UNIX mailbox listings. Status flags run together with the
// protocol, then A/B, mailbox id, batch number, size, date and the batch name:
//   -C--E-----FTP B BCC3I1       7670  1294495 Jan 13 07:42 50-conent file
// The "$$" form shows the batch id in angle brackets:
//   -C--E-----FTP B BCC3I1  <7670>  1294495 Jan 13 07:42 50-conent file
// The root lists the mailboxes:
//   BCC3I1   Accounting batches
//   Total number of Mailboxes = 1
// Every form ends with a count line such as "Total number of batches listed: 3".
#pragma once

#include "IdFTPListParseBase.h"

class TIdSterCommEntUxFTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdSterCommEntUxFTPListItem, TIdOwnerFTPListItem)
    std::string FlagsProt; // status flags and protocol
    std::string BatchId;
};

class TIdSterCommEntUxNSFTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdSterCommEntUxNSFTPListItem, TIdOwnerFTPListItem)
    std::string FlagsProt;
    std::string BatchId;
};

class TIdSterCommEntUxRootFTPListItem : public TIdMinimalFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdSterCommEntUxRootFTPListItem, TIdMinimalFTPListItem)
    std::string Description;
};

// Shared footer rule; no header lines.
class TIdFTPLPSterComEntBase : public TIdFTPListBaseHeader {
public:
    static bool IsFooter(const std::string& line);

protected:
    // Every line that is neither white nor a footer passes test, and there is one.
    static bool AllEntries(const TIdListingLines& lines, bool (*test)(const std::string&));
};

class TIdFTPLPSterCommEntUx
    : public TIdFTPListParser<TIdFTPLPSterCommEntUx, TIdSterCommEntUxFTPListItem, TIdFTPLPSterComEntBase> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "CONNECT:Enterprise for UNIX"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

class TIdFTPLPSterCommEntUxNS
    : public TIdFTPListParser<TIdFTPLPSterCommEntUxNS, TIdSterCommEntUxNSFTPListItem, TIdFTPLPSterComEntBase> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "CONNECT:Enterprise for UNIX$$"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

class TIdFTPLPSterCommEntUxRoot
    : public TIdFTPListParser<TIdFTPLPSterCommEntUxRoot, TIdSterCommEntUxRootFTPListItem, TIdFTPLPSterComEntBase> {
public:
    static bool ParseItem(TIdFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "CONNECT:Enterprise for UNIX ROOT"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};
