#include "IdFTPListTypes.h"

#include "IdException.h"
#include "IdFTPListErrors.h"
#include "IdText.h"

#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <stdexcept>

namespace {
// A heap block as malloc keeps it: its usable bytes and the size word before them.
size_t HeapBlockBytes(const void* block) { return block ? malloc_usable_size(const_cast<void*>(block)) + 8 : 0; }

size_t HeapBytesOf(const std::string& s)
{
    return s.capacity() > std::string().capacity() ? HeapBlockBytes(s.data()) : 0;
}
} // namespace

void TIdFTPListItem::Assign(const TIdFTPListItem& source)
{
    if (this != &source)
        TIdFTPListItem::operator=(source);
}

// The unique_ptr member rules out the default copy, so the fields are named one by one: a field
// added to the class must be added here and in operator= too. The local name gets a string of its
// own, and null stays null.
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
    // An equal value is stored as null, so a later SetFileName carries the local name along with
    // the new name.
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
        // Just ASCII letters count: "README" gets the local name "readme", while "Readme" and
        // "2024" are taken as they are.
        const bool hasLower = std::any_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        const bool hasUpper = std::any_of(value.begin(), value.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        if (hasLower || !hasUpper) {
            FLocalFileName.reset();
        } else {
            FLocalFileName = std::make_unique<std::string>(IdLower(value));
        }
    }
    // Set last, because the test above compares the local name with the old name.
    FFileName = value;
}

size_t TIdFTPListItem::HeapBytes() const
{
    size_t bytes =
        HeapBytesOf(FFileName) + HeapBlockBytes(Data.OwnedBlock()) + HeapBlockBytes(PermissionDisplay.OwnedBlock());
    if (FLocalFileName)
        bytes += HeapBlockBytes(FLocalFileName.get()) + HeapBytesOf(*FLocalFileName);
    return bytes;
}

size_t TIdFTPListItems::MemoryBytes() const
{
    for (; FTextsCounted + 1 < FItems.size(); ++FTextsCounted)
        FTextBytes += FItems[FTextsCounted]->HeapBytes();
    return FObjectBytes + FTextBytes + FItems.capacity() * sizeof(FItems[0]);
}

void TIdFTPListItems::CheckMemoryLimit() const
{
    if (MemoryBytes() > FMemoryLimit)
        throw EIdFTPListTooLarge(IdListingTooLargeText(FListingLimit));
}

TIdFTPListItem& TIdFTPListItems::Items(int index)
{
    if (index < 0 || index >= Count())
        throw EIdException("List index out of bounds (" + std::to_string(index) + ")");
    return *FItems[static_cast<size_t>(index)];
}

const TIdFTPListItem& TIdFTPListItems::Items(int index) const
{
    return const_cast<TIdFTPListItems*>(this)->Items(index);
}

void TIdFTPListItems::SetItems(int index, const TIdFTPListItem& value) { Items(index).Assign(value); }

TIdFTPListItem& TIdFTPListItems::Add() { return AddItem<TIdFTPListItem>(); }

int TIdFTPListItems::IndexOf(const TIdFTPListItem* item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

void TIdFTPListItems::Delete(int index)
{
    const TIdFTPListItem& item = Items(index);   // range check
    const size_t object = HeapBlockBytes(&item); // malloc's size of the block HeapBlockOf counted
    FObjectBytes -= std::min(FObjectBytes, object);
    if (static_cast<size_t>(index) < FTextsCounted) {
        FTextBytes -= std::min(FTextBytes, item.HeapBytes());
        --FTextsCounted;
    }
    FItems.erase(FItems.begin() + index);
}

void TIdFTPListItems::SetDirectoryName(const std::string& value)
{
    FDirectoryName = value;
    Clear();
}

void TIdFTPListItems::KeepText(const std::shared_ptr<char[]>& text)
{
    // Lines come block after block: the last one kept is the likely match.
    for (auto kept = FSharedTexts.rbegin(); kept != FSharedTexts.rend(); ++kept)
        if (kept->get() == text.get())
            return;
    FSharedTexts.push_back(text);
}

TIdListingLines::TIdListingLines(const std::vector<std::string>& lines)
{
    // Counts as push_back does, with a NUL for a long line, so the one block reserved holds the
    // whole list.
    size_t bytes = 0;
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

void TIdListingLines::AddBlock(size_t bytes)
{
    // Blocks grow with the listing, so a short one costs little and a long one few blocks.
    constexpr size_t kFirst = 4 * 1024, kLargest = 4 * 1024 * 1024;
    const size_t grown = FBlocks.empty() ? kFirst : std::min(FLastCapacity * 2, kLargest);
    const size_t capacity = std::max({bytes, grown, size_t(1)});
    FBlocks.push_back(std::shared_ptr<char[]>(new char[capacity]));
    try {
        FBlockFirst.push_back(FEnds.size());
    } catch (...) {
        FBlocks.pop_back();
        throw;
    }
    FBlockBytes += capacity;
    FLastUsed = 0;
    FLastCapacity = capacity;
    FWritesLast = true;
}

void TIdListingLines::reserve(size_t lines, size_t bytes)
{
    FEnds.reserve(lines);
    if (FBlocks.empty() || !FWritesLast || FLastCapacity - FLastUsed < bytes) {
        if (!FBlocks.empty() && FWritesLast && FLastUsed == 0) {
            // An empty block of our own: replace it by one of the size asked for.
            FBlocks.pop_back();
            FBlockFirst.pop_back();
            FBlockBytes -= FLastCapacity;
        }
        AddBlock(bytes);
    }
}

void TIdListingLines::push_back(std::string_view line)
{
    const bool withNul = line.size() > TIdListText::MaxInline;
    const size_t bytes = line.size() + (withNul ? 1 : 0);
    if (bytes >= kEndMask)
        throw std::length_error("listing line exceeds 2 GiB");
    if (FBlocks.empty() || !FWritesLast || FLastCapacity - FLastUsed < bytes)
        AddBlock(bytes);
    char* const at = FBlocks.back().get() + FLastUsed;
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!line.empty())
        std::memcpy(at, line.data(), line.size());
    const size_t end = FLastUsed + line.size();
    // If 100 bytes at offset 0 count as long, end 100 is stored with the top bit set and View
    // starts the next line at 101, past the NUL.
    FEnds.push_back(static_cast<uint32_t>(end) | (withNul ? ~kEndMask : 0)); // a failure here changes nothing
    FLastUsed = end;
    if (withNul)
        FBlocks.back()[FLastUsed++] = '\0'; // an item may share the line and read it as a C string
}

void TIdListingLines::clear()
{
    FBlocks.clear();
    FBlockFirst.clear();
    FEnds.clear();
    FBlockBytes = 0;
    FLastUsed = 0;
    FLastCapacity = 0;
    FWritesLast = false;
}

void TIdListingLines::shrink_to_fit()
{
    FEnds.shrink_to_fit();
    FBlocks.shrink_to_fit();
    FBlockFirst.shrink_to_fit();
    // The free room of the last block goes back when nothing else holds the block (an
    // item sharing one of its lines, or a copy of these lines) and it is worth a copy of
    // the block: a block reserved for a whole listing is short by its line ends only.
    if (FBlocks.empty() || !FWritesLast || FLastCapacity - FLastUsed < FLastCapacity / 8 ||
        FBlocks.back().use_count() > 1)
        return;
    std::shared_ptr<char[]> fitted(new char[std::max(FLastUsed, size_t(1))]);
    std::memcpy(fitted.get(), FBlocks.back().get(), FLastUsed);
    FBlocks.back() = std::move(fitted);
    FBlockBytes -= FLastCapacity;
    FLastCapacity = std::max(FLastUsed, size_t(1));
    FBlockBytes += FLastCapacity;
}

bool operator==(const TIdListingLines& a, const TIdListingLines& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a.View(i) != b.View(i))
            return false;
    return true;
}

std::vector<std::string> TIdListingLines::ToVector() const { return std::vector<std::string>(begin(), end()); }
