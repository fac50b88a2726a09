// Helpers of the mainframe listing tests: a pinned clock, sample blocks, parse calls.
#pragma once

#include "IdDateTime.h"
#include "IdFTPListTypes.h"
#include "listparsers/IdFTPListRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// One listing of a sample file (blocks are separated by "#--- listing ---").
struct SampleBlock {
    std::string file;
    int index = 0;
    int firstLine = 0;
    TIdStrings lines;
};

// The blocks of a file in data/; comment lines are dropped.
std::vector<SampleBlock> ReadSampleBlocks(const std::string& file);
// Every sample file in data/.
std::vector<std::string> SampleFiles();

// Pins "now" to 15 June 2024 12:00 local time.
class MainframeListingTest : public ::testing::Test {
protected:
    void SetUp() override { FNow = std::make_unique<TIdFixedNow>(IdEncodeDate(2024, 6, 15) + IdEncodeTime(12, 0, 0, 0)); }
    void TearDown() override { FNow.reset(); }

    std::string Detect(const TIdListingLines& lines)
    {
        std::string format;
        TIdFTPListParserRef cls = nullptr;
        CheckListParseCapa(lines, FItems, format, cls, "", true);
        return format;
    }

    TIdFTPListItems FItems;

private:
    std::unique_ptr<TIdFixedNow> FNow;
};
