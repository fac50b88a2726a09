// Random listing text through the whole parser registry, as the engine would hand it
// over: first byte = options (details, UTF-8, MLSD, system description), rest = bytes.
#include "IdDateTime.h"
#include "IdException.h"
#include "IdFTPListRegistry.h"
#include "IdFTPListing.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const char* const kSystems[] = {
    "", "UNIX Type: L8", "Windows_NT", "Cisco IOS 12.2", "MAC NCSA", "MVS is the operating system of this server."};

void Touch(const TIdFTPListItems& items, size_t lines)
{
    if (static_cast<size_t>(items.Count()) > lines)
        std::abort(); // never more items than lines
    for (int i = 0; i < items.Count(); ++i) {
        const TIdFTPListItem& item = items[i];
        volatile size_t n = item.FileName().size() + item.LocalFileName().size() + item.PermissionDisplay.size();
        (void)n;
        (void)IdFormatDateTime(item.ModifiedDate);
    }
}

// The parsed items of a state, field by field, or the error parsing raised.
std::string Describe(TIdFTPListingState& state)
{
    std::string out;
    try {
        state.DirectoryListing();
    } catch (const EIdException& e) {
        out = std::string("error ") + e.what() + "\n";
    }
    out += state.DirectoryFormat() + "\n";
    const TIdFTPListItems& items = state.DirectoryListing();
    for (int i = 0; i < items.Count(); ++i) {
        const TIdFTPListItem& item = items[i];
        out += std::to_string(item.ItemType) + "|" + item.FileName() + "|" + item.LocalFileName() + "|" +
               std::to_string(item.SizeAvail ? item.Size : -1) + "|" +
               (item.ModifiedAvail ? IdFormatDateTime(item.ModifiedDate) : "-") + "|" +
               std::string(item.PermissionDisplay.View()) + "|" + std::string(item.Data.View()) + "\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One fixed "now" keeps every run reproducible.
    static const bool pinned = [] {
        IdSetNowFunction([] { return IdEncodeDate(2024, 6, 15) + 0.5; });
        return true;
    }();
    (void)pinned;
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool details = options & 1;
    const bool utf8 = options & 2;
    const bool mlsd = options & 4;
    const char* system = kSystems[(options >> 3) % (sizeof kSystems / sizeof kSystems[0])];

    const TIdFTPListKind kind = mlsd ? TIdFTPListKind::MLSD : details ? TIdFTPListKind::List : TIdFTPListKind::NList;
    const TIdFTPListResult raw = IdDecodeListing(bytes, utf8, kind);
    // Decoding as the bytes arrive, in pieces cut by the options byte, gives the same lines.
    // Detailed lines are also parsed as they arrive; those items must be the ones parsing the
    // finished listing makes.
    TIdListingDecoder decoder(utf8, kind);
    if (details || mlsd)
        decoder.ParseAsTheyArrive(mlsd ? FindFTPListParser("MLST") : nullptr, system);
    const size_t piece = 1 + options % 7;
    for (size_t at = 0; at < bytes.size(); at += piece)
        decoder.Feed(bytes.substr(at, piece));
    TIdFTPListResult pieces = decoder.Finish();
    if (!(pieces.Lines == raw.Lines))
        std::abort();
    TIdFTPListingState ahead, atTheEnd;
    ahead.SetListing(std::move(pieces), system, decoder.TakeItems());
    atTheEnd.SetListing(raw, system);
    if (Describe(ahead) != Describe(atTheEnd))
        std::abort();
    TIdFTPListItems items;
    try {
        if (mlsd) {
            ParseListing(raw.Lines, items, "MLST");
        } else {
            std::string format;
            TIdFTPListParserRef cls = nullptr;
            CheckListParseCapa(raw.Lines, items, format, cls, system, details);
        }
    } catch (const EIdException&) {
        // Documented parser errors; the items made before stay.
    }
    Touch(items, raw.Lines.size());
    return 0;
}
