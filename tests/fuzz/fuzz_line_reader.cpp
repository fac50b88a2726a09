// Fuzzes the control connection's line reader: the input arrives in chunks of random sizes
// (drawn from its first bytes). The lines read must be exactly the input's complete lines,
// and an over-long line may only be refused when the input really holds one.
#include "IdException.h"
#include "IdLineBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t seed = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);

    std::vector<std::string> expected;
    size_t longest = 0;
    for (size_t start = 0;;) {
        const size_t lf = input.find('\n', start);
        const size_t end = lf == std::string::npos ? input.size() : lf;
        longest = std::max(longest, end - start);
        if (lf == std::string::npos)
            break;
        std::string line = input.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        expected.push_back(std::move(line));
        start = lf + 1;
    }

    TIdLineBuffer buffer;
    std::vector<std::string> got;
    try {
        for (size_t at = 0; at < input.size();) {
            seed = seed * 1103515245u + 12345u;
            // Mostly small pieces, now and then a large one.
            const size_t piece = (seed >> 16) % 8 == 0 ? 1 + (seed >> 8) % 65536 : 1 + (seed >> 16) % 64;
            const size_t n = std::min(piece, input.size() - at);
            buffer.Append(input.data() + at, n);
            at += n;
            std::string line;
            while (buffer.TakeLine(line))
                got.push_back(line);
        }
    } catch (const EIdReplyTooLarge&) {
        if (longest <= TIdLineBuffer::MaxLineLength || got.size() > expected.size())
            std::abort();
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i])
                std::abort();
        return 0;
    }
    if (got != expected)
        std::abort();
    return 0;
}
