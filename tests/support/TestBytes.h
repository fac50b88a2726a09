// Test file contents: bytes that differ from seed to seed, and a whole file read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qf_test {

// Bytes that differ from seed to seed, so a file that lands in the wrong place shows.
inline std::string PatternBytes(size_t seed, size_t size)
{
    std::string s(size, '\0');
    uint32_t x = 0x9E3779B9u * uint32_t(seed + 1);
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return s;
}

// The whole file; "" when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace qf_test
