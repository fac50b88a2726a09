#include "ListingTestSupport.h"

#include <fstream>
#include <iterator>

TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return IdEncodeDate(y, mo, d) + IdEncodeTime(h, mi, s, ms);
}

std::string ReadTestData(const std::string& name)
{
    std::ifstream f(std::string(QF_SOURCE_DIR) + "/tests/listing/data/" + name, std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
