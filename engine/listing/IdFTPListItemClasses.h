// The richer listing items the parsers create, and the attribute words some carry.
#pragma once

#include "IdFTPListTypes.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// Copies the whole Class part when the source is one, else what the base has in common.
#define QF_LIST_ITEM_ASSIGN(Class, Base)                                                                               \
    void Assign(const TIdFTPListItem& source) override                                                                 \
    {                                                                                                                  \
        if (this == &source)                                                                                           \
            return;                                                                                                    \
        if (auto* same = dynamic_cast<const Class*>(&source))                                                          \
            Class::operator=(*same);                                                                                   \
        else                                                                                                           \
            Base::Assign(source);                                                                                      \
    }

// DOS attribute bits, as DOS-style listings show them.
class TIdDOSAttributes {
public:
    static constexpr uint32_t ReadOnly = 1, Hidden = 2, System = 4, Directory = 16, Archive = 32, Normal = 128;

    uint32_t FileAttributes = 0;

    // Adds the attributes named by letters (R, A, S, H; W, - and D are accepted and
    // ignored). Any other letter makes the whole text invalid: false, nothing added.
    bool AddAttribute(const std::string& letters);
    // Six characters "RHSDAN", a blank where the attribute is not set.
    std::string GetAsString() const;
};

// Windows attribute word: the DOS bits plus these.
struct TIdWin32EA {
    static constexpr uint32_t Device = 64, Temporary = 256, SparseFile = 512, ReparsePoint = 1024, Compressed = 2048,
                              Offline = 4096, NotContentIndexed = 8192, Encrypted = 16384;
    uint32_t Value = 0;
};

// Name-only formats: size and date are not in the listing.
class TIdMinimalFTPListItem : public TIdFTPListItem {
public:
    TIdMinimalFTPListItem()
    {
        SizeAvail = false;
        ModifiedAvail = false;
    }
    QF_LIST_ITEM_ASSIGN(TIdMinimalFTPListItem, TIdFTPListItem)
};

class TIdMLSTFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdMLSTFTPListItem, TIdFTPListItem)
    TDateTime CreationDate = 0, CreationDateGMT = 0;
    TDateTime LastAccessDate = 0, LastAccessDateGMT = 0;
    TIdListText LinkedItemName;
    TIdListText UniqueID;
    TIdListText MLSTPermissions;
    TIdWin32EA WinAttribs;
    // The UNIX.mode fact's bits, also where a perm fact gave the display text.
    uint16_t UnixMode = 0;
    bool UnixModeAvail = false;
};

class TIdOwnerFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdOwnerFTPListItem, TIdFTPListItem)
    TIdListText OwnerName;
};

// One "rwx" group of a Unix permission text, kept in place (a string would cost 32 bytes
// in each of a million items). Longer texts keep their first three characters.
class TIdPermText {
public:
    TIdPermText() = default;
    TIdPermText(std::string_view text) { *this = text; }
    TIdPermText& operator=(std::string_view text)
    {
        FSize = static_cast<uint8_t>(text.size() < 3 ? text.size() : 3);
        text.copy(FText, FSize);
        return *this;
    }
    std::string_view View() const { return {FText, FSize}; }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(View()); }
    bool empty() const { return FSize == 0; }
    size_t size() const { return FSize; }
    friend bool operator==(const TIdPermText& a, const TIdPermText& b) { return a.View() == b.View(); }
    friend bool operator==(const TIdPermText& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const TIdPermText& a, const char* b) { return a.View() == b; }
    friend std::ostream& operator<<(std::ostream& out, const TIdPermText& p) { return out << p.View(); }

private:
    char FText[3] = {};
    uint8_t FSize = 0;
};

class TIdUnixPermFTPListItem : public TIdOwnerFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdUnixPermFTPListItem, TIdOwnerFTPListItem)
    TIdPermText GroupPermissions, OwnerPermissions, OtherPermissions;
};

class TIdUnixBaseFTPListItem : public TIdUnixPermFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdUnixBaseFTPListItem, TIdUnixPermFTPListItem)
    int32_t LinkCount = 0;
    TIdListText GroupName;
    TIdListText LinkedItemName;
};

class TIdUnixFTPListItem : public TIdUnixBaseFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdUnixFTPListItem, TIdUnixBaseFTPListItem)
    int32_t BlockCount = 0;
    int32_t Inode = 0;
};

class TIdUnitreeFTPListItem : public TIdUnixFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdUnitreeFTPListItem, TIdUnixFTPListItem)
    bool Migrated = false;
    std::string FileFamily;
};

class TIdDOSBaseFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdDOSBaseFTPListItem, TIdFTPListItem)
    TIdDOSAttributes Attributes;
};

class TIdCreationDateFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdCreationDateFTPListItem, TIdFTPListItem)
    TDateTime CreationDate = 0;
};

// Record-oriented file systems (mainframes).
class TIdRecFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdRecFTPListItem, TIdFTPListItem)
    int RecLength = 0;
    std::string RecFormat;
    int NumberRecs = 0;
};

class TIdNovellBaseFTPListItem : public TIdFTPListItem {
public:
    QF_LIST_ITEM_ASSIGN(TIdNovellBaseFTPListItem, TIdFTPListItem)
    std::string OwnerName;
    std::string NovellPermissions; // the rights text between the brackets
};
