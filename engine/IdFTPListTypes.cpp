/*
 * Implements the listing item, the collection that owns items, and a compact store for raw listing
 * lines. An item stores a local name only where it differs from the file name. The line store
 * appends all lines to one shared text and records where each ends; it copies that text before
 * changing it if someone else holds it too. The collection can hold such texts as well, which
 * keeps them alive for items that share their lines.
 */
#include "IdFTPListTypes.h"

#include "IdException.h"

#include <algorithm>
#include <stdexcept>

void TIdFTPListItem::Assign(const TIdFTPListItem& source)
{
    // The qualified call copies just the fields of this base class; a subclass has to override
    // Assign to copy its own.
    if (this != &source)
        TIdFTPListItem::operator=(source);
}

// Written out because the unique_ptr cannot be copied: each item gets its own copy of the local
// name, or none.
TIdFTPListItem::TIdFTPListItem(const TIdFTPListItem& other)
    : Data(other.Data),
      Size(other.Size),
      ModifiedDate(other.ModifiedDate),
      ModifiedDateGMT(other.ModifiedDateGMT),
      ItemType(other.ItemType),
      SizeAvail(other.SizeAvail),
      ModifiedAvail(other.ModifiedAvail),
      PermissionDisplay(other.PermissionDisplay),
      FFileName(other.FFileName),
      FLocalFileName(other.FLocalFileName ? std::make_unique<std::string>(*other.FLocalFileName) : nullptr)
{
}

TIdFTPListItem& TIdFTPListItem::operator=(const TIdFTPListItem& other)
{
    if (this != &other) {
        Data = other.Data;
        Size = other.Size;
        ModifiedDate = other.ModifiedDate;
        ModifiedDateGMT = other.ModifiedDateGMT;
        ItemType = other.ItemType;
        SizeAvail = other.SizeAvail;
        ModifiedAvail = other.ModifiedAvail;
        PermissionDisplay = other.PermissionDisplay;
        FFileName = other.FFileName;
        FLocalFileName = other.FLocalFileName ? std::make_unique<std::string>(*other.FLocalFileName) : nullptr;
    }
    return *this;
}

void TIdFTPListItem::SetLocalFileName(const std::string& value)
{
    // No stored local name means it equals the file name.
    if (value == FFileName)
        FLocalFileName.reset();
    else if (FLocalFileName)
        *FLocalFileName = value;
    else
        FLocalFileName = std::make_unique<std::string>(value);
}

void TIdFTPListItem::SetFileName(const std::string& value)
{
    // A local name that still equals the name follows it (it is not stored then).
    if (!FLocalFileName || *FLocalFileName == FFileName) {
        const bool hasLower = std::any_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        const bool hasUpper = std::any_of(value.begin(), value.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        // Only a name with capitals and no lower-case ASCII letter gets a variant: "README.TXT"
        // gives "readme.txt", while "Readme" and "1234" store nothing. That variant then differs
        // from the name, so a later SetFileName leaves it as it is.
        if (hasLower || !hasUpper) {
            FLocalFileName.reset();
        } else {
            auto local = std::make_unique<std::string>(value);
            for (char& c : *local)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            FLocalFileName = std::move(local);
        }
    }
    // Assigned last, because the test above needs the old name.
    FFileName = value;
}

TIdFTPListItem& TIdFTPListItems::Items(int index)
{
    if (index < 0 || index >= Count())
        throw EIdException("List index out of bounds (" + std::to_string(index) + ")");
    return *FItems[static_cast<size_t>(index)];
}

const TIdFTPListItem& TIdFTPListItems::Items(int index) const
{
    // The cast is harmless, as the other overload only reads the list.
    return const_cast<TIdFTPListItems*>(this)->Items(index);
}

void TIdFTPListItems::SetItems(int index, const TIdFTPListItem& value) { Items(index).Assign(value); }

TIdFTPListItem& TIdFTPListItems::Add() { return AddItem<TIdFTPListItem>(); }

// Compares addresses, not contents, so an equal copy is not found and gives -1.
int TIdFTPListItems::IndexOf(const TIdFTPListItem* item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

void TIdFTPListItems::Delete(int index)
{
    Items(index); // range check
    // Destroys the item, so references to it become invalid. Later items move down one index but
    // keep their address.
    FItems.erase(FItems.begin() + index);
}

void TIdFTPListItems::SetDirectoryName(const std::string& value)
{
    // Copied before Clear, as value may refer to a string inside one of the items.
    FDirectoryName = value;
    Clear();
}

void TIdFTPListItems::KeepText(const std::shared_ptr<std::string>& text)
{
    // Compares pointers, so the same text is held once however many items use it.
    for (const auto& kept : FSharedTexts)
        if (kept == text)
            return;
    FSharedTexts.push_back(text);
}

TIdListingLines::TIdListingLines(const std::vector<std::string>& lines)
{
    size_t bytes = 0;
    // The comparison adds 1 for each long line, matching the null byte that push_back writes after
    // it.
    for (const std::string& line : lines)
        bytes += line.size() + (line.size() > TIdListText::MaxInline);
    reserve(lines.size(), bytes);
    for (const std::string& line : lines)
        push_back(line);
}

TIdListingLines::TIdListingLines(std::initializer_list<std::string_view> lines)
{
    for (std::string_view line : lines)
        push_back(line);
}

// Gives a text that may be changed: a new one if there is none, a private copy if it is shared.
// Every change must go through here, or other holders would see their lines alter.
std::string& TIdListingLines::OwnText()
{
    if (!FText)
        FText = std::make_shared<std::string>();
    else if (FText.use_count() > 1)
        FText = std::make_shared<std::string>(*FText);
    return *FText;
}

void TIdListingLines::reserve(size_t lines, size_t bytes)
{
    FEnds.reserve(lines);
    OwnText().reserve(bytes);
}

void TIdListingLines::push_back(std::string_view line)
{
    std::string& text = OwnText();
    // Keeps each end offset within kEndMask, leaving the remaining bits free for the flag below.
    if (text.size() + line.size() >= kEndMask)
        throw std::length_error("listing lines exceed 2 GiB");
    text.append(line);
    if (line.size() > TIdListText::MaxInline) {
        // The flag says that a null byte follows the line and is not part of it. A first line of
        // 100 bytes, if above MaxInline, ends at 100 while the next starts at 101.
        FEnds.push_back(static_cast<uint32_t>(text.size()) | ~kEndMask);
        text.push_back('\0'); // an item may share the line and read it as a C string
    } else {
        FEnds.push_back(static_cast<uint32_t>(text.size()));
    }
}

void TIdListingLines::clear()
{
    OwnText().clear();
    FEnds.clear();
}

void TIdListingLines::shrink_to_fit()
{
    OwnText().shrink_to_fit();
    FEnds.shrink_to_fit();
}

std::vector<std::string> TIdListingLines::ToVector() const { return std::vector<std::string>(begin(), end()); }
