/*
 * Reads sample listings from the data folder and cuts them into blocks for the tests. SampleFiles
 * gives the names that ReadSampleBlocks accepts, and each block keeps its file and first line
 * number for failure messages.
 */
#include "MainframeTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string kDataDir = std::string(QF_SOURCE_DIR) + "/tests/listing_mainframe/data/";

} // namespace

std::vector<SampleBlock> ReadSampleBlocks(const std::string& file)
{
    std::ifstream in(kDataDir + file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    std::vector<SampleBlock> blocks(1);
    blocks.back().file = file;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Must be tested before the comment rule below, since the separator starts with "#" too.
        if (line.starts_with("#--- listing ---")) {
            blocks.push_back({file, static_cast<int>(blocks.size()), 0, {}});
            continue;
        }
        if (line.starts_with("#") || line.empty())
            continue;
        if (blocks.back().lines.empty())
            blocks.back().firstLine = number;
        blocks.back().lines.push_back(line);
    }
    // Empty blocks go only at the end, so the others keep their index and gaps can appear.
    std::erase_if(blocks, [](const SampleBlock& b) { return b.lines.empty(); });
    return blocks;
}

std::vector<std::string> SampleFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kDataDir))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}
