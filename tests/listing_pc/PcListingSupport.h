// Helpers of the PC / DOS-like / Novell listing tests: a pinned clock, quick parse and
// detection calls, and the two case tables every family test fills.
#pragma once

#include "IdDateTime.h"
#include "IdException.h"
#include "IdFTPListTypes.h"
#include "listparsers/IdFTPListRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

TDateTime PcAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0);

// "Now" is 15 June 2024 09:00 local time unless a test pins another moment.
class PcListingTest : public ::testing::Test {
protected:
    void SetUp() override { Pin(PcAt(2024, 6, 15, 9, 0, 0)); }
    void TearDown() override { FNow.reset(); }
    void Pin(TDateTime now)
    {
        FNow.reset();
        FNow = std::make_unique<TIdFixedNow>(now);
    }
    TIdFTPListItems& ParseWith(const std::string& ident, const TIdListingLines& lines)
    {
        FItems.Clear();
        EXPECT_TRUE(ParseListing(lines, FItems, ident));
        return FItems;
    }
    // The chosen format; an error of the chosen parser (another layout's, in the
    // cross-checks) is recorded in FError.
    std::string Detect(const TIdListingLines& lines, const std::string& system = "", bool details = true)
    {
        std::string format;
        TIdFTPListParserRef cls = nullptr;
        FError.clear();
        try {
            CheckListParseCapa(lines, FItems, format, cls, system, details);
        } catch (const EIdException& e) {
            FError = e.what();
        }
        return format;
    }

    TIdFTPListItems FItems;
    std::string FError;

private:
    std::unique_ptr<TIdFixedNow> FNow;
};

// One listing line parsed by a named parser.
struct ItemCase {
    const char* ident;
    const char* line;
    const std::type_info* cls; // the item class the parser creates
    TIdDirItemType type;
    const char* name;
    int64_t size;     // -1: size not available
    const char* date; // "YYYY-MM-DD hh:mm:ss.zzz"; nullptr: not available
};
std::ostream& operator<<(std::ostream& os, const ItemCase& c);

class ItemLines : public PcListingTest, public ::testing::WithParamInterface<ItemCase> {};

// A whole listing and the identifier detection must choose ("" = none of the parsers).
struct DetectCase {
    const char* what;
    std::vector<std::string> lines;
    const char* expected;
    int items = 0; // the items the chosen parser makes
    const char* system = "";
};
std::ostream& operator<<(std::ostream& os, const DetectCase& c);

class DetectListings : public PcListingTest, public ::testing::WithParamInterface<DetectCase> {};

// The sample listings of a data file, one entry per "#--- listing ---" block.
std::vector<std::vector<std::string>> ReadSampleBlocks(const std::string& file);
