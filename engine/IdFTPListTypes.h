// The listing item every part of the program shares, its collection and the raw
// listing. Parsers create the items (often of a richer subclass); readers use these fields.
#pragma once

#include "IdDateTime.h"

#include <cstdint>
#include <memory>
#include <string>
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

class TIdFTPListItem {
public:
    TIdFTPListItem() = default;
    TIdFTPListItem(const TIdFTPListItem&) = default;
    TIdFTPListItem& operator=(const TIdFTPListItem&) = default;
    virtual ~TIdFTPListItem() = default;

    // Copies every field the two items have in common (subclasses add theirs).
    virtual void Assign(const TIdFTPListItem& source);

    const std::string& FileName() const { return FFileName; }
    // Also sets LocalFileName while it still equals the old name: an all-capitals
    // name gets a lower-case local variant, any other name is taken unchanged.
    void SetFileName(const std::string& value);
    const std::string& LocalFileName() const { return FLocalFileName; }
    void SetLocalFileName(const std::string& value) { FLocalFileName = value; }

    std::string Data;                 // the raw listing line
    int64_t Size = 0;
    bool SizeAvail = true;
    TDateTime ModifiedDate = 0;       // local time
    TDateTime ModifiedDateGMT = 0;    // UTC, where the listing gives it
    bool ModifiedAvail = true;
    TIdDirItemType ItemType = ditFile;
    std::string PermissionDisplay;

private:
    std::string FFileName;
    std::string FLocalFileName;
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
        return ref;
    }
    int IndexOf(const TIdFTPListItem* item) const;
    void Delete(int index);
    void Clear() { FItems.clear(); }

    const std::string& DirectoryName() const { return FDirectoryName; }
    // A new directory name means a new listing: the items go.
    void SetDirectoryName(const std::string& value);

private:
    std::vector<std::unique_ptr<TIdFTPListItem>> FItems;
    std::string FDirectoryName;
};

// The raw listing: the lines as received, and how they were asked for.
struct TIdFTPListResult {
    std::vector<std::string> Lines;
    bool Details = false;  // requested with details (LIST, MLSD) rather than NLST
    bool UsedMLSD = false; // the lines are MLSD fact lines
};
