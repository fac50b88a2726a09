// Fuzzes the command encoder in both modes: no CR, LF or NUL may come out of it unless it
// went in (an overlong or otherwise invalid sequence must never become one), and valid
// UTF-8 goes out unchanged unless the server named it in one byte per character.
// Input: a mode byte, then (when its bit 1 is set) listing bytes up to the first 0x01 that
// play the server's names, then the command text.
#include "IdCommandCodec.h"
#include "IdText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const TIdTextEncoding enc = (flags & 1) ? TIdTextEncoding::EncUTF8 : TIdTextEncoding::Enc8Bit;
    TIdServerNames names;
    bool haveNames = false;
    if (flags & 2) {
        const size_t cut = rest.find('\x01');
        const std::string listing = rest.substr(0, cut);
        rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
        std::vector<std::string> lines;
        for (const auto& l : IdSplit(listing, '\n'))
            lines.push_back(IdLatin1ToUtf8(l));
        haveNames = !lines.empty();
        names.SetListingLines(std::move(lines));
        // A reply line too, decoded as the control connection does.
        (void)IdDecodeReply(listing.substr(0, 200), &names);
    }
    const std::string out = IdEncodeCommand(rest, enc, haveNames ? &names : nullptr);
    for (const char c : {'\r', '\n', '\0'}) {
        if (std::count(out.begin(), out.end(), c) != std::count(rest.begin(), rest.end(), c))
            std::abort();
    }
    if (!haveNames && IdIsValidUtf8(rest) && out != rest)
        std::abort();
    // What is shown in the log is valid text.
    if (!IdIsValidUtf8(IdDecodeServerText(out)))
        std::abort();
    return 0;
}
