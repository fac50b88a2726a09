/*
 * Turns listing lines into items on behalf of a parser reached through its class reference, whose
 * function pointers let these shared loops call the derived members. CheckListing recognises a
 * format; ParseListing then walks the lines and hands each usable one to IdParseListLine, which
 * makes the item, fills its Data and only then runs ParseLine. The plain loop remembers its
 * position, so it can also read a listing in parts. Both loops here ignore a refusal from
 * ParseLine and keep the item.
 */
#include "IdFTPListParseBase.h"

#include "IdFTPListErrors.h"

namespace {

template <class SetData>
TIdParsedLine ParseNewItem(const TIdFTPListParserClass& self, TIdFTPListItems& items, const std::string& path,
                           SetData setData)
{
    // MakeNewItem has to append, because the failure path below removes the item by its position
    // at the end of the list.
    TIdFTPListItem& item = self.MakeNewItem(items);
    try {
        setData(item.Data);
        // Only the two errors caught below cost a line its item; any other exception goes on to
        // the caller.
        return {&item, self.ParseLine(item, path)};
    } catch (const EIdConvertError&) {
    } catch (const EIdInvalidCharPos&) {
    }
    // One unreadable line must not cost the user the rest of the listing.
    items.Delete(items.Count() - 1);
    return {};
}

} // namespace

TIdParsedLine IdParseListLine(const TIdFTPListParserClass& self, TIdFTPListItems& items, std::string line,
                              const std::string& path)
{
    return ParseNewItem(self, items, path, [&](TIdListText& data) { data = line; });
}

TIdParsedLine IdParseListLine(const TIdFTPListParserClass& self, TIdFTPListItems& items, const TIdListingLines& lines,
                              size_t index, const std::string& path)
{
    // The item's Data shares the line rather than copying it, so the list takes hold of the text
    // first.
    items.KeepText(lines.TextOf(index));
    return ParseNewItem(self, items, path, [&](TIdListText& data) { data.Share(lines.View(index)); });
}

TIdFTPListItem& TIdFTPListBase::MakeNewItem(TIdFTPListItems& items) { return items.Add(); }

bool TIdFTPListBase::ParseLine(TIdFTPListItem&, const std::string&) { return false; }

bool TIdFTPListBase::CheckListing(const TIdFTPListParserClass&, const TIdListingLines&, const std::string&, bool)
{
    return false;
}

namespace {

class TIdPlainParts : public TIdListingParts {
public:
    explicit TIdPlainParts(const TIdFTPListParserClass& self) : FSelf(self) {}
    bool Parse(const TIdListingLines& lines, size_t to, TIdFTPListItems& items) override
    {
        for (; FNext < to; ++FNext) {
            if (lines.View(FNext).empty())
                continue;
            // A line the parser does not understand still becomes an item.
            IdParseListLine(FSelf, items, lines, FNext);
        }
        return true;
    }

private:
    const TIdFTPListParserClass& FSelf;
    size_t FNext = 0;
};

} // namespace

std::unique_ptr<TIdListingParts> IdPlainListingParts(const TIdFTPListParserClass& self)
{
    return std::make_unique<TIdPlainParts>(self);
}

bool TIdFTPListBase::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                  TIdFTPListItems& items)
{
    return TIdPlainParts(self).Parse(lines, lines.size(), items);
}

bool TIdFTPListBaseHeader::IsHeader(const std::string&) { return false; }

bool TIdFTPListBaseHeader::IsFooter(const std::string&) { return false; }

bool TIdFTPListBaseHeader::IsRuleLine(const std::string& line)
{
    return line.find_first_not_of(" -+") == std::string::npos;
}

bool TIdFTPListBaseHeader::CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                        const std::string&, bool)
{
    // The first meaningful line alone decides; a header further down is not looked for.
    for (const std::string& line : lines)
        if (!IdIsWhiteLine(line) && !IsRuleLine(line))
            return self.IsHeader ? self.IsHeader(line) : false;
    return false;
}

bool TIdFTPListBaseHeader::ParseListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                        TIdFTPListItems& items)
{
    size_t i = 0;
    // Headers are skipped only in this leading run; after it, just white lines, rule lines and
    // footers are passed over.
    while (i < lines.size() &&
           (IdIsWhiteLine(lines[i]) || IsRuleLine(lines[i]) || (self.IsHeader && self.IsHeader(lines[i]))))
        ++i;
    for (; i < lines.size(); ++i) {
        const std::string line = lines[i];
        if (IdIsWhiteLine(line) || IsRuleLine(line) || (self.IsFooter && self.IsFooter(line)))
            continue;
        IdParseListLine(self, items, lines, i);
    }
    return true;
}

bool TIdFTPListBaseHeaderOpt::CheckListingAlt(const TIdListingLines&, const std::string&, bool) { return false; }

bool TIdFTPListBaseHeaderOpt::CheckListing(const TIdFTPListParserClass& self, const TIdListingLines& lines,
                                           const std::string& sysDescript, bool details)
{
    // The fallback is asked only when no header was recognised, which includes a listing of
    // nothing but white and rule lines.
    if (TIdFTPListBaseHeader::CheckListing(self, lines, sysDescript, details))
        return true;
    return self.CheckListingAlt ? self.CheckListingAlt(lines, sysDescript, details) : false;
}

bool TIdFTPLPBaseDos::IsValidAttr(const std::string& text)
{
    return text.find_first_not_of("RASH") == std::string::npos;
}

bool TIdFTPLPNList::ParseItem(TIdMinimalFTPListItem& item, const std::string&)
{
    item.SetFileName(item.Data);
    return true;
}

bool TIdFTPLPNList::CheckListing(const TIdFTPListParserClass&, const TIdListingLines&, const std::string&, bool details)
{
    // No line is examined, so even an empty listing is accepted when details were not requested.
    return !details;
}
