// Random listing text through the whole parser registry, as the engine would hand it
// over: first byte = options (details, UTF-8, MLSD, system description), rest = bytes.
#include "IdDateTime.h"
#include "IdException.h"
#include "IdFTPListing.h"
#include "listparsers/IdFTPListRegistry.h"

#include <cstdint>
#include <cstdlib>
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
    TIdListingDecoder decoder(utf8, kind);
    const size_t piece = 1 + options % 7;
    for (size_t at = 0; at < bytes.size(); at += piece)
        decoder.Feed(bytes.substr(at, piece));
    if (!(decoder.Finish().Lines == raw.Lines))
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
