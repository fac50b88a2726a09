// Helpers of the gateway, minicomputer and embedded-system listing tests.
#pragma once

#include "ListingTestSupport.h"

#include <string>
#include <vector>

// One listing of a sample file: the blocks are separated by "#--- listing ---" lines,
// other "#" lines are comments.
struct SampleBlock {
    std::string file;
    int firstLine = 0;
    TIdStrings lines;
};

std::vector<SampleBlock> ReadSampleBlocks(const std::string& file);
// Every sample file of the data folder.
std::vector<std::string> SampleFiles();
// The layout identifier a sample file is named after ("MVS_JES_Queue_Interface_1").
std::string SampleKey(const std::string& ident);

// One entry of a listing: the whole listing must be recognised as ident, hold count
// items, and item index must read as given. size -1: size not available; date "":
// modification time not available.
struct ItemCase {
    const char* ident;
    TIdStrings listing;
    int count;
    int index;
    TIdDirItemType type;
    const char* name;
    int64_t size;
    const char* date;
};

void PrintTo(const ItemCase& c, std::ostream* os);

class LayoutItems : public ListingTest, public ::testing::WithParamInterface<ItemCase> {};
