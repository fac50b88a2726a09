// The listing item every part of the program shares, its collection and the raw
// listing. Parsers create the items (often of a richer subclass); readers use these fields.
#pragma once

#include "IdDateTime.h"
#include "IdListText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum TIdDirItemType {
    ditDirectory,
    ditFile,
    ditSymbolicLink,
    ditSymbolicLinkDir,
    ditBlockDev,
    ditCharDev,
    ditFIFO,
    ditSocket
};

// Listings run to a million entries, so an item keeps its fields tight: the local name is
// stored only where it differs from the name, the flags sit together, the texts are
// TIdListText and the raw line is shared with the raw listing where the parser allows.
class TIdFTPListItem {
public:
    TIdFTPListItem() = default;
    TIdFTPListItem(const TIdFTPListItem& other);
    TIdFTPListItem& operator=(const TIdFTPListItem& other);
    virtual ~TIdFTPListItem() = default;

    // Copies every field the two items have in common (subclasses add theirs).
    virtual void Assign(const TIdFTPListItem& source);

    const std::string& FileName() const { return FFileName; }
    // Also sets LocalFileName while it still equals the old name: an all-capitals
    // name gets a lower-case local variant, any other name is taken unchanged.
    void SetFileName(const std::string& value);
    const std::string& LocalFileName() const { return FLocalFileName ? *FLocalFileName : FFileName; }
    void SetLocalFileName(const std::string& value);
    // Heap memory of the fields every item has, beyond the item itself.
    size_t HeapBytes() const;

    TIdListText Data; // the raw listing line
    int64_t Size = 0;
    TDateTime ModifiedDate = 0;    // local time
    TDateTime ModifiedDateGMT = 0; // UTC, where the listing gives it
    TIdDirItemType ItemType = ditFile;
    bool SizeAvail = true;
    bool ModifiedAvail = true;
    TIdListText PermissionDisplay;

private:
    std::string FFileName;
    std::unique_ptr<std::string> FLocalFileName; // null: the same as FFileName
};

// The items of one listing, in the order of their lines.
class TIdFTPListItems {
public:
    TIdFTPListItems() = default;
    TIdFTPListItems(const TIdFTPListItems&) = delete;
    TIdFTPListItems& operator=(const TIdFTPListItems&) = delete;
    virtual ~TIdFTPListItems() = default;

    int Count() const { return static_cast<int>(FItems.size()); }
    TIdFTPListItem& Items(int index);
    const TIdFTPListItem& Items(int index) const;
    // Writing an item copies the given one into the slot (as Assign does).
    void SetItems(int index, const TIdFTPListItem& value);
    TIdFTPListItem& operator[](int index) { return Items(index); }
    const TIdFTPListItem& operator[](int index) const { return Items(index); }

    TIdFTPListItem& Add();
    // Appends an item of a subclass; the parsers' MakeNewItem uses this.
    template <class T>
    T& AddItem()
    {
        auto item = std::make_unique<T>();
        T& ref = *item;
        FItems.push_back(std::move(item));
        FObjectBytes += HeapBlockOf(sizeof(T));
        // Every 64th item is enough for the limit: the few more cost a few KiB.
        if (FMemoryLimit != SIZE_MAX && FItems.size() % 64 == 0)
            CheckMemoryLimit();
        return ref;
    }
    int IndexOf(const TIdFTPListItem* item) const;
    void Delete(int index);
    // The shared listing texts go with the last item that could point into them.
    void Clear()
    {
        FItems.clear();
        FSharedTexts.clear();
        FObjectBytes = FTextBytes = FTextsCounted = 0;
    }

    // About the memory the items take: the item objects, their table, and the heap texts of
    // the fields every item has. A subclass's own texts are not counted (they are pieces of
    // the item's line, a few dozen bytes where a parser copies them), nor the last item's
    // texts until another item follows (it may still be being filled).
    size_t MemoryBytes() const;
    // Adding items while MemoryBytes exceeds itemsLimit raises EIdFTPListTooLarge with the
    // message for a listing limit of listingLimit (the listing's text takes the rest).
    void SetMemoryLimit(size_t itemsLimit, size_t listingLimit)
    {
        FMemoryLimit = itemsLimit;
        FListingLimit = listingLimit;
    }

    const std::string& DirectoryName() const { return FDirectoryName; }
    // A new directory name means a new listing: the items go.
    void SetDirectoryName(const std::string& value);

    // Keeps the listing text alive that items' fields share (TIdListText::Share).
    void KeepText(const std::shared_ptr<char[]>& text);

private:
    // The heap block malloc gives for that many bytes: room for its size word, in steps
    // of 16, at least 32.
    static constexpr size_t HeapBlockOf(size_t bytes) { return std::max<size_t>(32, (bytes + 8 + 15) & ~size_t(15)); }
    // Raises EIdFTPListTooLarge when MemoryBytes exceeds the limit.
    void CheckMemoryLimit() const;

    std::vector<std::unique_ptr<TIdFTPListItem>> FItems;
    std::string FDirectoryName;
    std::vector<std::shared_ptr<const void>> FSharedTexts;
    size_t FObjectBytes = 0;
    mutable size_t FTextBytes = 0;
    mutable size_t FTextsCounted = 0; // the items whose texts FTextBytes holds
    size_t FMemoryLimit = SIZE_MAX;
    size_t FListingLimit = 0;
};

// The lines of a listing, kept compactly: the lines back to back in a few large blocks
// and the end offset of each line, so a line costs its bytes and four more, however short
// it is (a string per line would cost 32 bytes even for an empty one). A line an item may
// share (longer than TIdListText::MaxInline) is followed by a NUL, so it reads as a C
// string. Reading a line gives a copy (operator[], iteration) or a view (View).
// A block never moves or grows once made, so views of the lines stay valid while lines are
// added: items can be parsed from a listing that is still arriving. Parsed items keep the
// blocks alive through TextOf. Copies share the blocks; only the object that made a block
// writes into its free room, beyond every line a copy can see.
class TIdListingLines {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using reference = std::string;
        using pointer = void;

        const_iterator() = default;
        const_iterator(const TIdListingLines* lines, size_t index) : FLines(lines), FIndex(index) {}
        std::string operator*() const { return (*FLines)[FIndex]; }
        std::string operator[](difference_type n) const { return (*FLines)[FIndex + n]; }
        const_iterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator t = *this;
            ++FIndex;
            return t;
        }
        const_iterator& operator--()
        {
            --FIndex;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator t = *this;
            --FIndex;
            return t;
        }
        const_iterator& operator+=(difference_type n)
        {
            FIndex += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            FIndex -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return static_cast<difference_type>(a.FIndex) - static_cast<difference_type>(b.FIndex);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.FIndex == b.FIndex; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.FIndex <=> b.FIndex; }

    private:
        const TIdListingLines* FLines = nullptr;
        size_t FIndex = 0;
    };
    using value_type = std::string;
    using size_type = size_t;
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    TIdListingLines() = default;
    // From separate strings (tests, lists built by hand).
    TIdListingLines(const std::vector<std::string>& lines);
    TIdListingLines(std::initializer_list<std::string_view> lines);

    size_t size() const { return FEnds.size(); }
    bool empty() const { return FEnds.empty(); }
    std::string_view View(size_t index) const
    {
        const size_t block = BlockOf(index);
        const size_t start = index == FBlockFirst[block] ? 0 : (FEnds[index - 1] & kEndMask) + (FEnds[index - 1] >> 31);
        return {FBlocks[block].get() + start, (FEnds[index] & kEndMask) - start};
    }
    std::string operator[](size_t index) const { return std::string(View(index)); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    void reserve(size_t lines, size_t bytes);
    // The memory the lines take: their blocks and the table of line ends.
    size_t MemoryBytes() const { return FBlockBytes + FEnds.capacity() * sizeof(uint32_t); }
    void push_back(std::string_view line);
    void clear();
    void shrink_to_fit();
    std::vector<std::string> ToVector() const;
    // The block line index lies in. Holding it keeps that line's views valid.
    const std::shared_ptr<char[]>& TextOf(size_t index) const { return FBlocks[BlockOf(index)]; }

    friend bool operator==(const TIdListingLines& a, const TIdListingLines& b);

private:
    size_t BlockOf(size_t index) const
    {
        if (FBlockFirst.size() == 1)
            return 0;
        return static_cast<size_t>(std::upper_bound(FBlockFirst.begin(), FBlockFirst.end(), index) -
                                   FBlockFirst.begin()) -
               1;
    }
    // Starts a block with room for at least bytes.
    void AddBlock(size_t bytes);

    // An end offset within the line's block; the top bit tells that a NUL follows the line.
    // Listings are capped far below 2 GiB.
    static constexpr uint32_t kEndMask = 0x7FFFFFFF;

    std::vector<std::shared_ptr<char[]>> FBlocks;
    std::vector<size_t> FBlockFirst; // index of the first line of each block
    std::vector<uint32_t> FEnds;
    size_t FBlockBytes = 0;   // the blocks' sizes together
    size_t FLastUsed = 0;     // bytes written to the last block
    size_t FLastCapacity = 0; // its size
    // This object made the last block and may fill it; a copy may not (it shares the block),
    // a move takes the right along.
    class WriterFlag {
    public:
        WriterFlag() = default;
        WriterFlag(const WriterFlag&) {}
        WriterFlag(WriterFlag&& other) noexcept : FOn(std::exchange(other.FOn, false)) {}
        WriterFlag& operator=(const WriterFlag&)
        {
            FOn = false;
            return *this;
        }
        WriterFlag& operator=(WriterFlag&& other) noexcept
        {
            FOn = std::exchange(other.FOn, false);
            return *this;
        }
        WriterFlag& operator=(bool on)
        {
            FOn = on;
            return *this;
        }
        operator bool() const { return FOn; }

    private:
        bool FOn = false;
    } FWritesLast;
};

// The raw listing: the lines as received, and how they were asked for.
struct TIdFTPListResult {
    TIdListingLines Lines;
    bool Details = false;  // requested with details (LIST, MLSD) rather than NLST
    bool UsedMLSD = false; // the lines are MLSD fact lines
};
