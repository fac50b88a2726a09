// Base classes of the listing parsers. A parser is a class with static members only
// (no parser objects); the registry reaches it through its class reference, a table of
// those members built by IdFTPListParserClassOf<Parser>().
//
// Plugging in a family file (e.g. IdFTPLPVMS.h/.cpp): a format derives from
// TIdFTPListParser over its own class, its item class and the base whose listing loop
// it uses, and writes its line test and its line parse only:
//   class TIdFTPLPVMS : public TIdFTPListParser<TIdFTPLPVMS, TIdVMSFTPListItem> {
//   public:
//       static bool ParseItem(TIdVMSFTPListItem& item, const std::string& path); // one line
//       static std::string GetIdent() { return "VMS"; }
//       static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
//                                const std::string& sysDescript, bool details);
//   };
// then include the header in IdFTPListRegistry.cpp and put QF_LIST_PARSER(TIdFTPLPVMS)
// into its table at the format's position. A member left out is inherited from the base.
// CheckListing and ParseListing receive "self" (the class reference of the parser that
// was asked) so a base's listing loop calls the derived MakeNewItem and ParseLine.
#pragma once

#include "IdFTPListItemClasses.h"
#include "IdFTPListUtils.h"

#include <concepts>
#include <memory>
#include <string>

struct TIdFTPListParserClass;
using TIdFTPListParserRef = const TIdFTPListParserClass*;

// The class reference: one static instance per parser class.
struct TIdFTPListParserClass {
    TIdFTPListItem& (*MakeNewItem)(TIdFTPListItems& items);
    bool (*ParseLine)(TIdFTPListItem& item, const std::string& path);
    std::string (*GetIdent)();
    bool (*CheckListing)(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                         const std::string& sysDescript, bool details);
    bool (*ParseListing)(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
    // Header formats only (null elsewhere).
    bool (*IsHeader)(const std::string& line);
    bool (*IsFooter)(const std::string& line);
    bool (*CheckListingAlt)(const TIdListingLines& lines, const std::string& sysDescript, bool details);
};

// Appends an item for line and parses it with self's ParseLine. A line the parser cannot
// read (a conversion error) is left out: item is then null and the listing goes on.
// accepted is what ParseLine answered.
struct TIdParsedLine {
    TIdFTPListItem* item = nullptr;
    bool accepted = false;
};
TIdParsedLine IdParseListLine(const TIdFTPListParserClass& self, TIdFTPListItems& items, std::string line,
                              const std::string& path = "");
// The same for line index of lines; the item's Data shares the line instead of copying it.
TIdParsedLine IdParseListLine(const TIdFTPListParserClass& self, TIdFTPListItems& items, const TIdListingLines& lines,
                              size_t index, const std::string& path = "");

// A listing loop that takes the lines in parts, as they arrive: each Parse goes on from
// where the last one ended, up to line to. The items equal those of the parser's
// ParseListing over all the lines at once.
class TIdListingParts {
public:
    virtual ~TIdListingParts() = default;
    // Answers what the parser's ParseListing answers for the lines so far (false once a
    // refused line has ended the listing; later parts then add nothing).
    virtual bool Parse(const TIdListingLines& lines, size_t to, TIdFTPListItems& items) = 0;
};
// The plain loop: one item per non-empty line.
std::unique_ptr<TIdListingParts> IdPlainListingParts(const TIdFTPListParserClass& self);

// Plain parser: one item per non-empty line.
class TIdFTPListBase {
public:
    static TIdFTPListItem& MakeNewItem(TIdFTPListItems& items);
    static bool ParseLine(TIdFTPListItem& item, const std::string& path = "");
    static std::string GetIdent() { return {}; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
};

// One entry of a listing loop that stops at a line its parser refuses: the line becomes
// an item, and when the parser answers false that item is removed again and the answer
// is false.
inline bool IdParseListEntry(const TIdFTPListParserClass& self, TIdFTPListItems& items, std::string&& line,
                             const std::string& path)
{
    const TIdParsedLine parsed = IdParseListLine(self, items, std::move(line), path);
    if (parsed.item && !parsed.accepted) {
        items.Delete(items.Count() - 1);
        return false;
    }
    return true;
}
// The same for a line of the raw listing, whose text the item may share.
inline bool IdParseListEntry(const TIdFTPListParserClass& self, TIdFTPListItems& items, const TIdListingLines& lines,
                             size_t index, const std::string& path)
{
    const TIdParsedLine parsed = IdParseListLine(self, items, lines, index, path);
    if (parsed.item && !parsed.accepted) {
        items.Delete(items.Count() - 1);
        return false;
    }
    return true;
}

// The typed base of a format whose lines become Item objects: it supplies the table's
// MakeNewItem and ParseLine, which hands Self::ParseItem the item as an Item (every item
// of this parser's listing loops is made by its MakeNewItem). Base gives the listing loop.
template <class Self, class Item, class Base = TIdFTPListBase>
class TIdFTPListParser : public Base {
public:
    using ItemClass = Item;
    static TIdFTPListItem& MakeNewItem(TIdFTPListItems& items) { return items.AddItem<Item>(); }
    static bool ParseLine(TIdFTPListItem& item, const std::string& path = "")
    {
        return Self::ParseItem(static_cast<Item&>(item), path);
    }
};

// Formats with column headers and footers: recognised by the first line that is
// neither white nor a rule line; headers, white and rule lines, footers make no items.
class TIdFTPListBaseHeader : public TIdFTPListBase {
public:
    static bool IsHeader(const std::string& line);
    static bool IsFooter(const std::string& line);
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
    static bool ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines, TIdFTPListItems& items);
    // Empty, or only blanks, "-" and "+".
    static bool IsRuleLine(const std::string& line);
};

// A header format whose header may be missing: CheckListingAlt decides then.
class TIdFTPListBaseHeaderOpt : public TIdFTPListBaseHeader {
public:
    static bool CheckListingAlt(const TIdListingLines& lines, const std::string& sysDescript, bool details);
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

// DOS-style formats.
class TIdFTPLPBaseDos : public TIdFTPListBase {
public:
    // Every character is one of R, A, S, H (upper case only).
    static bool IsValidAttr(const std::string& text);
};

// Plain name lists: taken exactly when the listing was asked for without details.
class TIdFTPLPNList : public TIdFTPListParser<TIdFTPLPNList, TIdMinimalFTPListItem> {
public:
    static bool ParseItem(TIdMinimalFTPListItem& item, const std::string& path);
    static std::string GetIdent() { return "NLST"; }
    static bool CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                             const std::string& sysDescript, bool details);
};

template <class P>
concept QfHeaderParser = requires(const std::string& s)
{
    {
        P::IsHeader(s)
        } -> std::same_as<bool>;
};
template <class P>
concept QfHeaderOptParser = requires(const TIdListingLines& l, const std::string& s)
{
    {
        P::CheckListingAlt(l, s, true)
        } -> std::same_as<bool>;
};

// The class reference of parser class P (one per class, built on first use).
template <class P>
const TIdFTPListParserClass& IdFTPListParserClassOf()
{
    static const TIdFTPListParserClass cls = [] {
        TIdFTPListParserClass c{};
        c.MakeNewItem = &P::MakeNewItem;
        c.ParseLine = [](TIdFTPListItem& item, const std::string& path) { return P::ParseLine(item, path); };
        c.GetIdent = &P::GetIdent;
        c.CheckListing = &P::CheckListing;
        c.ParseListing = &P::ParseListing;
        if constexpr (QfHeaderParser<P>) {
            c.IsHeader = &P::IsHeader;
            c.IsFooter = &P::IsFooter;
        }
        if constexpr (QfHeaderOptParser<P>)
            c.CheckListingAlt = &P::CheckListingAlt;
        return c;
    }();
    return cls;
}

#define QF_LIST_PARSER(Class) &IdFTPListParserClassOf<Class>()
