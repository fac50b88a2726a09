// What the engine does with a fetched listing once the bytes are in: decode and split
// them into the raw listing, and parse that on first demand into DirectoryListing.
#pragma once

#include "IdFTPListTypes.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TIdFTPListParserClass;
class TIdListingParts;

// Items parsed while their listing arrived, and the parser that made them.
struct TIdParsedAhead {
    std::unique_ptr<TIdFTPListItems> items;
    const TIdFTPListParserClass* parser = nullptr;
};

enum class TIdFTPListKind {
    List,  // LIST: detailed lines in the server's layout
    NList, // NLST: names only
    MLSD   // MLSD: fact lines
};

// Listings above this size end with EIdFTPListTooLarge instead of exhausting memory. The
// size is what the listing holds: its bytes as received (or its lines, where they take
// more) and the items parsed from them, so that a server sending short lines without end
// cannot make the items take several times the limit.
constexpr size_t IdMaxListingBytes = size_t(512) * 1024 * 1024;
// Raises EIdFTPListTooLarge when a listing of that many bytes must not be kept; the
// download can call it as the buffer grows. limit is IdMaxListingBytes but where a test
// scales it down.
void IdCheckListingSize(size_t bytes, size_t limit = IdMaxListingBytes);

// Splits at CR LF, LF or CR; empty lines inside stay, a final line end adds no line.
TIdListingLines IdSplitListingLines(std::string_view bytes);
// Bytes of a listing to the raw listing. LIST / NLST lines are UTF-8 when utf8 is set
// (a line that is not valid UTF-8 is read as 8-bit instead of being mangled), else
// 8-bit; MLSD lines are always one byte per character (the fact parser decodes names).
// Running out of memory raises EIdOutOfMemory.
TIdFTPListResult IdDecodeListing(std::string_view bytes, bool utf8, TIdFTPListKind kind);

// Decodes a listing while its bytes arrive, line by line as each line is complete, so
// the work is done while the server is still sending. Finish gives what IdDecodeListing
// gives for all the bytes at once. Running out of memory raises EIdOutOfMemory; more than
// IdMaxListingBytes (the lines and the items parsed as they arrive) raises EIdFTPListTooLarge.
class TIdListingDecoder {
public:
    TIdListingDecoder(bool utf8, TIdFTPListKind kind);
    ~TIdListingDecoder();
    // Room for that many lines and bytes, for a caller that knows the listing's size.
    void Reserve(size_t lines, size_t bytes);
    // The size above which the listing ends with EIdFTPListTooLarge (IdMaxListingBytes).
    void SetMaxBytes(size_t limit) { m_maxBytes = limit; }
    void Feed(std::string_view bytes);
    TIdFTPListResult Finish();
    // Also parses the lines as they arrive, as the finished listing would be parsed: with
    // parser, or when that is null with the parser detection chooses from the first lines
    // (the state keeps those items only when detection over the whole listing agrees).
    // Only a loop that reads line after line can (IdStartListingParts). TakeItems then gives
    // the items. A failure on the way drops them: the listing is parsed later as usual.
    void ParseAsTheyArrive(const TIdFTPListParserClass* parser, std::string sysDescript = "");
    TIdParsedAhead TakeItems();
    // The lines that are not valid UTF-8, as read one byte per character (so that a name
    // taken from them can go back to the server in its own bytes). Complete after Finish.
    std::vector<std::string> TakeLatin1Lines() { return std::move(m_latin1Lines); }

private:
    void Take(std::string_view line, bool ascii);
    // What the listing holds so far: its lines, the 8-bit lines' copies, the start of a
    // line and the items parsed.
    size_t HeldBytes() const;
    void ParseArrived(bool last = false);

    TIdFTPListResult m_result;
    bool m_asUtf8;
    size_t m_maxBytes = IdMaxListingBytes;
    size_t m_bytes = 0;
    std::string m_pending;      // the start of a line whose end has not arrived
    bool m_pendingHigh = false; // m_pending has a byte of 0x80 or above
    bool m_afterCR = false;     // the last byte fed ended a line with CR: an LF next belongs to it
    std::vector<std::string> m_latin1Lines;
    size_t m_latin1Bytes = 0;
    enum class Ahead { Off, Detecting, Parsing } m_ahead = Ahead::Off;
    std::string m_sysDescript;
    const TIdFTPListParserClass* m_parser = nullptr;
    std::unique_ptr<TIdListingParts> m_parts;
    std::unique_ptr<TIdFTPListItems> m_items;
};

// The raw listing and its parsed form, as the FTP component keeps them.
class TIdFTPListingState {
public:
    // A new listing: the parsed form goes and is rebuilt on the next DirectoryListing(),
    // unless ahead brings items parsed from these lines while they arrived: they stand for
    // that parse when TakesParsedItems() and the parser is the one the parse would use.
    void SetListing(TIdFTPListResult raw, std::string systemDescription, TIdParsedAhead ahead = {});
    // No extension point is set, so items parsed while the listing arrived can stand for
    // the parse on first access.
    bool TakesParsedItems() const { return !OnCreateFTPList && !OnDirParseStart && !OnDirParseEnd; }
    const TIdFTPListResult& ListResult() const { return FRaw; }
    // The size above which a listing ends with EIdFTPListTooLarge: IdMaxListingBytes, or a
    // smaller size a test sets. The fetch of a listing applies it too.
    size_t MaxBytes() const { return FMaxBytes; }
    void SetMaxBytes(size_t limit) { FMaxBytes = limit; }
    // Drops the listing and its parsed form, for a caller that no longer shows them: the
    // next listing then does not have to fit beside the old one.
    void Clear();

    // Parsed on first access after SetListing; later accesses return the same collection.
    // A line a parser cannot read is left out or shown without the fields it lacks.
    // Running out of memory raises EIdOutOfMemory, items that would take the listing past
    // MaxBytes EIdFTPListTooLarge; the raw listing stays and the next access parses again.
    TIdFTPListItems& DirectoryListing();
    // "", "MLST" or the identifier of the parser that recognised the listing.
    const std::string& DirectoryFormat() const { return FFormat; }
    const TIdFTPListParserClass* ListParserClass() const { return FParserClass; }

    // Extension points; the program assigns none.
    std::function<std::unique_ptr<TIdFTPListItems>()> OnCreateFTPList;
    std::function<void()> OnDirParseStart;
    std::function<void()> OnDirParseEnd;

private:
    // Takes the items parsed while the listing arrived when they are what parsing it now
    // would give.
    bool TakeParsedAhead();
    // Drops a parse that failed half-way.
    void ForgetParse();

    TIdFTPListResult FRaw;
    size_t FMaxBytes = IdMaxListingBytes;
    std::string FSystemDescription;
    std::unique_ptr<TIdFTPListItems> FParsed;
    TIdParsedAhead FAhead;
    std::string FFormat;
    const TIdFTPListParserClass* FParserClass = nullptr;
};
