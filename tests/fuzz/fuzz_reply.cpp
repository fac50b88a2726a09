// Fuzzes the reply parser: random text split into lines, grouped as the command channel
// groups a multi-line reply, then parsed. Only the errors the parser names are allowed.
#include "IdException.h"
#include "IdReplyFTP.h"
#include "IdText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (const auto& l : IdSplit(text, '\n')) {
        std::string t = IdTrim(l);
        if (!t.empty())
            lines.push_back(t);
    }
    TIdReplyFTP reply;
    try {
        reply.SetReply(lines);
    } catch (const EIdException&) {
        return 0;
    }
    (void)reply.NumericCode();
    (void)reply.TextAsMessage();
    (void)reply.FormattedReply();
    return 0;
}
